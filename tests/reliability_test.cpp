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

// End posts its jump: the key, then what the message loop delivers, then the repaint.
void End(Viewer& viewer)
{
    viewer.Key(VK_END);
    PumpMessages();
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

enum class Fault { Deleted, DeletedBackAtTheMessage, Locked, Truncated, Emptied, Grown, Replaced, ReplacedLonger };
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
    case Fault::Locked: return "locked by another open without sharing";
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
struct RestoreAtBox : AtMessageBox {
    RestoreAtBox(const std::string& path, const std::string& bytes)
        : AtMessageBox([path, bytes] { WriteBytes(path, bytes); })
    {
    }
};

class FaultCase {
public:
    FaultCase(Fault fault, Action action, When when, bool wrap, const std::string& original)
        : fault_(fault), action_(action), when_(when), wrap_(wrap), original_(original), path_(dir_.File("viewed.txt")),
          viewer_(300, 600), inv_(original)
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
        if (!wrap_) {
            ASSERT_LT(s->blockStarts[s->block], s->bufferStart);
        }
        ASSERT_GT(inv_.highestBlock(), s->block + 1) << "blocks beyond the page have been recorded";

        boxes_.Clear();
        if (when_ == When::BeforeTheAction) {
            ASSERT_NO_FATAL_FAILURE(MakeFault());
        }
        ASSERT_NO_FATAL_FAILURE(Act());
        const size_t errors = OpenErrors(boxes_, path_);
        EXPECT_EQ(errors, boxes_.boxes().size());
        EXPECT_LE(errors, 1u) << "one action says it at most once";
        const bool missing =
            fault_ == Fault::Deleted || fault_ == Fault::DeletedBackAtTheMessage || fault_ == Fault::Locked;
        // Within End the file goes before the jump that reads it; in the others, before a paint.
        if (!missing || (when_ == When::WithinTheAction && action_ != Action::End)) {
            EXPECT_EQ(errors, 0u) << "the action read only while the file was there, or painted";
        }
        if (missing && action_ == Action::Paint) {
            EXPECT_EQ(errors, 0u) << "a paint reports nothing";
        }
        if (missing && action_ == Action::WordWrap && when_ == When::BeforeTheAction) {
            EXPECT_EQ(errors, 1u) << "the reload had to open the file";
        }
        EXPECT_TRUE(inv_.Check(s)) << "after the action";

        // Another action, the file still as the fault left it.
        boxes_.Clear();
        // A paint says nothing, so no message brought the file back.
        if (!Readable()) {
            Home(viewer_);
            inv_.Reloaded();
            EXPECT_EQ(OpenErrors(boxes_, path_), 1u) << "Home with the file unreadable";
            EXPECT_FALSE(s->loaded);
            EXPECT_TRUE(inv_.Check(s));
        } else {
            PageDown(viewer_);
            EXPECT_EQ(OpenErrors(boxes_, path_), 0u);
            EXPECT_TRUE(inv_.Check(s)) << "after a Page Down on the changed file";
        }

        // The file is back: Home shows its top, loaded again, and it can be walked as before.
        boxes_.Clear();
        Unlock();
        WriteBytes(path_, original_);
        inv_.SetText(original_);
        Home(viewer_);
        inv_.Reloaded();
        EXPECT_TRUE(boxes_.boxes().empty());
        EXPECT_TRUE(s->loaded);
        EXPECT_EQ(s->fileSize, original_.size());
        EXPECT_EQ(TopLine(s), 0u);
        EXPECT_EQ(s->columnShift, 0);
        EXPECT_EQ(viewer_.TopOffset(), 0u);
        viewer_.Paint();
        EXPECT_TRUE(inv_.Check(s)) << "after Home";
        Jump(viewer_, static_cast<WORD>(s->scrollMax / 2));
        EXPECT_TRUE(inv_.Check(s)) << "after a jump to the middle of the file that is back";
        EXPECT_TRUE(boxes_.boxes().empty());
    }

private:
    bool Readable() const
    {
        return lock_ == INVALID_HANDLE_VALUE && GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    void Unlock()
    {
        if (lock_ != INVALID_HANDLE_VALUE)
            CloseHandle(lock_);
        lock_ = INVALID_HANDLE_VALUE;
    }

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
        case Fault::Locked:
            lock_ = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(lock_, INVALID_HANDLE_VALUE);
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
        if (when_ == When::WithinTheAction) {
            ASSERT_NO_FATAL_FAILURE(MakeFault());
        }
        PumpMessages();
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
    HANDLE lock_ = INVALID_HANDLE_VALUE;

public:
    ~FaultCase() { Unlock(); }
};

TEST(FileChangesUnderTheViewer, NoActionHangsOrRepeatsItsMessageAndHomeRecovers)
{
    const std::string original = LongLinedText(3, 160000);
    const Fault faults[] = {Fault::Deleted,  Fault::DeletedBackAtTheMessage, Fault::Locked,
                            Fault::Truncated, Fault::Emptied, Fault::Grown, Fault::Replaced, Fault::ReplacedLonger};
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
                    // Wrapped, the faults that differ most, made before the action, unless the long run is asked for.
                    if (wrap && !LongRun() &&
                        (when == When::WithinTheAction ||
                         (fault != Fault::Deleted && fault != Fault::Truncated && fault != Fault::ReplacedLonger)))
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

// ---------------------------------------------------------------------------------------------
// Input no text file should hold.

int badInputsTried = 0;

// The offset a thumb position stands for.
DWORD TargetOf(const ViewState* s, WORD position)
{
    return static_cast<DWORD>(static_cast<ULONGLONG>(position) * s->fileSize / static_cast<DWORD>(s->scrollMax));
}

// A user's tour of the file, the record checked after every step: pages down to the end (or as many
// pages as allowed), End, Page Down with the end on the page, thumb jumps both ways, Home.
void Tour(Viewer& viewer, Invariants& inv, int pageLimit)
{
    ViewState* s = viewer.state();
    for (int page = 0; page < pageLimit && !PageShowsTheEnd(s); ++page) {
        PageDown(viewer);
        ASSERT_TRUE(inv.Check(s)) << "page " << page + 1;
    }
    End(viewer);
    ASSERT_TRUE(inv.Check(s)) << "after End";
    EXPECT_TRUE(PageShowsTheEnd(s)) << "End shows the end of the file";
    const ULONGLONG top = TopLine(s);
    PageDown(viewer);
    EXPECT_EQ(TopLine(s), top) << "Page Down with the end on the page";
    std::mt19937 random(11);
    for (int i = 0; i < 12; ++i) {
        const WORD position = static_cast<WORD>(1 + random() % s->scrollMax);
        const bool reloads = TargetOf(s, position) == 0 && position != s->thumb;
        Jump(viewer, position);
        if (reloads)
            inv.Reloaded();
        ASSERT_TRUE(inv.Check(s)) << "after a jump to " << position;
    }
    Home(viewer);
    inv.Reloaded();
    EXPECT_EQ(TopLine(s), 0u);
    EXPECT_TRUE(inv.Check(s)) << "after Home";
}

struct BadInput {
    const char* name;
    std::string bytes;
    int pageLimit;  // pages walked before End; the rest is End's to walk
};

std::string AllByteValues(int times)
{
    std::string bytes;
    for (int t = 0; t < times; ++t)
        for (int b = 0; b < 256; ++b)
            bytes += static_cast<char>(b);
    return bytes;
}

// Letters and blanks, no line feed: one line of the given length.
std::string OneLine(size_t bytes)
{
    std::string line(bytes, 'x');
    std::mt19937 random(17);
    for (size_t i = 0; i < bytes; ++i)
        line[i] = random() % 8 == 0 ? ' ' : static_cast<char>('a' + random() % 26);
    return line;
}

void TourBadInput(const BadInput& input, bool wrap)
{
    SCOPED_TRACE(::testing::Message() << input.name << (wrap ? ", word wrap on" : ", word wrap off"));
    TempDir dir;
    const std::string path = dir.File("bad.bin");
    WriteBytes(path, input.bytes);
    Viewer viewer(300, 200);
    MessageBoxCatcher boxes;
    ViewState* s = viewer.state();
    if (wrap)
        SendMessageA(viewer.window(), WM_COMMAND, CMD_WORDWRAP, 0);
    Invariants inv(input.bytes);
    ASSERT_NE(viewer.Load(path), 0);
    ASSERT_EQ(s->wordWrap, wrap ? 1 : 0);
    ASSERT_TRUE(inv.Check(s));
    Tour(viewer, inv, input.pageLimit);
    EXPECT_TRUE(boxes.boxes().empty());
    ++badInputsTried;
}

TEST(BadInput, EveryByteValueCrAloneNulAloneAndOneLongLineAreWalkedEverywhere)
{
    const size_t longLine = 50u << 20;
    const BadInput inputs[] = {
        {"all 256 byte values, 200 times", AllByteValues(200), 100000},
        {"200,000 CR bytes", std::string(200000, '\r'), 100000},
        {"200,000 NUL bytes", std::string(200000, '\0'), 100000},
        {"one line of 50 MB without a line feed", OneLine(longLine), 20},
    };
    for (const BadInput& input : inputs)
        for (bool wrap : {false, true})
            TourBadInput(input, wrap);
}

// A NUL is painted as a blank: a page with NULs is the page with blanks in their place.
TEST(BadInput, NulBytesArePaintedAsBlanks)
{
    const std::string withNuls = AllByteValues(8);
    std::string withBlanks = withNuls;
    for (char& byte : withBlanks)
        if (byte == '\0')
            byte = ' ';
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "word wrap on" : "word wrap off");
        TempDir dir;
        WriteBytes(dir.File("with zeros.bin"), withNuls);
        WriteBytes(dir.File("with blanks.bin"), withBlanks);
        WriteBytes(dir.File("zeros only.bin"), std::string(5000, '\0'));
        Viewer nuls(300, 200), blanks(300, 200), only(300, 200);
        for (Viewer* v : {&nuls, &blanks, &only})
            if (wrap)
                SendMessageA(v->window(), WM_COMMAND, CMD_WORDWRAP, 0);
        ASSERT_NE(nuls.Load(dir.File("with zeros.bin")), 0);
        ASSERT_NE(blanks.Load(dir.File("with blanks.bin")), 0);
        ASSERT_NE(only.Load(dir.File("zeros only.bin")), 0);
        const int width = nuls.state()->clientWidth;
        const int height = nuls.state()->linesPerPage * lineHeight;
        ASSERT_GT(height, 0);
        // Without wrap the walks treat both alike on every page; wrapped, the skipping walk
        // measures a NUL by its own width, so only the first page is the same by rule.
        for (int page = 0; page < (wrap ? 1 : 4); ++page) {
            SCOPED_TRACE(::testing::Message() << "page " << page);
            Canvas a(width, height, RGB(255, 0, 0)), b(width, height, RGB(255, 0, 0));
            PaintPage(nuls.state(), a.dc());
            PaintPage(blanks.state(), b.dc());
            EXPECT_FALSE(a.AllOf(RGB(255, 255, 255), {0, 0, width, height})) << "the page shows text";
            POINT where{};
            EXPECT_FALSE(a.FindDifference(b, &where)) << "first difference at " << where.x << ", " << where.y;
            PageDown(nuls);
            PageDown(blanks);
        }
        Canvas c(width, height, RGB(255, 0, 0));
        PaintPage(only.state(), c.dc());
        EXPECT_TRUE(c.AllOf(RGB(255, 255, 255), {0, 0, width, height})) << "NULs alone show nothing";
    }
}

