// The text buffer sliding over a file, comment reads, failed opens, large files, the view font
// and its metrics, and the bounds checks of the checked build.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "filewindow/filewindow.h"
#include "harness.h"
#include "layout/layout.h"

using namespace testing_support;

namespace {

// Bytes that tell their offsets apart: lines of 99 letters whose pattern shifts with the offset.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = i % 100 == 99 ? '\n' : static_cast<char>('A' + (i * 7 + i / 100) % 26);
    return bytes;
}

// Whether buffer[index ...] holds the file's bytes from offset on, for count bytes.
::testing::AssertionResult HoldsFileBytes(const ViewState* state, DWORD index, const std::string& file,
                                         DWORD offset, DWORD count)
{
    for (DWORD i = 0; i < count; ++i)
        if (state->buffer[index + i] != static_cast<BYTE>(file[offset + i]))
            return ::testing::AssertionFailure()
                   << "buffer[" << index + i << "] is not the file's byte " << offset + i;
    return ::testing::AssertionSuccess();
}

// Walks display lines to the end of the file; the number of walks, or -1 when it did not end.
int WalkToEnd(ViewState* state, bool layOut)
{
    ViewFontDC view(state->window);
    for (int walks = 0; walks < 1000000; ++walks) {
        if (state->bufferStart + state->cursor >= state->fileSize)
            return walks;
        if (layOut)
            LayOutLine(state, view.dc(), 0, 0);
        else if (SkipLine(state, view.dc()) == 0)
            return walks + 1;
    }
    return -1;
}

// Reads that reach exactly the last byte of the buffer never slide; one byte more slides once.
TEST(SlidingBuffer, LoadReadsTheFirstBufferAndWalksSlideOnlyPastIt)
{
    struct Case {
        DWORD size;
        DWORD bufferStartAtEnd;  // after a walk to the end of the file
    };
    const Case cases[] = {{100, 0}, {12288, 0}, {12289, 6144}, {18432, 6144}, {18433, 12288}};
    for (const Case& c : cases) {
        for (bool layOut : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.size << " bytes, " << (layOut ? "LayOutLine" : "SkipLine"));
            TempDir dir;
            const std::string file = Pattern(c.size);
            WriteBytes(dir.File("f.txt"), file);
            Viewer viewer(300, 200);
            MessageBoxCatcher boxes;
            ASSERT_NE(viewer.Load(dir.File("f.txt")), 0);
            ViewState* s = viewer.state();
            ASSERT_TRUE(s->loaded);
            EXPECT_EQ(s->fileSize, c.size);
            LoadFromTop(s);  // the paint of Load walked; start again from the top
            viewer.Validate();
            EXPECT_TRUE(HoldsFileBytes(s, 0, file, 0, std::min(c.size, BufferSize)));
            // A file that fits the buffer must never be opened again: without it, a slide would show up.
            if (c.size <= BufferSize)
                DeleteFileA(dir.File("f.txt").c_str());
            ASSERT_GE(WalkToEnd(s, layOut), 0);
            EXPECT_EQ(s->bufferStart, c.bufferStartAtEnd);
            EXPECT_EQ(s->bufferStart + s->cursor, c.size);
            EXPECT_EQ(s->fileSize, c.size);
            const DWORD last = c.size - 1 - s->bufferStart;
            EXPECT_EQ(s->buffer[last], static_cast<BYTE>(file[c.size - 1])) << "last byte at index " << last;
            EXPECT_TRUE(HoldsFileBytes(s, 0, file, s->bufferStart, c.size - s->bufferStart));
            EXPECT_TRUE(boxes.boxes().empty());
        }
    }
}

TEST(SlidingBuffer, SlidesKeepTheHalfInUseAndMoveTheCursorTheOtherWay)
{
    TempDir dir;
    const std::string file = Pattern(20000);
    WriteBytes(dir.File("f.txt"), file);
    Viewer viewer(300, 200);
    MessageBoxCatcher boxes;
    ViewState* s = viewer.state();
    lstrcpyA(s->path, dir.File("f.txt").c_str());
    ASSERT_NE(LoadFromTop(s), 0);
    s->cursor = 7000;

    ASSERT_TRUE(SlideBuffer(s, SlideForward));
    EXPECT_EQ(s->bufferStart, HalfSize);
    EXPECT_EQ(s->cursor, 7000u - HalfSize);
    EXPECT_TRUE(HoldsFileBytes(s, 0, file, HalfSize, BufferSize));

    ASSERT_TRUE(SlideBuffer(s, SlideBackward));
    EXPECT_EQ(s->bufferStart, 0u);
    EXPECT_EQ(s->cursor, 7000u);
    EXPECT_TRUE(HoldsFileBytes(s, 0, file, 0, HalfSize)) << "lower half";
    EXPECT_TRUE(HoldsFileBytes(s, HalfSize, file, HalfSize, HalfSize)) << "upper half";

    // Two forward: the second reads past the end of the file, which ends at buffer index 20000 - 12288.
    ASSERT_TRUE(SlideBuffer(s, SlideForward));
    ASSERT_TRUE(SlideBuffer(s, SlideForward));
    EXPECT_EQ(s->bufferStart, 2 * HalfSize);
    EXPECT_EQ(s->fileSize, 20000u);
    EXPECT_TRUE(HoldsFileBytes(s, 0, file, 2 * HalfSize, 20000 - 2 * HalfSize));
    EXPECT_TRUE(boxes.boxes().empty());
}

