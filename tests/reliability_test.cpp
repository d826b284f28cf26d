// What a viewer does when its file changes under it, and with input no text file should hold:
// real viewer windows driven by real messages, the record checked after every step.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "filewindow/filewindow.h"
#include "harness.h"
#include "invariants.h"
#include "layout/layout.h"
#include "res/resource.h"

using namespace testing_support;

namespace {

bool LongRun()
{
    char value[8] = {};
    return GetEnvironmentVariableA("TQV_LONG", value, sizeof value) > 0 && value[0] == '1';
}

// ---------------------------------------------------------------------------------------------
// Driving a viewer as a user does: each helper is one user action, its messages and its repaint.

void Paint(Viewer& viewer)
{
    InvalidateRect(viewer.window(), nullptr, FALSE);
    viewer.Pump();
    viewer.Paint();
}

// End posts its jump: the key, then what the message loop delivers, then the repaint.
void End(Viewer& viewer)
{
    viewer.Key(VK_END);
    viewer.Pump();
    viewer.Paint();
}

void PageDown(Viewer& viewer)
{
    viewer.Key(VK_NEXT);
    viewer.Paint();
}

void Jump(Viewer& viewer, WORD position)
{
    viewer.VScroll(SB_THUMBPOSITION, position);
    viewer.Paint();
}

void SwitchWordWrap(Viewer& viewer)
{
    SendMessageA(viewer.window(), WM_COMMAND, CMD_WORDWRAP, 0);
    viewer.Paint();
}

void Home(Viewer& viewer)
{
    viewer.Key(VK_HOME);
    viewer.Paint();
}

// After a paint the cursor stands at the end of the page.
bool PageShowsTheEnd(const ViewState* s)
{
    return s->bufferStart + s->cursor >= s->fileSize;
}

ULONGLONG TopLine(const ViewState* s)
{
    return static_cast<ULONGLONG>(s->block) * s->blockLength + s->lineInBlock;
}

std::string OpenError(const std::string& path)
{
    return "Unable to open " + path + ".";
}

// Every box shown is the open error for this path; how many there were.
size_t OpenErrors(const MessageBoxCatcher& boxes, const std::string& path)
{
    size_t errors = 0;
    for (const CaughtBox& box : boxes.boxes()) {
        EXPECT_EQ(box.text, OpenError(path));
        EXPECT_EQ(box.caption, "Error");
        if (box.text == OpenError(path))
            ++errors;
    }
    return errors;
}

// Text whose 50-line blocks are longer than the buffer, so that finding a block's start again
// from a page near the block's end takes a read.
std::string LongLinedText(unsigned seed, size_t bytes)
{
    std::string text = RandomText(seed, bytes, 600);
    text.back() = '\n';
    return text;
}

// ---------------------------------------------------------------------------------------------
// The file changing under a viewer that shows a page in the middle of it.

enum class Fault { Deleted, DeletedBackAtTheMessage, Truncated, Emptied, Grown, Replaced, ReplacedLonger };
enum class Action { End, PageDownKey, PageDownBar, ThumbForward, ThumbBack, Paint, WordWrap };
// When the file changes: between the last action and this one's first message, or between this
// one's first message and the rest of it (End's posted jump, the repaint a movement asks for).
// A message handled holds the file open, so it cannot change inside one message; a file that
// is missing at an action's start is missing all through it. One fault does change inside a
// message: the file that comes back while the message saying it is missing is on screen.
enum class When { BeforeTheAction, WithinTheAction };

const char* Name(Fault fault)
{
    switch (fault) {
    case Fault::Deleted: return "deleted";
    case Fault::DeletedBackAtTheMessage: return "deleted, back while its message shows";
    case Fault::Truncated: return "truncated to a third";
    case Fault::Emptied: return "truncated to nothing";
    case Fault::Grown: return "grown";
    case Fault::Replaced: return "replaced by a shorter file";
    case Fault::ReplacedLonger: return "replaced by a longer file";
    }
    return "?";
}

const char* Name(Action action)
{
    switch (action) {
    case Action::End: return "End";
    case Action::PageDownKey: return "Page Down key";
    case Action::PageDownBar: return "page area of the bar";
    case Action::ThumbForward: return "thumb released below";
    case Action::ThumbBack: return "thumb released above";
    case Action::Paint: return "paint";
    case Action::WordWrap: return "word-wrap command";
    }
    return "?";
}

void Truncate(const std::string& path, LONGLONG size)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER at;
    at.QuadPart = size;
    EXPECT_TRUE(SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file));
    CloseHandle(file);
}

