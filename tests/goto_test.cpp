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
    std::string text;
    text.reserve(2 * Lines);
    for (DWORD i = 0; i < Lines; ++i)
        text += "a\n";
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
