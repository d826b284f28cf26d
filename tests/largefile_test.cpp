// Files past 2 and 4 GiB, the scale between offsets and thumb positions, and long operations
// under their progress window: Esc, Cancel, the viewer left alone meanwhile, faults on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "filewindow/filewindow.h"
#include "harness.h"
#include "layout/layout.h"
#include "navigation/navigation.h"
#include "res/resource.h"
#include "window/progress.h"

namespace {

using namespace testing_support;

constexpr ULONGLONG GiB = 1ull << 30;

bool LongRun()
{
    char value[8] = {};
    return GetEnvironmentVariableA("TQV_LONG", value, sizeof value) > 0 && value[0] == '1';
}

bool SetSize(const std::string& path, ULONGLONG size)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    const bool ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return ok;
}

// Where every display line of a sparse file starts, wrap off: after each line feed of its pieces.
std::vector<ULONGLONG> LineStarts(ULONGLONG size, const std::vector<Piece>& pieces)
{
    std::vector<ULONGLONG> starts = {0};
    for (const Piece& piece : pieces)
        for (size_t i = 0; i < piece.bytes.size(); ++i)
            if (piece.bytes[i] == '\n' && piece.at + i + 1 < size)
                starts.push_back(piece.at + i + 1);
    std::sort(starts.begin(), starts.end());
    return starts;
}

// The start of the line that holds the byte.
ULONGLONG LineHolding(const std::vector<ULONGLONG>& starts, ULONGLONG byte)
{
    return *(std::upper_bound(starts.begin(), starts.end(), byte) - 1);
}

// The top line's offset, counted from its block start with the skipping walk, in 64 bits.
ULONGLONG TopOffset(Viewer& viewer)
{
    ViewState* s = viewer.state();
    ReturnToBlockStart(s);
    ViewFontDC view(viewer.window());
    for (DWORD i = 0; i < s->lineInBlock; ++i)
        SkipLine(s, view.dc());
    return s->bufferStart + s->cursor;
}

void Release(Viewer& viewer, WORD position)
{
    viewer.VScroll(SB_THUMBPOSITION, position);
    viewer.Paint();
}

void End(Viewer& viewer)
{
    viewer.Key(VK_END);
    PumpMessages();
    viewer.Paint();
}

// Every recorded block start is where the independent count puts that block's first line.
::testing::AssertionResult TableMatches(const ViewState* s, const std::vector<ULONGLONG>& starts)
{
    for (DWORD k = 0; k <= s->block; ++k) {
        const ULONGLONG line = static_cast<ULONGLONG>(k) * s->blockLength;
        if (line >= starts.size())
            return ::testing::AssertionFailure() << "block " << k << " lies past the file's " << starts.size() << " lines";
        if (s->blockStarts[k] != starts[line])
            return ::testing::AssertionFailure() << "block " << k << " starts at " << s->blockStarts[k] << ", the count says "
                                                 << starts[line];
    }
    return ::testing::AssertionSuccess();
}

// -- The scale ------------------------------------------------------------------------------

// a * b compared with c * d, each product of up to 128 bits formed from 32-bit halves.
int CompareProducts(ULONGLONG a, ULONGLONG b, ULONGLONG c, ULONGLONG d)
{
    const auto product = [](ULONGLONG x, ULONGLONG y, ULONGLONG* high) {
        const ULONGLONG x0 = x & 0xFFFFFFFF, x1 = x >> 32, y0 = y & 0xFFFFFFFF, y1 = y >> 32;
        const ULONGLONG low = x0 * y0, mid1 = x1 * y0, mid2 = x0 * y1;
        const ULONGLONG carry = ((low >> 32) + (mid1 & 0xFFFFFFFF) + (mid2 & 0xFFFFFFFF)) >> 32;
        *high = x1 * y1 + (mid1 >> 32) + (mid2 >> 32) + carry;
        return x * y;
    };
    ULONGLONG high1 = 0, high2 = 0;
    const ULONGLONG low1 = product(a, b, &high1), low2 = product(c, d, &high2);
    if (high1 != high2)
        return high1 < high2 ? -1 : 1;
    return low1 == low2 ? 0 : low1 < low2 ? -1 : 1;
}