void Append(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

void ReplaceWith(const std::string& path, const std::string& bytes)
{
    const std::string other = path + ".new";
    WriteBytes(other, bytes);
    ASSERT_TRUE(MoveFileExA(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
}

// Writes the file back when the first message box of this thread appears: the file returns
// while the viewer says it is missing, in the middle of the action that found it missing.
struct RestoreAtBox {
    static RestoreAtBox* current;
    std::string path;
    std::string bytes;
    bool done = false;
    HHOOK hook = nullptr;

    RestoreAtBox(std::string p, std::string b) : path(std::move(p)), bytes(std::move(b))
    {
        current = this;
        hook = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
    }
    ~RestoreAtBox()
    {
        UnhookWindowsHookEx(hook);
        current = nullptr;
    }
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_ACTIVATE && current != nullptr && !current->done) {
            char name[16] = {};
            GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof name);
            if (lstrcmpA(name, "#32770") == 0) {
                current->done = true;
                WriteBytes(current->path, current->bytes);
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
};
RestoreAtBox* RestoreAtBox::current = nullptr;

class FaultCase {
public:
    FaultCase(Fault fault, Action action, When when, bool wrap, const std::string& original)
        : fault_(fault), action_(action), when_(when), wrap_(wrap), original_(original), path_(dir_.File("viewed.txt")),
          viewer_(300, 200), inv_(original)
    {
    }

    void Run()
    {
        WriteBytes(path_, original_);
        ViewState* s = viewer_.state();
        // Before any file the command only sets the flag.
        if (wrap_)
            SendMessageA(viewer_.window(), WM_COMMAND, CMD_WORDWRAP, 0);
        ASSERT_NE(viewer_.Load(path_), 0);
        ASSERT_NO_FATAL_FAILURE(ShowMiddlePage());
        ASSERT_TRUE(boxes_.boxes().empty());
        // The fixture's point: the page crosses into the next block, and its own block starts
        // before the buffer, so painting it again must read.
        ASSERT_GT(s->lineInBlock + s->linesPerPage, s->blockLength);
        // Wrapped, 50 rows of a 300-pixel window hold less than the buffer.
        if (!wrap_)
            ASSERT_LT(s->blockStarts[s->block], s->bufferStart);
        ASSERT_GT(inv_.highestBlock(), s->block + 1) << "blocks beyond the page have been recorded";

        boxes_.Clear();
        if (when_ == When::BeforeTheAction)
            ASSERT_NO_FATAL_FAILURE(MakeFault());
        ASSERT_NO_FATAL_FAILURE(Act());
        const size_t errors = OpenErrors(boxes_, path_);
        EXPECT_EQ(errors, boxes_.boxes().size());
        EXPECT_LE(errors, 1u) << "one action says it at most once";
        const bool missing = fault_ == Fault::Deleted || fault_ == Fault::DeletedBackAtTheMessage;
        // Within End the file goes before the jump that reads it; in the others, before a paint.
        if (!missing || (when_ == When::WithinTheAction && action_ != Action::End))
            EXPECT_EQ(errors, 0u) << "the action read only while the file was there, or painted";
        if (missing && action_ == Action::Paint)
            EXPECT_EQ(errors, 0u) << "a paint reports nothing";
        if (missing && action_ == Action::WordWrap && when_ == When::BeforeTheAction)
            EXPECT_EQ(errors, 1u) << "the reload had to open the file";
        EXPECT_TRUE(inv_.Check(s)) << "after the action";

        // Another action, the file still as the fault left it.
        boxes_.Clear();
        // A paint says nothing, so no message brought the file back.
        if (missing && !FileThere()) {
            Home(viewer_);
            inv_.Reloaded();
            EXPECT_EQ(OpenErrors(boxes_, path_), 1u) << "Home with the file missing";
            EXPECT_FALSE(s->loaded);
            EXPECT_TRUE(inv_.Check(s));
        } else {
            PageDown(viewer_);
            EXPECT_EQ(OpenErrors(boxes_, path_), 0u);
            EXPECT_TRUE(inv_.Check(s)) << "after a Page Down on the changed file";
        }

        // The file is back: Home shows its top, loaded again, and it can be walked as before.
        boxes_.Clear();
        WriteBytes(path_, original_);
        inv_.SetText(original_);
        Home(viewer_);
        inv_.Reloaded();
        EXPECT_TRUE(boxes_.boxes().empty());
        EXPECT_TRUE(s->loaded);
        EXPECT_EQ(s->fileSize, original_.size());
        EXPECT_EQ(TopLine(s), 0u);
        EXPECT_EQ(s->bufferStart, 0u);
        EXPECT_EQ(s->columnShift, 0);
        EXPECT_TRUE(inv_.Check(s)) << "after Home";
        ASSERT_NO_FATAL_FAILURE(ShowMiddlePage());
        EXPECT_TRUE(boxes_.boxes().empty());
    }

private:
    bool FileThere() const { return GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES; }

    // A jump far down, one back to the middle, then lines down until the page crosses a block end.
    void ShowMiddlePage()
    {
        ViewState* s = viewer_.state();
        Jump(viewer_, static_cast<WORD>(s->scrollMax * 3 / 4));
        ASSERT_TRUE(inv_.Check(s));
        Jump(viewer_, static_cast<WORD>(s->scrollMax / 2));
        ASSERT_TRUE(inv_.Check(s));
        for (int i = 0; i < 200 && s->lineInBlock + s->linesPerPage <= s->blockLength; ++i) {
            viewer_.Key(VK_DOWN);
            viewer_.Paint();
            ASSERT_TRUE(inv_.Check(s));
        }
    }

    void MakeFault()
    {
        switch (fault_) {
        case Fault::Deleted:
            ASSERT_TRUE(DeleteFileA(path_.c_str()));
            break;
        case Fault::DeletedBackAtTheMessage:
            ASSERT_TRUE(DeleteFileA(path_.c_str()));
            restore_.reset(new RestoreAtBox(path_, original_));
            break;
        case Fault::Truncated:
            Truncate(path_, original_.size() / 3);
            inv_.SetText(original_.substr(0, original_.size() / 3));
            // The table was made for bytes that are gone: only the record's own rules hold.
            inv_.LayoutChanged();
            break;
        case Fault::Emptied:
            Truncate(path_, 0);
            inv_.SetText(std::string());
            inv_.LayoutChanged();
            break;
        case Fault::Grown: {
            // The file ends in a line feed, so every line it had keeps its start.
            const std::string more = RandomText(5, original_.size() / 2, 80);
            Append(path_, more);
            inv_.SetText(original_ + more);
            break;
        }
        case Fault::Replaced:
        case Fault::ReplacedLonger: {
            const std::string other = RandomText(9, fault_ == Fault::Replaced ? original_.size() / 2
                                                                            : original_.size() * 2, 70);
            ReplaceWith(path_, other);
            inv_.SetText(other);
            inv_.LayoutChanged();
            break;
        }
        }
    }

    void Act()
    {
        ViewState* s = viewer_.state();
        switch (action_) {
        case Action::End: viewer_.Key(VK_END); break;
        case Action::PageDownKey: viewer_.Key(VK_NEXT); break;
        case Action::PageDownBar: viewer_.VScroll(SB_PAGEDOWN); break;
        case Action::ThumbForward:
            viewer_.VScroll(SB_THUMBPOSITION, static_cast<WORD>((s->thumb + s->scrollMax) / 2));
            break;
        case Action::ThumbBack: viewer_.VScroll(SB_THUMBPOSITION, static_cast<WORD>(s->thumb / 2)); break;
        case Action::Paint: InvalidateRect(viewer_.window(), nullptr, FALSE); break;
        case Action::WordWrap:
            SendMessageA(viewer_.window(), WM_COMMAND, CMD_WORDWRAP, 0);
            inv_.Reloaded();
            break;
        }
        if (when_ == When::WithinTheAction)
            ASSERT_NO_FATAL_FAILURE(MakeFault());
        viewer_.Pump();
        viewer_.Paint();
        restore_.reset();
    }

    Fault fault_;
    Action action_;
    When when_;
    bool wrap_;
    const std::string& original_;
    TempDir dir_;
    std::string path_;
    Viewer viewer_;
    MessageBoxCatcher boxes_;
    Invariants inv_;
    std::unique_ptr<RestoreAtBox> restore_;
};

TEST(FileChangesUnderTheViewer, NoActionHangsOrRepeatsItsMessageAndHomeRecovers)
{
    const std::string original = LongLinedText(3, 400000);
    const Fault faults[] = {Fault::Deleted, Fault::DeletedBackAtTheMessage, Fault::Truncated, Fault::Emptied,
                            Fault::Grown,   Fault::Replaced,                Fault::ReplacedLonger};
    const Action actions[] = {Action::End,       Action::PageDownKey, Action::PageDownBar, Action::ThumbForward,
                              Action::ThumbBack, Action::Paint,       Action::WordWrap};
    int injected = 0;
    for (bool wrap : {false, true}) {
        for (Fault fault : faults) {
            for (Action action : actions) {
                for (When when : {When::BeforeTheAction, When::WithinTheAction}) {
                    // A paint is one message: there is no inside of it to change the file in.
                    if (action == Action::Paint && when == When::WithinTheAction)
                        continue;
                    // The file comes back from the message's own box: it must be missing first.
                    if (fault == Fault::DeletedBackAtTheMessage && when == When::WithinTheAction)
                        continue;
                    // Wrapped, the slow walks are paid again; one pass of each fault and action is enough.
                    if (wrap && when == When::WithinTheAction && !LongRun())
                        continue;
                    SCOPED_TRACE(::testing::Message()
                                 << "file " << Name(fault) << (when == When::BeforeTheAction ? " before " : " during ")
                                 << Name(action) << (wrap ? ", word wrap on" : ""));
                    FaultCase c(fault, action, when, wrap, original);
                    c.Run();
                    ++injected;
                    if (HasFatalFailure())
                        return;
                }
            }
        }
    }
    RecordProperty("faults_injected", injected);
    std::printf("faults injected: %d\n", injected);
}

}  // namespace