// 3,000,000 lines of one byte: the table thins three times (50, 100, 200, 400 lines a block), only
// when a movement enters the block past its end, and every top line is the line the walk says.
TEST(BadInput, ThreeMillionOneByteLinesThinTheTableAndEveryTopLineIsRight)
{
    constexpr DWORD Lines = 3000000;
    const std::string text = OneByteLines(Lines);
    TempDir dir;
    const std::string path = dir.File("lines.txt");
    WriteBytes(path, text);
    Viewer viewer(300, 200);
    MessageBoxCatcher boxes;
    ViewState* s = viewer.state();
    Invariants inv(text);
    ASSERT_NE(viewer.Load(path), 0);
    viewer.SetClientSize(300, 60 * lineHeight);
    viewer.Paint();
    ASSERT_EQ(s->linesPerPage, 60);
    ASSERT_TRUE(inv.Check(s));
    const auto expectTop = [&](ULONGLONG line, const char* after) {
        EXPECT_EQ(TopLine(s), line) << after;
        EXPECT_EQ(viewer.TopOffset(), 2 * line) << after;
        viewer.Paint();  // the cursor back at the page's end, where the movements expect it
        EXPECT_TRUE(inv.Check(s)) << after;
    };

    // End walks every line from the top: three thinnings on the way.
    End(viewer);
    EXPECT_EQ(s->blockLength, 400u);
    expectTop(Lines - 1, "End");

    // Page Down to the end. The long run pages from the top, painting every page; the short one
    // jumps to a little before each point where the table must thin and pages on from there.
    Home(viewer);
    inv.Reloaded();
    EXPECT_EQ(s->blockLength, LinesPerBlock);
    DWORD length = LinesPerBlock;
    int thinnings = 0;
    // Painting and checking each of 50,000 pages would take many minutes: the long run pages on
    // without a repaint between most pages (each page still moves a page) and looks at every 64th.
    const int checkEvery = LongRun() ? 64 : 1;
    const auto pageDownTo = [&](ULONGLONG line) {
        for (int page = 1; !PageShowsTheEnd(s) && TopLine(s) < line; ++page) {
            const ULONGLONG before = TopLine(s);
            viewer.Key(VK_NEXT);
            if (page % checkEvery == 0 || TopLine(s) + 60 > Lines)
                viewer.Paint();
            const ULONGLONG after = TopLine(s);
            const bool thinned = s->blockLength != length;
            if (thinned) {
                EXPECT_EQ(s->blockLength, 2 * length);
                // Thinned as the top line entered the block past the table's end, not before.
                EXPECT_LT(before, static_cast<ULONGLONG>(BlockCapacity) * length);
                EXPECT_GE(after, static_cast<ULONGLONG>(BlockCapacity) * length);
                length = s->blockLength;
                ++thinnings;
            }
            if (after + 59 <= Lines) {
                ASSERT_EQ(after, before + 59) << "page " << page;
            }
            if (page % checkEvery == 0 || thinned) {
                ASSERT_TRUE(inv.Check(s)) << "page " << page;
            }
        }
        ASSERT_TRUE(inv.Check(s));
    };
    if (LongRun()) {
        pageDownTo(Lines);
    } else {
        for (DWORD blockLength = LinesPerBlock; blockLength <= 200; blockLength *= 2) {
            const ULONGLONG thinAt = static_cast<ULONGLONG>(BlockCapacity) * blockLength;
            Jump(viewer, static_cast<WORD>(2 * (thinAt - 1000) * s->scrollMax / text.size()));
            ASSERT_TRUE(inv.Check(s));
            ASSERT_EQ(s->blockLength, blockLength) << "the jump stopped short of the table's end";
            ASSERT_LT(TopLine(s), thinAt);
            pageDownTo(thinAt + 200);
        }
        Jump(viewer, static_cast<WORD>(s->scrollMax - 1));
        pageDownTo(Lines);
    }
    ASSERT_TRUE(PageShowsTheEnd(s));
    // The last page: its rows reach the end, and its top line is a line of the file.
    EXPECT_GE(TopLine(s) + 60, Lines);
    EXPECT_LT(TopLine(s), Lines);
    EXPECT_EQ(thinnings, 3);
    EXPECT_EQ(s->blockLength, 400u);
    ASSERT_TRUE(inv.Check(s));

    // Thumb jumps back and forth: the top line is the last line that begins before the target.
    std::mt19937 random(23);
    const int jumps = LongRun() ? 400 : 40;
    for (int i = 0; i < jumps; ++i) {
        const WORD position = static_cast<WORD>(1 + random() % s->scrollMax);
        if (position == s->thumb)
            continue;
        const DWORD target = TargetOf(s, position);
        Jump(viewer, position);
        ASSERT_EQ(s->blockLength, 400u) << "no jump but one to the top reloads";
        expectTop((target + 1) / 2 - 1, "a jump");
        if (HasFailure())
            break;
    }
    EXPECT_TRUE(boxes.boxes().empty());
    ++badInputsTried;
}