// The host's comment length, clamped to the file and to the buffer; the buffer is never overrun.
TEST(SlidingBuffer, CommentWindowHoldsTheFilesLastBytes)
{
    struct Case {
        DWORD fileBytes;
        DWORD given;     // the comment length the host passes
        DWORD length;    // bytes held, as fileSize
        DWORD firstByte; // file offset of buffer[0]
    };
    const Case cases[] = {
        {1000, 22, 22, 978},       {1000, 0, 0, 0},         {0, 0, 0, 0},
        {1000, 1000, 1000, 0},     {1000, 5000, 1000, 0},   {20000, 12288, 12288, 7712},
        {20000, 15000, 12288, 5000},  // longer than the buffer: its beginning
        {20000, 0xFFFFFFFF, 12288, 0},
    };
    constexpr size_t Guard = 4096;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "file " << c.fileBytes << ", length " << c.given);
        TempDir dir;
        const std::string file = Pattern(c.fileBytes);
        WriteBytes(dir.File("z.zip"), file);
        Viewer viewer(300, 200, true);
        MessageBoxCatcher boxes;
        ViewState* s = viewer.state();
        // The window reads into a buffer with guard bytes behind it, so an overrun shows.
        std::vector<BYTE> guarded(BufferSize + Guard, 0xA5);
        BYTE* const own = s->buffer;
        s->buffer = s->lowerHalf = guarded.data();
        s->upperHalf = guarded.data() + HalfSize;
        s->fileSize = c.given;
        lstrcpyA(s->path, dir.File("z.zip").c_str());
        EXPECT_NE(LoadFromTop(s), 0);
        EXPECT_TRUE(s->loaded);
        EXPECT_EQ(s->fileSize, c.length);
        EXPECT_EQ(s->bufferStart, 0u);
        EXPECT_TRUE(HoldsFileBytes(s, 0, file, c.firstByte, c.length));
        for (DWORD i = c.length; i < guarded.size(); ++i)
            if (guarded[i] != 0xA5) {
                ADD_FAILURE() << "byte " << i << " written past the comment";
                break;
            }
        // A comment window never slides: a walk ends at its last byte inside the buffer.
        DeleteFileA(dir.File("z.zip").c_str());
        ASSERT_GE(WalkToEnd(s, false), 0);
        EXPECT_EQ(s->bufferStart, 0u);
        EXPECT_EQ(s->cursor, c.length);
        EXPECT_TRUE(boxes.boxes().empty());
        s->buffer = s->lowerHalf = own;
        s->upperHalf = own + HalfSize;
    }
}

// An empty file and an empty comment load, and the page shows only white rows.
TEST(SlidingBuffer, NothingToShowPaintsEmptyRows)
{
    for (bool comment : {false, true}) {
        SCOPED_TRACE(comment ? "comment of length 0" : "empty file");
        TempDir dir;
        WriteBytes(dir.File("e"), comment ? Pattern(500) : std::string());
        Viewer viewer(200, 100, comment);
        ViewState* s = viewer.state();
        s->fileSize = 0;
        ASSERT_NE(viewer.Load(dir.File("e")), 0);
        EXPECT_TRUE(s->loaded);
        EXPECT_EQ(s->fileSize, 0u);
        s->clientWidth = 200;
        s->linesPerPage = 4;
        Canvas page(200, 4 * lineHeight, RGB(255, 0, 0));
        PaintPage(s, page.dc());
        EXPECT_TRUE(page.AllOf(RGB(255, 255, 255), {0, 0, 200, 4 * lineHeight}));
        EXPECT_EQ(s->thumb, 0u);
    }
}

