// Go To: what the text says, where each form takes the view (wrap off and on), the readout of the top
// line at the top, the middle and the end, past the table's thinning and past 4 GiB, and the dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"
#include "invariants.h"
#include "layout/layout.h"
#include "navigation/navigation.h"
#include "res/resource.h"
#include "search/search.h"
#include "window/progress.h"

using namespace testing_support;

namespace {

ULONGLONG TopLineOf(const ViewState* s)
{
    return static_cast<ULONGLONG>(s->block) * s->blockLength + s->lineInBlock;
}

std::string Readout(ViewState* s)
{
    char text[128] = "";
    EXPECT_TRUE(DescribeTopLine(s, text, sizeof text));
    return text;
}

std::string Expected(ULONGLONG line, ULONGLONG byte, ULONGLONG size)
{
    char text[128];
    wsprintfA(text, "Line %u of the file, byte %I64u of %I64u (%u%%)", static_cast<UINT>(line), byte, size,
              static_cast<UINT>(size > 0 ? byte * 100 / size : 0));
    return text;
}

TEST(GoToText, EachFormAndAnythingElse)
{
    struct Case {
        const char* text;
        GoToKind kind;
        ULONGLONG value;
    };
    const Case cases[] = {
        {"1", GoToKind::Line, 1},          {"  42 ", GoToKind::Line, 42},       {"50%", GoToKind::Percent, 50},
        {"50 %", GoToKind::Percent, 50},   {"0%", GoToKind::Percent, 0},        {"100%", GoToKind::Percent, 100},
        {"0x1F40", GoToKind::Offset, 8000}, {"0X0", GoToKind::Offset, 0},       {"0xffffffffff", GoToKind::Offset, 0xffffffffffull},
        {"99999999999999999999999", GoToKind::Line, ~0ull},
        {"0", GoToKind::Invalid, 0},       {"", GoToKind::Invalid, 0},          {"   ", GoToKind::Invalid, 0},
        {"101%", GoToKind::Invalid, 0},    {"%", GoToKind::Invalid, 0},         {"0x", GoToKind::Invalid, 0},
        {"0x1G", GoToKind::Invalid, 0},    {"-5", GoToKind::Invalid, 0},        {"1.5", GoToKind::Invalid, 0},
        {"12abc", GoToKind::Invalid, 0},   {"abc", GoToKind::Invalid, 0},       {"5%%", GoToKind::Invalid, 0},
    };
    for (const Case& c : cases) {
        const GoToTarget target = ParseGoTo(c.text);
        EXPECT_EQ(target.kind, c.kind) << "\"" << c.text << "\"";
        if (c.kind != GoToKind::Invalid) {
            EXPECT_EQ(target.value, c.value) << "\"" << c.text << "\"";
        }
    }
}

// Lines of 200 bytes, numbered: line k (from 1) starts at 200 (k - 1).
TEST(GoTo, EachFormMakesItsLineTheTopLineWrapOffAndOn)
{
    constexpr int Lines = 400, Length = 200;
    const std::string text = NumberedLines(Lines, Length);
    const ULONGLONG size = text.size();
    TempDir dir;
    const std::string path = dir.File("lines.txt");
    WriteBytes(path, text);
    struct Case {
        const char* text;
        ULONGLONG byte;     // the byte whose display line becomes the top line
    };
    const Case cases[] = {
        {"1", 0},
        {"400", 399 * Length},
        {"401", size - 1},            // past the end: the last line
        {"123456789", size - 1},
        {"0%", 0},
        {"50%", size / 2},
        {"100%", size - 1},
        {"0x0", 0},
        {"0x1000", 0x1000},           // inside line 21
        {"0xFFFFFF", size - 1},
        {"250", 249 * Length},        // after a far one: back from the last counted line
        {"7", 6 * Length},
    };
    MessageBoxCatcher boxes;
    for (bool wrap : {false, true}) {
        // Wrapped, a line takes more than one display line of this window.
        Viewer viewer(std::min(300, 100 * CharWidth('.')), 200);
        ViewState* s = viewer.state();
        s->wordWrap = wrap ? 1 : 0;
        ASSERT_NE(viewer.Load(path), 0);
        Invariants inv(text);
        std::vector<DWORD> starts;
        {
            ViewFontDC view(Screen);
            starts = ReferenceLineStarts(text, wrap, s->clientWidth, view.dc());
        }
        if (wrap) {
            ASSERT_GT(starts.size(), static_cast<size_t>(Lines)) << "the lines do not wrap";
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << (wrap ? "wrap on, " : "wrap off, ") << "\"" << c.text << "\"");
            ASSERT_TRUE(GoTo(s, ParseGoTo(c.text)));
            viewer.Paint();
            const ULONGLONG line = std::upper_bound(starts.begin(), starts.end(), c.byte) - starts.begin() - 1;
            EXPECT_EQ(TopLineOf(s), line);
            EXPECT_TRUE(inv.Check(s));
            const ULONGLONG top = starts[static_cast<size_t>(line)];
            EXPECT_EQ(Readout(s), Expected(top / Length + 1, top, size));
            viewer.Paint();
        }
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

// Three million lines thin the table three times; the readout still names the top line, by the
// table (wrap off) and by counting (wrap on), at the top, in the middle and at the end.
TEST(GoTo, TheReadoutIsRightPastTheTablesThinning)
{
    constexpr DWORD Lines = 3000000;
    const std::string text = OneByteLines(Lines);
    TempDir dir;
    const std::string path = dir.File("many.txt");
    WriteBytes(path, text);
    MessageBoxCatcher boxes;
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "wrap on" : "wrap off");
        Viewer viewer(300, 200);
        ViewState* s = viewer.state();
        s->wordWrap = wrap ? 1 : 0;
        ASSERT_NE(viewer.Load(path), 0);
        EXPECT_EQ(Readout(s), Expected(1, 0, text.size()));
        const DWORD targets[] = {1500000, 2999990, Lines, 2999000, 1, 2000001};
        for (DWORD line : targets) {
            SCOPED_TRACE(line);
            ASSERT_TRUE(GoTo(s, {GoToKind::Line, line}));
            viewer.Paint();
            EXPECT_EQ(TopLineOf(s), line - 1);
            EXPECT_EQ(viewer.TopOffset(), 2ull * (line - 1));
            EXPECT_EQ(Readout(s), Expected(line, 2ull * (line - 1), text.size()));
            viewer.Paint();
        }
        EXPECT_GE(s->blockLength, 400u);
        viewer.Key(VK_END);
        PumpMessages();
        viewer.Paint();
        const ULONGLONG top = viewer.TopOffset();
        EXPECT_EQ(Readout(s), Expected(top / 2 + 1, top, text.size()));
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

// A sparse file of 5 GiB: short lines at its start, zeros, and short lines past 4 GiB. The walk
// starts from a block start recorded at the far lines, as an earlier walk leaves it.
TEST(GoTo, TheReadoutAndAnOffsetPastFourGigabytes)
{
    constexpr ULONGLONG Size = 5ull << 30;
    constexpr ULONGLONG Far = (4ull << 30) + 12345;
    std::string first;
    for (int i = 0; i < 49; ++i)
        first += "short line " + std::to_string(i) + "\n";
    std::string distant = "\n";
    for (int i = 0; i < 100; ++i)
        distant += "far line " + std::to_string(1000 + i) + "\n";  // 14 bytes each
    TempDir dir;
    const std::string path = dir.File("sparse.bin");
    if (!MakeSparseFile(path, Size, {{0, first}, {Far, distant}}))
        GTEST_SKIP() << "the file system cannot hold a sparse file of 5 GiB";
    MessageBoxCatcher boxes;
    Viewer viewer(300, 200);
    ViewState* s = viewer.state();
    ASSERT_NE(viewer.Load(path), 0);
    // Line 50 (from 0) starts after the line feed at Far: that is block 1 of the table.
    s->block = 1;
    s->lineInBlock = 0;
    s->blockStarts[1] = Far + 1;
    viewer.Paint();
    EXPECT_EQ(Readout(s), Expected(51, Far + 1, Size));
    const ULONGLONG target = Far + 1 + 14 * 30 + 5;
    char text[32];
    wsprintfA(text, "0x%I64X", target);
    ASSERT_TRUE(GoTo(s, ParseGoTo(text)));
    viewer.Paint();
    EXPECT_EQ(TopLineOf(s), 80u);
    EXPECT_EQ(Readout(s), Expected(81, Far + 1 + 14 * 30, Size));
    EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace

namespace {

void Press(Viewer& viewer, WPARAM key, bool control)
{
    BYTE keys[256], saved[256];
    GetKeyboardState(saved);
    std::copy(saved, saved + 256, keys);
    keys[VK_CONTROL] = control ? 0x80 : 0;
    SetKeyboardState(keys);
    viewer.Key(key);
    SetKeyboardState(saved);
}

std::string ItemText(HWND dialog, int item)
{
    char text[256] = "";
    GetDlgItemTextA(dialog, item, text, sizeof text);
    return text;
}

// Ctrl+G: the readout, bad input kept with the message, then a line; the command shows the last text.
TEST(GoToDialog, ReadoutBadInputKeptAndTheLastTextRemembered)
{
    const std::string text = NumberedLines(300, 30);
    TempDir dir;
    const std::string path = dir.File("lines.txt");
    WriteBytes(path, text);
    MessageBoxCatcher boxes;
    Viewer viewer(600, 300);
    ViewState* s = viewer.state();
    ASSERT_NE(viewer.Load(path), 0);
    struct Seen {
        std::string readout, edit, messageBefore, messageAfter;
        bool keptOpen = false;
        HWND owner = nullptr;
    };
    static Seen seen;
    seen = Seen{};
    static const char* entered = nullptr;
    const auto probe = [] {
        HWND dialog = FindWindowA("#32770", "Go To");
        seen.owner = GetWindow(dialog, GW_OWNER);
        seen.readout = ItemText(dialog, IDC_GOTOWHERE);
        seen.edit = ItemText(dialog, IDC_GOTOTEXT);
        seen.messageBefore = ItemText(dialog, IDC_GOTOMESSAGE);
        SetDlgItemTextA(dialog, IDC_GOTOTEXT, "line five");
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        seen.keptOpen = IsWindow(dialog) != FALSE;
        seen.messageAfter = ItemText(dialog, IDC_GOTOMESSAGE);
        if (entered != nullptr) {
            SetDlgItemTextA(dialog, IDC_GOTOTEXT, entered);
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        } else {
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    };
    entered = "205";
    {
        AtMessageBox at(probe);
        Press(viewer, 'G', true);
        ASSERT_TRUE(at.ran());
    }
    viewer.Paint();
    EXPECT_EQ(seen.owner, viewer.window());
    EXPECT_EQ(seen.readout, Expected(1, 0, text.size()));
    EXPECT_EQ(seen.edit, "");
    EXPECT_EQ(seen.messageBefore, "");
    // Kept open: the text entered after the bad one is what moved the view.
    EXPECT_TRUE(seen.keptOpen);
    EXPECT_EQ(seen.messageAfter, "Enter a line number, a percentage such as 50%, or an offset such as 0x1F40.");
    EXPECT_EQ(TopLineOf(s), 204u);
    // The command: the last text is offered; Cancel leaves the view.
    entered = nullptr;
    {
        AtMessageBox at(probe);
        SendMessageA(viewer.window(), WM_COMMAND, CMD_GOTO, 0);
        ASSERT_TRUE(at.ran());
    }
    EXPECT_EQ(seen.readout, Expected(205, 204 * 30, text.size()));
    EXPECT_EQ(seen.edit, "205");
    EXPECT_EQ(TopLineOf(s), 204u);
    for (const CaughtBox& box : boxes.boxes())
        EXPECT_TRUE(box.text.empty()) << "a message: " << box.text;
}

// With the progress window from the start: a Go To far into a large file shows it; Esc and Cancel
// leave the view where it was.
TEST(GoToProgress, EscAndCancelLeaveTheView)
{
    const std::string text = RandomText(3, 3000000, 80) + "\n";
    TempDir dir;
    const std::string path = dir.File("big.txt");
    WriteBytes(path, text);
    progressDelay = 0;
    MessageBoxCatcher boxes;
    struct Case {
        const char* name;
        void (*whenUp)(HWND cancel);
        bool moves;
    };
    const Case cases[] = {
        {"Esc", [](HWND cancel) { PostMessageA(cancel, WM_KEYDOWN, VK_ESCAPE, 0); }, false},
        {"Cancel", [](HWND cancel) { PostMessageA(cancel, BM_CLICK, 0, 0); }, false},
        {"to its end", nullptr, true},
    };
    for (const Case& c : cases) {
        for (const char* target : {"40000", "90%"}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", " << target);
            Viewer viewer(300, 200);
            ViewState* s = viewer.state();
            ASSERT_NE(viewer.Load(path), 0);
            viewer.Key(VK_NEXT);
            viewer.Paint();
            const DWORD block = s->block, lineInBlock = s->lineInBlock;
            ProgressWatch watch(c.whenUp);
            const bool moved = GoTo(s, ParseGoTo(target));
            viewer.Paint();
            EXPECT_GE(watch.shown(), 1);
            EXPECT_EQ(watch.text(), "Reading...");
            EXPECT_EQ(moved, c.moves);
            EXPECT_EQ(s->operation, nullptr);
            if (!c.moves) {
                EXPECT_EQ(s->block, block);
                EXPECT_EQ(s->lineInBlock, lineInBlock);
            } else {
                EXPECT_GT(s->block, 100u);
            }
        }
    }
    progressDelay = 500;
    EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