// Sizes past 2 GiB are taken whole, never modulo 2^32 (5 GiB would read as 1 GiB).
// Wrapped, the zeros after the head are short display lines, so walks into them end.
TEST(BadInput, SparseFilesOfThreeAndFiveGigabytesAreTakenWholeNotWrappedAround)
{
    const std::string head = LongLinedText(29, 30000);
    for (ULONGLONG size : {3ull << 30, 5ull << 30}) {
        SCOPED_TRACE(::testing::Message() << (size >> 30) << " GiB");
        TempDir dir;
        const std::string path = dir.File("sparse.bin");
        if (!MakeSizedFile(path, size))
            GTEST_SKIP() << "the file system cannot hold a file of " << size << " bytes";
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, head.data(), static_cast<DWORD>(head.size()), &written, nullptr);
        CloseHandle(file);
        ASSERT_EQ(written, head.size());

        Viewer viewer(300, 200);
        MessageBoxCatcher boxes;
        ViewState* s = viewer.state();
        SendMessageA(viewer.window(), WM_COMMAND, CMD_WORDWRAP, 0);
        ASSERT_NE(viewer.Load(path), 0);
        EXPECT_EQ(s->fileSize, size);
        EXPECT_EQ(s->scrollMax, 4000);
        // The file's first bytes, up to past the jump to 3 below, as the independent count sees them.
        std::vector<DWORD> starts;
        {
            ViewFontDC view(Screen);
            const size_t counted = static_cast<size_t>(size * 3 / 4000) + (1u << 20);
            std::string prefix = head + std::string(counted - head.size(), '\0');
            starts = ReferenceLineStarts(prefix, true, s->clientWidth, view.dc());
        }
        Invariants inv;  // the record's own rules; the bytes are checked against the count below
        const auto check = [&](const char* after) {
            EXPECT_TRUE(inv.Check(s)) << after;
            ASSERT_LT(TopLine(s), starts.size() - 100) << after;
            for (DWORD k = 0; k <= s->block; ++k)
                ASSERT_EQ(s->blockStarts[k], starts[k * s->blockLength]) << "block " << k << " after " << after;
            // The thumb is the top line's offset on the scale, taken without overflow.
            const DWORD top = viewer.TopOffset();
            viewer.Paint();
            EXPECT_EQ(s->thumb, static_cast<ULONGLONG>(top) * 4000 / size) << after;
        };
        check("the load");
        for (int i = 0; i < 40; ++i)
            PageDown(viewer);
        check("40 pages down, past the head");
        viewer.Key(VK_DOWN);
        viewer.Paint();
        check("a line down");
        viewer.Key(VK_UP);
        check("a line up");
        viewer.Key(VK_PRIOR);
        viewer.Paint();
        check("a page up");
        Jump(viewer, 3);
        check("a jump to 3");
        EXPECT_GT(s->bufferStart, 1000000u);
        Jump(viewer, 1);
        check("a jump back to 1");
        Home(viewer);
        check("Home");
        EXPECT_TRUE(boxes.boxes().empty());
        ++badInputsTried;
    }
}

class Figures : public ::testing::Environment {
public:
    void TearDown() override { std::printf("bad inputs tried: %d\n", badInputsTried); }
};
::testing::Environment* const figures = ::testing::AddGlobalTestEnvironment(new Figures);

}  // namespace