// The whole path in the message, once, owned by the window; the buffer keeps what it held.
TEST(SlidingBuffer, MissingFileIsReportedOnceAndLoadsNothing)
{
    TempDir dir;
    WriteBytes(dir.File("real.txt"), Pattern(5000));
    std::string longName = dir.path() + "\\";
    longName += std::string(200 - longName.size() - 4, 'n') + ".txt";
    ASSERT_EQ(longName.size(), 200u);
    const std::string paths[] = {dir.File("missing.txt"), longName, dir.File("no folder\\a.txt")};
    for (bool hadText : {false, true}) {
        for (const std::string& path : paths) {
            SCOPED_TRACE(::testing::Message() << path << (hadText ? " after a file" : " in a new window"));
            Viewer viewer(300, 200);
            ViewState* s = viewer.state();
            if (hadText) {
                ASSERT_NE(viewer.Load(dir.File("real.txt")), 0);
            }
            std::memset(s->buffer, 0x5A, BufferSize);
            const DWORD size = s->fileSize;
            viewer.Validate();
            MessageBoxCatcher boxes;
            lstrcpyA(s->path, path.c_str());
            EXPECT_EQ(LoadFromTop(s), 0);
            ASSERT_EQ(boxes.boxes().size(), 1u);
            const CaughtBox& box = boxes.boxes()[0];
            EXPECT_EQ(box.caption, "Error");
            EXPECT_EQ(box.text, "Unable to open " + path + ".");
            EXPECT_EQ(box.owner, viewer.window());
            EXPECT_EQ(box.iconStyle, static_cast<UINT>(MB_ICONERROR));
            EXPECT_FALSE(s->loaded);
            EXPECT_EQ(s->fileSize, size);
            EXPECT_EQ(s->bufferStart + s->cursor, 0u);
            for (DWORD i = 0; i < BufferSize; ++i)
                if (s->buffer[i] != 0x5A) {
                    ADD_FAILURE() << "buffer[" << i << "] changed";
                    break;
                }
            // Painting a window with nothing loaded reads nothing and says nothing more.
            viewer.Paint();
            EXPECT_EQ(boxes.boxes().size(), 1u);
        }
    }
}

// Each read takes the size anew: a growing or shrinking file is seen at the next slide or load.
TEST(SlidingBuffer, ReadsTakeTheFilesSizeAnew)
{
    struct Case {
        DWORD loaded;  // bytes when loaded
        DWORD later;   // bytes when walked
        DWORD walkEnd; // where a walk from the top ends
    };
    const Case cases[] = {
        {13000, 30000, 30000},  // the walk's first slide sees the new size and goes on into the new bytes
        {20000, 13000, 13000},  // the slide sees the file shrunk and the walk stops at its new end
        {100, 200, 100},        // inside the buffer no read is made: the walk ends at the old end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.loaded << " then " << c.later << " bytes");
        TempDir dir;
        const std::string file = Pattern(std::max(c.loaded, c.later));
        WriteBytes(dir.File("g.txt"), file.substr(0, c.loaded));
        Viewer viewer(300, 200);
        MessageBoxCatcher boxes;
        ViewState* s = viewer.state();
        lstrcpyA(s->path, dir.File("g.txt").c_str());
        ASSERT_NE(LoadFromTop(s), 0);
        EXPECT_EQ(s->fileSize, c.loaded);
        WriteBytes(dir.File("g.txt"), file.substr(0, c.later));
        ASSERT_GE(WalkToEnd(s, false), 0);
        EXPECT_EQ(s->bufferStart + s->cursor, c.walkEnd);
        EXPECT_TRUE(HoldsFileBytes(s, 0, file, s->bufferStart, c.walkEnd - s->bufferStart));
        // The next load sees the file as it is now.
        ASSERT_NE(LoadFromTop(s), 0);
        EXPECT_EQ(s->fileSize, c.later);
        EXPECT_TRUE(boxes.boxes().empty());
    }
}

// Sizes past what 32 bits hold are taken whole, never capped or taken modulo 2^32.
TEST(SlidingBuffer, FilesOfTwoGigabytesOrMoreAreTakenWhole)
{
    const ULONGLONG sizes[] = {0x7FFFFFFFull, 0x80000000ull, 0x100000064ull};
    for (ULONGLONG size : sizes) {
        SCOPED_TRACE(::testing::Message() << size << " bytes");
        TempDir dir;
        const std::string path = dir.File("big.bin");
        if (!MakeSizedFile(path, size))
            GTEST_SKIP() << "the file system cannot hold a file of " << size << " bytes";
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, "head\n", 5, &written, nullptr);
        CloseHandle(file);
        Viewer viewer(300, 200);
        MessageBoxCatcher boxes;
        ViewState* s = viewer.state();
        // The zeros behind the head are one endless line; wrapped, the first page ends soon.
        s->wordWrap = 1;
        ASSERT_NE(viewer.Load(path), 0);
        EXPECT_EQ(s->fileSize, size);
        EXPECT_EQ(std::memcmp(s->buffer, "head\n", 5), 0);
        EXPECT_EQ(s->block, 0u);
        EXPECT_TRUE(boxes.boxes().empty());
    }
}

class ViewFont : public ::testing::Test {
protected:
    ScopedViewFont font_;
};

