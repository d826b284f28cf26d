// What a viewer shows and answers when a read fails: after a failed load, while its "Unable to
// open" box is up (the host may call in meanwhile, and the window is repainted), and on a sideways
// shift that needs the file. Real windows; the boxes are caught and closed.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "include/tqv32.h"

using namespace testing_support;

namespace {

// Rows of the shot that hold a pixel of another colour than the first pixel's: the rows with text.
int RowsWithInk(const Shot& shot)
{
    int rows = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (shot.At(x, y) != shot.At(0, 0)) {
                ++rows;
                break;
            }
    return rows;
}

bool AllBackground(const Shot& shot)
{
    const DWORD background = GetSysColor(COLOR_WINDOW);
    const DWORD rgb = (GetRValue(background) << 16) | (GetGValue(background) << 8) | GetBValue(background);
    for (DWORD pixel : shot.pixels)
        if (pixel != rgb)
            return false;
    return !shot.pixels.empty();
}

size_t OpenErrorsFor(const MessageBoxCatcher& boxes, const std::string& path)
{
    size_t count = 0;
    for (const CaughtBox& box : boxes.boxes())
        if (box.caption == "Error" && box.text == "Unable to open " + path + ".")
            ++count;
    return count;
}

class FailedReads : public ::testing::Test {
protected:
    TempDir dir_;
    std::string shown_ = dir_.File("shown.txt");
    std::string other_ = dir_.File("other.txt");
};

// The old text must not stay on screen under the new title with every key dead.
TEST_F(FailedReads, AFailedLoadOverShownTextShowsTheBackgroundAtOnce)
{
    WriteBytes(shown_, NumberedLines(40, 40));
    Viewer viewer(300, 200);
    ASSERT_NE(viewer.Load(shown_), 0);
    ASSERT_GT(RowsWithInk(CaptureClient(viewer.window())), 0) << "the fixture shows text";

    MessageBoxCatcher boxes;
    EXPECT_EQ(DispFile(viewer.window(), dir_.File("missing.txt").c_str()), 0);
    EXPECT_EQ(OpenErrorsFor(boxes, dir_.File("missing.txt")), 1u);
    EXPECT_FALSE(viewer.state()->loaded);
    EXPECT_TRUE(AllBackground(CaptureClient(viewer.window()))) << "right after the failed load";
    PumpMessages();
    EXPECT_TRUE(AllBackground(CaptureClient(viewer.window()))) << "after the pending messages";
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

// The box disables only the viewer: the host may show another file in it meanwhile, and a paint
// from the box's loop draws what the buffer holds.
TEST_F(FailedReads, MessagesWhileTheBoxIsUpDoNotInheritItsFailure)
{
    const std::string shownText = NumberedLines(1000, 40);
    const std::string otherText = NumberedLines(30, 40);
    WriteBytes(shown_, shownText);
    WriteBytes(other_, otherText);
    ASSERT_GT(shownText.size(), BufferSize) << "End must slide, and so read";

    struct Case {
        const char* name;
        bool paint;  // the probe repaints the viewer; otherwise the host calls DispFile on it
    };
    for (const Case& c : {Case{"a paint", true}, Case{"DispFile", false}}) {
        SCOPED_TRACE(c.name);
        WriteBytes(shown_, shownText);
        Viewer viewer(300, 200);
        ViewState* s = viewer.state();
        ASSERT_NE(viewer.Load(shown_), 0);
        ASSERT_TRUE(DeleteFileA(shown_.c_str()));
        MessageBoxCatcher boxes;
        LONG shown = -1;
        int inkedRows = -1;
        AtMessageBox probe([&] {
            if (c.paint) {
                RedrawWindow(viewer.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
                inkedRows = RowsWithInk(CaptureClient(viewer.window()));
            } else {
                shown = DispFile(viewer.window(), other_.c_str());
            }
        });
        viewer.Key(VK_END);
        PumpMessages();
        ASSERT_TRUE(probe.ran()) << "End read the missing file";
        EXPECT_EQ(OpenErrorsFor(boxes, shown_), 1u);
        if (c.paint) {
            EXPECT_GT(inkedRows, 0) << "the page in the buffer is drawn, not a blank window";
            continue;
        }
        EXPECT_NE(shown, 0) << "a file that exists is shown";
        EXPECT_EQ(boxes.boxes().size(), 1u) << "nothing more to say about the file shown now";
        EXPECT_STREQ(s->path, other_.c_str());
        // The move that was interrupted leaves the new file at its top.
        viewer.Paint();
        EXPECT_EQ(s->fileSize, otherText.size());
        EXPECT_EQ(s->block, 0u);
        EXPECT_EQ(s->lineInBlock, 0u);
        EXPECT_EQ(viewer.TopOffset(), 0u);
        EXPECT_GT(RowsWithInk(CaptureClient(viewer.window())), 0);
    }
}

// Left and Right read the page like any other move: on a file gone, they say so once and leave
// the page, the shift and both thumbs as they were.
TEST_F(FailedReads, ASidewaysShiftOnAFileGoneSaysSoAndKeepsThePage)
{
    const std::string text = NumberedLines(3000, 400);
    for (WPARAM key : {VK_RIGHT, VK_LEFT}) {
        SCOPED_TRACE(key == VK_RIGHT ? "Right" : "Left");
        WriteBytes(shown_, text);
        Viewer viewer(300, 200);
        ViewState* s = viewer.state();
        ASSERT_NE(viewer.Load(shown_), 0);
        if (key == VK_LEFT) {
            viewer.Key(VK_RIGHT);
            viewer.Key(VK_RIGHT);
        }
        // A page that crosses its block's end, whose block starts before the buffer: drawing it
        // again must read.
        viewer.VScroll(SB_THUMBPOSITION, static_cast<WORD>(s->scrollMax / 2));
        viewer.Paint();
        for (int i = 0; i < 60 && s->lineInBlock + s->linesPerPage <= s->blockLength; ++i) {
            viewer.Key(VK_DOWN);
            viewer.Paint();
        }
        ASSERT_LT(s->blockStarts[s->block], s->bufferStart) << "the fixture's page needs a read";

        const Shot before = CaptureClient(viewer.window());
        const int shift = s->columnShift;
        const int vertical = GetScrollPos(viewer.window(), SB_VERT);
        const int horizontal = GetScrollPos(viewer.window(), SB_HORZ);
        ASSERT_TRUE(DeleteFileA(shown_.c_str()));
        MessageBoxCatcher boxes;
        viewer.Key(key);
        EXPECT_EQ(OpenErrorsFor(boxes, shown_), 1u);
        EXPECT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(s->columnShift, shift);
        EXPECT_EQ(GetScrollPos(viewer.window(), SB_VERT), vertical);
        EXPECT_EQ(GetScrollPos(viewer.window(), SB_HORZ), horizontal);
        const Shot after = CaptureClient(viewer.window());
        EXPECT_TRUE(after.pixels == before.pixels) << "the page as it was";
        EXPECT_GT(RowsWithInk(after), 0);
    }
}

}  // namespace