// q is a * b / c rounded down: q c <= a b < (q + 1) c.
::testing::AssertionResult IsQuotient(ULONGLONG q, ULONGLONG a, ULONGLONG b, ULONGLONG c)
{
    if (CompareProducts(q, c, a, b) <= 0 && CompareProducts(a, b, q + 1, c) < 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << q << " is not " << a << " * " << b << " / " << c;
}

TEST(Scale, ThumbOfOffsetsAroundTwoToThe31And32And40InAFileOfTwoToThe41)
{
    ViewState s{};
    s.fileSize = 1ull << 41;
    s.scrollMax = 4000;
    struct Case {
        ULONGLONG offset;
        DWORD thumb;  // offset * 4000 / 2^41, which 64 bits still hold here
    };
    const Case cases[] = {
        {(1ull << 31) - 1, 3},  {1ull << 31, 3},          {(1ull << 31) + 1, 3},
        {(1ull << 32) - 1, 7},  {1ull << 32, 7},          {(1ull << 32) + 1, 7},
        {(1ull << 40) - 1, 1999}, {1ull << 40, 2000},     {(1ull << 40) + 1, 2000},
        {(1ull << 41) - 1, 3999}, {1ull << 41, 4000},     {0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.offset * 4000 / s.fileSize, c.thumb) << "the table itself, at " << c.offset;
        EXPECT_EQ(ThumbFor(&s, c.offset), c.thumb) << "offset " << c.offset;
    }
    // The targets of the positions either side of those offsets, and of both ends.
    for (DWORD position : {0u, 3u, 4u, 7u, 8u, 1999u, 2000u, 2001u, 3999u, 4000u})
        EXPECT_EQ(ThumbTarget(&s, position), position * s.fileSize / 4000) << "position " << position;
}

TEST(Scale, ExactUpToTwoToThe63WithoutOverflow)
{
    const ULONGLONG top = (1ull << 63) - 1;
    const ULONGLONG sizes[] = {top, top - 1, 1ull << 62, (1ull << 41) + 7, 10001};
    for (ULONGLONG size : sizes) {
        ViewState s{};
        s.fileSize = size;
        for (int scrollMax : {100, 600, 2000, 4000}) {
            s.scrollMax = scrollMax;
            for (ULONGLONG offset : {0ull, 1ull, size / 3, size / 2, size - 1, size}) {
                EXPECT_TRUE(IsQuotient(ThumbFor(&s, offset), offset, scrollMax, size)) << "size " << size;
            }
            for (DWORD position : {static_cast<DWORD>(1), static_cast<DWORD>(scrollMax / 2), static_cast<DWORD>(scrollMax - 1),
                                   static_cast<DWORD>(scrollMax)}) {
                const ULONGLONG target = ThumbTarget(&s, position);
                EXPECT_TRUE(IsQuotient(target, position, size, scrollMax)) << "size " << size;
                EXPECT_LE(target, size);
            }
        }
    }
    // A stray position past the range stays on the file.
    ViewState s{};
    s.fileSize = top;
    s.scrollMax = 4000;
    EXPECT_EQ(ThumbTarget(&s, 65535), top);
}

// A jump to either side of each of those offsets, in a real sparse file of 2^41 bytes with lines
// written there: the walk starts at a block start recorded just before (as an earlier walk leaves
// it), and the top line becomes the line holding the byte before the target.
TEST(LargeFiles, JumpsAroundTwoToThe31And32And40InAFileOfTwoToThe41)
{
    TempDir dir;
    const std::string path = dir.File("sparse2t.bin");
    const ULONGLONG size = 1ull << 41;
    const DWORD positions[] = {3, 4, 7, 8, 1999, 2000};
    // Every page shown is all short lines: a row of zeros would be a line of gigabytes to lay out.
    std::vector<Piece> pieces = {{0, RandomText(2, 4000, 60) + "\n"}};
    ViewState probe{};
    probe.fileSize = size;
    probe.scrollMax = 4000;
    for (DWORD position : positions) {
        const ULONGLONG target = ThumbTarget(&probe, position);
        // A line feed, then short lines of which one holds the target.
        std::string text = "\n";
        for (int line = 0; line < 80; ++line)
            text += "line " + std::to_string(line) + " near " + std::to_string(position) + "\n";
        pieces.push_back({target - 500, text});
    }
    if (!MakeSparseFile(path, size, pieces))
        GTEST_SKIP() << "the file system cannot hold a sparse file of 2^41 bytes";
    const std::vector<ULONGLONG> starts = LineStarts(size, pieces);
    MessageBoxCatcher boxes;
    Viewer viewer(300, 200);
    ViewState* s = viewer.state();
    ASSERT_NE(viewer.Load(path), 0);
    ASSERT_EQ(s->fileSize, size);
    ASSERT_EQ(s->scrollMax, 4000);
    for (size_t i = 0; i < std::size(positions); ++i) {
        const DWORD position = positions[i];
        const ULONGLONG target = ThumbTarget(s, position);
        SCOPED_TRACE(::testing::Message() << "position " << position << ", target " << target);
        s->block = 1;
        s->lineInBlock = 0;
        s->blockStarts[1] = pieces[i + 1].at + 1;
        Release(viewer, position);
        EXPECT_EQ(TopOffset(viewer), LineHolding(starts, target - 1));
        EXPECT_EQ(s->thumb, ThumbFor(s, LineHolding(starts, target - 1)));
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

// -- Sparse files of 3, 5 and 17 GiB ----------------------------------------------------------

std::vector<Piece> LinesAround(ULONGLONG size)
{
    std::vector<Piece> pieces = {{0, "the first line\nthe second line\n" + RandomText(1, 20000, 60)}};
    for (ULONGLONG at : {2 * GiB - 3000, size / 2 - 3000, 4 * GiB - 3000})
        if (at + 6000 < size)
            pieces.push_back({at, "\n" + RandomText(static_cast<unsigned>(at >> 20), 6000, 60)});
    const std::string last = "\n" + RandomText(7, 19000, 60) + "\nthe last line\n";
    pieces.push_back({size - last.size(), last});
    return pieces;
}

class SparseFile : public ::testing::TestWithParam<ULONGLONG> {};

TEST_P(SparseFile, TopMiddleAndEndAreTheFileWhole)
{
    const ULONGLONG size = GetParam();
    TempDir dir;
    const std::string path = dir.File("sparse.bin");
    const std::vector<Piece> pieces = LinesAround(size);
    if (!MakeSparseFile(path, size, pieces))
        GTEST_SKIP() << "the file system cannot hold a sparse file of " << (size >> 30) << " GiB";
    const std::vector<ULONGLONG> starts = LineStarts(size, pieces);
    MessageBoxCatcher boxes;
    Viewer viewer(300, 200);
    ViewState* s = viewer.state();
    ASSERT_NE(viewer.Load(path), 0);
    EXPECT_EQ(s->fileSize, size);
    EXPECT_EQ(s->scrollMax, 4000);
    EXPECT_EQ(std::memcmp(s->buffer, "the first line\n", 15), 0);
    EXPECT_EQ(TopOffset(viewer), 0u);

    Release(viewer, 2000);
    const ULONGLONG middle = size / 2;
    EXPECT_EQ(TopOffset(viewer), LineHolding(starts, middle - 1)) << "the line holding the middle";
    EXPECT_TRUE(TableMatches(s, starts)) << "after the jump to the middle";
    EXPECT_EQ(s->thumb, ThumbFor(s, LineHolding(starts, middle - 1)));

    End(viewer);
    EXPECT_EQ(TopOffset(viewer), size - 14) << "the real last line on top";
    EXPECT_TRUE(TableMatches(s, starts)) << "after End";
    EXPECT_EQ(s->thumb, ThumbFor(s, size - 14));
    {
        std::string top(reinterpret_cast<const char*>(s->buffer) + s->cursor, 13);
        EXPECT_EQ(top, "the last line");
    }
    // Back from the end to the middle: from the last recorded block start before it.
    Release(viewer, 2000);
    EXPECT_EQ(TopOffset(viewer), LineHolding(starts, middle - 1));
    EXPECT_TRUE(TableMatches(s, starts)) << "after the jump back";
    EXPECT_TRUE(boxes.boxes().empty());
}

std::vector<ULONGLONG> SparseSizes()
{
    if (LongRun())
        return {3 * GiB, 5 * GiB, 17 * GiB};
    return {3 * GiB, 5 * GiB};
}

INSTANTIATE_TEST_SUITE_P(Sizes, SparseFile, ::testing::ValuesIn(SparseSizes()),
                         [](const ::testing::TestParamInfo<ULONGLONG>& info) {
                             return std::to_string(info.param >> 30) + "GiB";
                         });

// -- Progress -------------------------------------------------------------------------------

// What the test does once the progress window is up (at the creation of its Cancel button), and
// what it saw of the window then.
struct ProgressSeen {
    HWND window = nullptr;
    HWND owner = nullptr;
    std::string text;
    int shown = 0;
};
thread_local ProgressSeen seen;
thread_local void (*whenUp)(HWND progress, HWND cancel) = nullptr;

LRESULT CALLBACK WatchProgress(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTA* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
        char parentClass[32] = {};
        if (create->hwndParent != nullptr)
            GetClassNameA(create->hwndParent, parentClass, sizeof parentClass);
        if (lstrcmpA(parentClass, ProgressClass) == 0 && reinterpret_cast<INT_PTR>(create->hMenu) == IDCANCEL) {
            seen.window = create->hwndParent;
            seen.owner = GetWindow(create->hwndParent, GW_OWNER);
            char text[64] = {};
            GetDlgItemTextA(create->hwndParent, IDC_PROGRESSTEXT, text, sizeof text);
            seen.text = text;
            ++seen.shown;
            if (whenUp != nullptr)
                whenUp(create->hwndParent, reinterpret_cast<HWND>(wParam));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class Progress : public ::testing::Test {
protected:
    void SetUp() override
    {
        progressDelay = 0;
        seen = ProgressSeen{};
        whenUp = nullptr;
        hook_ = SetWindowsHookExA(WH_CBT, WatchProgress, nullptr, GetCurrentThreadId());
        text_ = RandomText(31, 2000000, 80) + "\n";
        path_ = dir_.File("two.txt");
        WriteBytes(path_, text_);
    }
    void TearDown() override
    {
        UnhookWindowsHookEx(hook_);
        whenUp = nullptr;
        progressDelay = 500;
    }
    std::vector<ULONGLONG> Starts(const ViewState* s) const
    {
        ViewFontDC view(Screen);
        const std::vector<DWORD> starts = ReferenceLineStarts(text_, s->wordWrap != 0, s->clientWidth, view.dc());
        return {starts.begin(), starts.end()};
    }
    HHOOK hook_ = nullptr;
    TempDir dir_;
    std::string text_;
    std::string path_;
};

// Sent and posted to the viewer while its progress window is up: none of it may move the view.
HWND viewerUnderTest = nullptr;
void Meddle()
{
    SendMessageA(viewerUnderTest, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageA(viewerUnderTest, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    SendMessageA(viewerUnderTest, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1), 0);
    SendMessageA(viewerUnderTest, WM_PAINT, 0, 0);
    PostMessageA(viewerUnderTest, WM_KEYDOWN, VK_NEXT, 0);
    PostMessageA(viewerUnderTest, WM_KEYDOWN, VK_HOME, 0);
    PostMessageA(viewerUnderTest, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    PostMessageA(viewerUnderTest, WM_COMMAND, CMD_WORDWRAP, 0);
}

TEST_F(Progress, EscAndCancelStopEndAndAThumbReleaseWithTheViewAsItWas)
{
    enum class Stop { Esc, Cancel, None };
    struct Case {
        const char* name;
        bool end;  // End, or the thumb released at 2000
        Stop stop;
    };
    const Case cases[] = {
        {"End, Esc", true, Stop::Esc},           {"End, Cancel", true, Stop::Cancel},
        {"thumb, Esc", false, Stop::Esc},        {"thumb, Cancel", false, Stop::Cancel},
        {"End to its end", true, Stop::None},    {"thumb to its line", false, Stop::None},
    };
    MessageBoxCatcher boxes;
    {
        // The first button a process makes and presses leaves the system's own objects behind, once.
        Viewer viewer(300, 200);
        ASSERT_NE(viewer.Load(path_), 0);
        whenUp = [](HWND, HWND cancel) { PostMessageA(cancel, BM_CLICK, 0, 0); };
        End(viewer);
        whenUp = nullptr;
        ASSERT_EQ(seen.shown, 1);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Viewer viewer(300, 200);
        ViewState* s = viewer.state();
        viewerUnderTest = viewer.window();
        ASSERT_NE(viewer.Load(path_), 0);
        for (int i = 0; i < 3; ++i) {
            viewer.Key(VK_NEXT);
            viewer.Paint();
        }
        const std::vector<ULONGLONG> starts = Starts(s);
        const DWORD block = s->block, lineInBlock = s->lineInBlock, thumb = s->thumb;
        const ULONGLONG top = TopOffset(viewer);
        viewer.Paint();
        const int headroom = GdiHeadroom();
        seen = ProgressSeen{};
        switch (c.stop) {
        case Stop::Esc: whenUp = [](HWND, HWND cancel) { Meddle(); PostMessageA(cancel, WM_KEYDOWN, VK_ESCAPE, 0); }; break;
        case Stop::Cancel: whenUp = [](HWND, HWND cancel) { Meddle(); PostMessageA(cancel, BM_CLICK, 0, 0); }; break;
        case Stop::None: whenUp = [](HWND, HWND) { Meddle(); }; break;
        }
        if (c.end)
            End(viewer);
        else
            Release(viewer, 2000);
        whenUp = nullptr;
        PumpMessages();
        viewer.Paint();
        EXPECT_EQ(seen.shown, 1);
        EXPECT_EQ(seen.owner, viewer.window());
        EXPECT_EQ(seen.text, "Reading...");
        EXPECT_FALSE(IsWindow(seen.window));
        EXPECT_EQ(FindWindowA(ProgressClass, nullptr), nullptr);
        EXPECT_EQ(s->operation, nullptr);
        EXPECT_EQ(s->wordWrap, 0) << "a command posted meanwhile was handled";
        if (c.stop != Stop::None) {
            EXPECT_EQ(s->block, block);
            EXPECT_EQ(s->lineInBlock, lineInBlock);
            EXPECT_EQ(s->thumb, thumb);
            EXPECT_EQ(TopOffset(viewer), top);
        } else if (c.end) {
            EXPECT_EQ(TopOffset(viewer), starts.back()) << "the last line on top";
        } else {
            EXPECT_EQ(TopOffset(viewer), LineHolding(starts, ThumbTarget(s, 2000) - 1));
        }
        EXPECT_TRUE(TableMatches(s, starts));
        viewer.Paint();
        EXPECT_EQ(GdiHeadroom(), headroom);
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

// Under the delay nothing shows: the same End with the delay at its default on a small file.
TEST_F(Progress, UnderTheDelayNoWindowShows)
{
    progressDelay = 60000;
    Viewer viewer(300, 200);
    ASSERT_NE(viewer.Load(path_), 0);
    End(viewer);
    EXPECT_EQ(seen.shown, 0);
    EXPECT_EQ(TopOffset(viewer), Starts(viewer.state()).back());
}

// -- Faults ---------------------------------------------------------------------------------

// Each action shows the message at most once and ends; the view stays inside the file. The far
// ones (a jump to the middle, End) only where the file has lines there: a page of zeros would be
// a line of gigabytes to lay out at every paint.
void ActAndCheck(Viewer& viewer, MessageBoxCatcher& boxes, const char* when, bool distant = true)
{
    struct Action {
        const char* name;
        void (*run)(Viewer&);
        bool distant;
    };
    const Action actions[] = {
        {"paint", [](Viewer& v) { v.Paint(); }, false},
        {"Down", [](Viewer& v) { v.Key(VK_DOWN); v.Paint(); }, false},
        {"Page Down", [](Viewer& v) { v.Key(VK_NEXT); v.Paint(); }, false},
        {"Up", [](Viewer& v) { v.Key(VK_UP); v.Paint(); }, false},
        {"Page Up", [](Viewer& v) { v.Key(VK_PRIOR); v.Paint(); }, false},
        {"Right", [](Viewer& v) { v.Key(VK_RIGHT); v.Paint(); }, false},
        {"thumb at 2000", [](Viewer& v) { Release(v, 2000); }, true},
        {"End", [](Viewer& v) { End(v); }, true},
        {"Home", [](Viewer& v) { v.Key(VK_HOME); v.Paint(); }, false},
    };
    ViewState* s = viewer.state();
    for (const Action& action : actions) {
        if (!distant && action.distant)
            continue;
        boxes.Clear();
        action.run(viewer);
        EXPECT_LE(boxes.boxes().size(), 1u) << action.name << " " << when;
        EXPECT_LE(s->thumb, static_cast<DWORD>(s->scrollMax)) << action.name << " " << when;
        EXPECT_LT(s->block, BlockCapacity) << action.name << " " << when;
    }
}

TEST(Faults, FiveGigabytesTruncatedGrownAndDeletedWhileShown)
{
    TempDir dir;
    const std::string path = dir.File("five.bin");
    const ULONGLONG size = 5 * GiB;
    const std::vector<Piece> pieces = LinesAround(size);
    if (!MakeSparseFile(path, size, pieces))
        GTEST_SKIP() << "the file system cannot hold a sparse file of 5 GiB";
    MessageBoxCatcher boxes;
    Viewer viewer(300, 200);
    ViewState* s = viewer.state();
    ASSERT_NE(viewer.Load(path), 0);
    // At its end, from the block start an earlier walk would have recorded at the last lines.
    s->block = 1;
    s->blockStarts[1] = pieces.back().at + 1;
    End(viewer);
    ASSERT_EQ(TopOffset(viewer), size - 14);
    viewer.Paint();

    ASSERT_TRUE(SetSize(path, 1024));
    ActAndCheck(viewer, boxes, "after the truncation to 1 KB");
    EXPECT_EQ(s->fileSize, 1024u);
    EXPECT_EQ(TopOffset(viewer), 0u);
    EXPECT_EQ(std::memcmp(s->buffer, "the first line\n", 15), 0);

    // Grown past 4 GiB with lines at its middle and new end: End reaches them.
    const ULONGLONG grown = 4 * GiB + 3 * (1u << 20);
    ASSERT_TRUE(MakeSparseFile(path, grown, LinesAround(grown)));
    ActAndCheck(viewer, boxes, "after growing past 4 GiB");
    EXPECT_EQ(s->fileSize, grown);
    EXPECT_EQ(TopOffset(viewer), 0u);
    End(viewer);
    EXPECT_EQ(TopOffset(viewer), grown - 14);

    ASSERT_TRUE(DeleteFileA(path.c_str()));
    ActAndCheck(viewer, boxes, "after the deletion");
}

// The same faults while the progress window of an End is up: the walk ends, nothing hangs.
TEST_F(Progress, FaultsWhileTheWindowIsUp)
{
    struct Case {
        const char* name;
        void (*fault)(HWND, HWND);
    };
    static std::string faulted;
    const Case cases[] = {
        {"truncated to 1 KB", [](HWND, HWND) { SetSize(faulted, 1024); }},
        // Lines right after the old end, so no page there holds the gigabytes of zeros that follow.
        {"grown past 4 GiB",
         [](HWND, HWND) {
             const ULONGLONG old = ReadBytes(faulted).size();
             WritePieces(faulted, {{old, RandomText(5, 8000, 60) + "\n"}, {4 * GiB + 4091, "\nend\n"}});
         }},
        {"deleted", [](HWND, HWND) { DeleteFileA(faulted.c_str()); }},
    };
    MessageBoxCatcher boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        faulted = dir_.File(std::string("fault-") + std::to_string(&c - cases) + ".txt");
        WriteBytes(faulted, text_);
        Viewer viewer(300, 200);
        ViewState* s = viewer.state();
        ASSERT_NE(viewer.Load(faulted), 0);
        seen = ProgressSeen{};
        whenUp = c.fault;
        boxes.Clear();
        End(viewer);
        whenUp = nullptr;
        EXPECT_EQ(seen.shown, 1);
        EXPECT_LE(boxes.boxes().size(), 1u);
        EXPECT_EQ(s->operation, nullptr);
        EXPECT_EQ(FindWindowA(ProgressClass, nullptr), nullptr);
        ActAndCheck(viewer, boxes, "after the fault", false);
    }
}

}  // namespace