// lineHeight and the tab stops follow the font's own metrics, after every load.
TEST_F(ViewFont, MetricsComeFromTheFont)
{
    const FontChoice faces[] = {{"MS Sans Serif", -11}, {"Courier", -13}, {"DejaVu Sans Mono", -16}, {"Tahoma", -24}};
    TempDir dir;
    WriteBytes(dir.File("a.txt"), "text\n");
    Viewer viewer(300, 200);
    for (const FontChoice& face : faces) {
        SCOPED_TRACE(face.face);
        UseViewFont(face);
        lineHeight = avgCharWidth = 0;
        ASSERT_NE(viewer.Load(dir.File("a.txt")), 0);
        TEXTMETRICA metrics{};
        HDC dc = GetDC(viewer.window());
        HFONT font = CreateFontIndirectA(&viewFont);
        HGDIOBJ previous = SelectObject(dc, font);
        GetTextMetricsA(dc, &metrics);
        SelectObject(dc, previous);
        DeleteObject(font);
        ReleaseDC(viewer.window(), dc);
        EXPECT_EQ(lineHeight, metrics.tmHeight + 1);
        EXPECT_EQ(avgCharWidth, metrics.tmAveCharWidth);
        for (int i = 0; i < TabStopCount; ++i)
            EXPECT_EQ(tabStops[i], i * 8 * metrics.tmAveCharWidth) << "stop " << i;
    }
}

// SelectViewFont hands back the font it displaced and leaves its own to the caller to delete.
TEST_F(ViewFont, SelectAndRestoreLeaveNoFontBehind)
{
    Viewer viewer(300, 200);
    Canvas canvas(10, 10, RGB(0, 0, 0));
    UseViewFont({"Courier", -13});
    HFONT mine = CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
    HGDIOBJ original = SelectObject(canvas.dc(), mine);
    HFONT previous = SelectViewFont(canvas.dc());
    EXPECT_EQ(previous, mine);
    EXPECT_EQ(GetBkColor(canvas.dc()), GetSysColor(COLOR_WINDOW));
    char face[LF_FACESIZE] = {};
    GetTextFaceA(canvas.dc(), sizeof face, face);
    EXPECT_STREQ(face, "Courier");
    DeleteObject(SelectObject(canvas.dc(), previous));
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), mine);
    SelectObject(canvas.dc(), original);
    DeleteObject(mine);

    const int before = GdiHeadroom();
    ASSERT_GT(before, 1000);
    for (int i = 0; i < 1000; ++i) {
        HDC dc = GetDC(viewer.window());
        DeleteObject(SelectObject(dc, SelectViewFont(dc)));
        ReleaseDC(viewer.window(), dc);
        { ViewFontDC view(viewer.window()); }
        { ViewFontDC view(canvas.dc()); }
        UpdateTextMetrics(viewer.window());
    }
    EXPECT_EQ(GdiHeadroom(), before);
}

// For the screen the holder gets its context itself: the view font is selected into it, and each
// use gives back the font and the context, so many uses leave the GDI headroom as it was.
TEST_F(ViewFont, ScreenHolderGivesBackItsContextAndItsFont)
{
    UseViewFont({"Courier", -13});
    {
        ViewFontDC view(Screen);
        ASSERT_NE(view.dc(), nullptr);
        char face[LF_FACESIZE] = {};
        GetTextFaceA(view.dc(), sizeof face, face);
        EXPECT_STREQ(face, "Courier");
    }
    const int before = GdiHeadroom();
    ASSERT_GT(before, 1000);
    for (int i = 0; i < 1000; ++i) {
        ViewFontDC view(Screen);
        TEXTMETRICA metrics{};
        GetTextMetricsA(view.dc(), &metrics);
    }
    EXPECT_EQ(GdiHeadroom(), before);
}

// The checked build stops at an index outside the buffer and says where and what.
TEST(CheckedBuildDeathTest, IndexOutsideTheBufferEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static ViewState state{};
            static BYTE bytes[BufferSize + HalfSize];
            state.buffer = state.lowerHalf = bytes;
            state.upperHalf = bytes + HalfSize;
            char self[MAX_PATH];
            GetModuleFileNameA(nullptr, self, sizeof self);
            HANDLE file = CreateFileA(self, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            // One byte too far: the read would end at index 12,288.
            ReadChunk(file, &state, state.upperHalf + 1, HalfSize);
            CloseHandle(file);
        },
        ::testing::ExitedWithCode(3), "filewindow\\.cpp:\\d+: index .* = 12288 outside 0 \\.\\.\\. 12287");
    EXPECT_EXIT(CHECK_INDEX(-1, BufferSize), ::testing::ExitedWithCode(3), "index -1 = -1 outside 0 \\.\\.\\. 12287");
}

}  // namespace
