// Keys, line and page movement, the scroll bars and thumb jumps, driven by real messages to real
// viewer windows; every top line is checked against an independent count of the file's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "filewindow/filewindow.h"
#include "harness.h"
#include "layout/layout.h"
#include "res/resource.h"
#include "window/window.h"

using namespace testing_support;

namespace {

// The height of one row: the view font's tmHeight + 1, as the metrics give lineHeight.
int RowHeight()
{
    ViewFontDC view(Screen);
    TEXTMETRICA metrics{};
    GetTextMetricsA(view.dc(), &metrics);
    return metrics.tmHeight + 1;
}

// A client height that holds exactly this many whole rows (0: less than one row).
int HeightFor(int rows)
{
    return rows > 0 ? rows * RowHeight() : RowHeight() / 2;
}

// The text without its last line feed.
std::string Unterminated(std::string text)
{
    text.pop_back();
    return text;
}

DWORD TopLine(const ViewState* s)
{
    return s->block * s->blockLength + s->lineInBlock;
}

// Everything a movement may change; a movement that must do nothing leaves all of it as it was.
struct Position {
    explicit Position(const ViewState* s)
        : block(s->block), lineInBlock(s->lineInBlock), blockLength(s->blockLength), cursor(s->cursor),
          bufferStart(s->bufferStart), thumb(s->thumb), columnShift(s->columnShift),
          table(s->blockStarts, s->blockStarts + BlockCapacity)
    {
    }
    DWORD block, lineInBlock, blockLength, cursor, bufferStart, thumb;
    int columnShift;
    std::vector<DWORD> table;
};

::testing::AssertionResult Unchanged(const Position& before, const ViewState* s)
{
    const Position now(s);
    struct Field {
        const char* name;
        long long was, is;
    };
    const Field fields[] = {{"block", before.block, now.block},
                            {"lineInBlock", before.lineInBlock, now.lineInBlock},
                            {"blockLength", before.blockLength, now.blockLength},
                            {"cursor", before.cursor, now.cursor},
                            {"bufferStart", before.bufferStart, now.bufferStart},
                            {"thumb", before.thumb, now.thumb},
                            {"columnShift", before.columnShift, now.columnShift}};
    for (const Field& f : fields)
        if (f.was != f.is)
            return ::testing::AssertionFailure() << f.name << " went from " << f.was << " to " << f.is;
    for (DWORD k = 0; k < BlockCapacity; ++k)
        if (before.table[k] != now.table[k])
            return ::testing::AssertionFailure()
                   << "blockStarts[" << k << "] went from " << before.table[k] << " to " << now.table[k];
    return ::testing::AssertionSuccess();
}

// What one user action sends: a key, or a code on one of the scroll bars.
struct Action {
    enum Kind { KeyDown, Vertical, Horizontal } kind;
    WORD code;
    WORD position;
    const char* name;
};

Action KeyOf(WORD key, const char* name)
{
    return {Action::KeyDown, key, 0, name};
}
Action VBar(WORD code, const char* name, WORD position = 0)
{
    return {Action::Vertical, code, position, name};
}
Action HBar(WORD code, const char* name, WORD position = 0)
{
    return {Action::Horizontal, code, position, name};
}

void Send(HWND window, const Action& action)
{
    switch (action.kind) {
    case Action::KeyDown: SendMessageA(window, WM_KEYDOWN, action.code, 0); break;
    case Action::Vertical: SendMessageA(window, WM_VSCROLL, MAKEWPARAM(action.code, action.position), 0); break;
    case Action::Horizontal: SendMessageA(window, WM_HSCROLL, MAKEWPARAM(action.code, action.position), 0); break;
    }
}

// The window's client area as it is on screen, read back into a canvas.
std::unique_ptr<Canvas> Capture(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    auto canvas = std::make_unique<Canvas>(client.right, client.bottom, RGB(255, 0, 0));
    HDC dc = GetDC(window);
    BitBlt(canvas->dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    return canvas;
}

// The leftmost column of the first text row that holds ink.
int FirstInkColumn(HWND window)
{
    auto canvas = Capture(window);
    const RECT firstRow = {0, 0, canvas->width(), RowHeight()};
    return canvas->FirstColumnNot(RGB(255, 255, 255), firstRow);
}

// Each test shows one file in one in-process viewer, sized for the rows the case needs.
class Navigation : public testing::Test {
protected:
    void TearDown() override
    {
        viewer_.reset();
        PumpMessages();
    }

    // Writes the text, opens a viewer on it with word wrap as asked, rows whole rows high, and
    // counts the file's display lines independently.
    void Show(const std::string& text, int rows, bool wrap = false, int width = 400)
    {
        text_ = text;
        path_ = dir_.File("view.txt");
        WriteBytes(path_, text);
        viewer_ = std::make_unique<Viewer>(width, HeightFor(rows));
        ASSERT_NE(viewer_->window(), nullptr);
        if (wrap) {
            // Before any file the command switches the flag and the scroll bar only.
            SendMessageA(viewer_->window(), WM_COMMAND, CMD_WORDWRAP, 0);
            ASSERT_EQ(state()->wordWrap, 1);
            viewer_->SetClientSize(width, HeightFor(rows));
        }
        ASSERT_NE(viewer_->Load(path_), 0);
        ASSERT_EQ(lineHeight, RowHeight());
        ASSERT_EQ(state()->linesPerPage, rows);
        Recount();
        // Painting a shown window costs far more than the walks; it is shown only where its update
        // region or its pixels are looked at.
        ShowWindow(viewer_->window(), SW_HIDE);
    }

    // Sends the action to the shown window; whether it left anything to paint.
    bool Invalidates(const Action& action) { return Invalidates(viewer_->window(), action); }
    static bool Invalidates(HWND window, const Action& action)
    {
        ShowWindow(window, SW_SHOWNOACTIVATE);
        ValidateRect(window, nullptr);
        Send(window, action);
        const bool invalid = GetUpdateRect(window, nullptr, FALSE) != FALSE;
        ShowWindow(window, SW_HIDE);
        return invalid;
    }

    void Recount()
    {
        {
            ViewFontDC view(Screen);
            starts_ = ReferenceLineStarts(text_, state()->wordWrap != 0, state()->clientWidth, view.dc());
        }
        // The end of the file, where a line after the last would start.
        starts_.push_back(static_cast<DWORD>(text_.size()));
    }

    ViewState* state() const { return viewer_->state(); }
    DWORD displayLines() const { return static_cast<DWORD>(starts_.size() - 1); }
    DWORD lastLine() const { return displayLines() - 1; }

    // Presses Down that many times, painting after each as the message loop would.
    void GoDown(DWORD presses)
    {
        for (DWORD i = 0; i < presses; ++i) {
            viewer_->Key(VK_DOWN);
            viewer_->Paint();
        }
    }

    // Releases the vertical thumb, then paints.
    void Jump(WORD position)
    {
        viewer_->VScroll(SB_THUMBPOSITION, position);
        viewer_->Paint();
    }

    // The top line is this line of the independent count: its number, every block start recorded
    // up to its block, and the offset the library walks to. Paints afterwards, so the cursor is
    // back at the end of the page, as after any paint.
    ::testing::AssertionResult ShowsLine(DWORD line)
    {
        ViewState* s = state();
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        if (s->lineInBlock >= s->blockLength)
            result = ::testing::AssertionFailure() << "lineInBlock " << s->lineInBlock << " of " << s->blockLength;
        else if (TopLine(s) != line)
            result = ::testing::AssertionFailure() << "top line " << TopLine(s) << " (block " << s->block
                                                   << ", line " << s->lineInBlock << " of " << s->blockLength
                                                   << "), not " << line;
        if (result) {
            for (DWORD k = 0; k <= s->block; ++k) {
                const DWORD expected = starts_[static_cast<size_t>(k) * s->blockLength];
                if (s->blockStarts[k] != expected) {
                    result = ::testing::AssertionFailure() << "blockStarts[" << k << "] is " << s->blockStarts[k]
                                                           << ", line " << k * s->blockLength << " starts at "
                                                           << expected;
                    break;
                }
            }
        }
        if (result) {
            const DWORD offset = viewer_->TopOffset();
            if (offset != starts_[line])
                result = ::testing::AssertionFailure() << "the top line starts at " << offset << ", line " << line
                                                       << " at " << starts_[line];
        }
        viewer_->Paint();
        return result;
    }

    TempDir dir_;
    std::string text_;
    std::string path_;
    std::unique_ptr<Viewer> viewer_;
    std::vector<DWORD> starts_;  // where each display line starts, then the file's size
};

// ---------------------------------------------------------------------------------------------
// Line and page movement

// At the first line nothing goes up; with the end of the file on the page nothing goes down.
// Through the keys and through the vertical bar's arrows and page areas alike.
TEST_F(Navigation, AtTheEdgesNothingMovesAndNothingIsInvalidated)
{
    const std::vector<Action> upward = {KeyOf(VK_UP, "Up"), KeyOf(VK_PRIOR, "PageUp"),
                                        VBar(SB_LINEUP, "SB_LINEUP"), VBar(SB_PAGEUP, "SB_PAGEUP")};
    const std::vector<Action> downward = {KeyOf(VK_DOWN, "Down"), KeyOf(VK_NEXT, "PageDown"),
                                          VBar(SB_LINEDOWN, "SB_LINEDOWN"), VBar(SB_PAGEDOWN, "SB_PAGEDOWN")};
    struct Case {
        const char* what;
        int lines;
        bool finalLineFeed;
        int rows;
        DWORD top;  // reached with Down
        const std::vector<Action>& actions;
    };
    const Case cases[] = {
        {"first line", 30, true, 10, 0, upward},
        {"last ten lines on a page of ten", 30, true, 10, 20, downward},
        {"last line without a line feed on the page", 25, false, 10, 15, downward},
        {"file shorter than the page, at its top", 3, true, 10, 0, downward},
        {"file shorter than the page, going up", 3, true, 10, 0, upward},
        {"one-row page on the last line", 30, true, 1, 29, downward},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = NumberedLines(c.lines, 12);
        ASSERT_NO_FATAL_FAILURE(Show(c.finalLineFeed ? text : Unterminated(text), c.rows));
        GoDown(c.top);
        ASSERT_TRUE(ShowsLine(c.top));
        for (const Action& action : c.actions) {
            SCOPED_TRACE(action.name);
            const Position before(state());
            EXPECT_FALSE(Invalidates(action));
            EXPECT_TRUE(Unchanged(before, state()));
        }
    }
}

// One line short of the end, Down still moves: the guard holds exactly when the end is on the page.
TEST_F(Navigation, DownStopsExactlyWhenTheLastLineIsOnThePage)
{
    ASSERT_NO_FATAL_FAILURE(Show(NumberedLines(30, 12), 10));
    GoDown(19);
    ASSERT_TRUE(ShowsLine(19));
    EXPECT_TRUE(Invalidates(KeyOf(VK_DOWN, "Down")));
    viewer_->Paint();
    EXPECT_TRUE(ShowsLine(20));
    viewer_->Key(VK_DOWN);
    viewer_->Paint();
    EXPECT_TRUE(ShowsLine(20));
}

// Crossings of block boundaries and page moves of every length, from a top line reached by Down.
TEST_F(Navigation, LineAndPageMovesCrossBlocksAsTheLinesRun)
{
    struct Case {
        DWORD from;
        int rows;
        Action action;
        DWORD to;
        DWORD block;
        DWORD lineInBlock;
    };
    const Case cases[] = {
        {149, 10, KeyOf(VK_DOWN, "Down from line 49 of block 2"), 150, 3, 0},
        {150, 10, KeyOf(VK_UP, "Up from line 0 of block 3"), 149, 2, 49},
        {40, 20, KeyOf(VK_NEXT, "PageDown from 40"), 59, 1, 9},
        {55, 20, KeyOf(VK_PRIOR, "PageUp from 55"), 36, 0, 36},
        {5, 20, KeyOf(VK_PRIOR, "PageUp from 5"), 0, 0, 0},
        {100, 60, KeyOf(VK_PRIOR, "PageUp from 100, 60 rows"), 50, 1, 0},
        {100, 60, KeyOf(VK_NEXT, "PageDown from 100, 60 rows"), 159, 3, 9},
        {0, 20, VBar(SB_PAGEDOWN, "SB_PAGEDOWN from the top"), 19, 0, 19},
        {120, 20, VBar(SB_PAGEUP, "SB_PAGEUP from 120"), 101, 2, 1},
        {49, 20, VBar(SB_LINEDOWN, "SB_LINEDOWN from 49"), 50, 1, 0},
        {50, 20, VBar(SB_LINEUP, "SB_LINEUP from 50"), 49, 0, 49},
        {100, 1, KeyOf(VK_NEXT, "PageDown, one row"), 100, 2, 0},
        {100, 1, KeyOf(VK_PRIOR, "PageUp, one row"), 100, 2, 0},
        {100, 0, KeyOf(VK_NEXT, "PageDown, no whole row"), 100, 2, 0},
        {100, 0, KeyOf(VK_PRIOR, "PageUp, no whole row"), 100, 2, 0},
        {100, 0, KeyOf(VK_DOWN, "Down, no whole row"), 101, 2, 1},
        {100, 0, KeyOf(VK_UP, "Up, no whole row"), 99, 1, 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.action.name << " (" << c.rows << " rows)");
        ASSERT_NO_FATAL_FAILURE(Show(NumberedLines(400, 12), c.rows));
        GoDown(c.from);
        ASSERT_TRUE(ShowsLine(c.from));
        ViewState* s = state();
        const bool entersBlock = c.block > s->block;
        // A block entered on the way must be recorded by the move itself, not left from a paint.
        if (entersBlock)
            s->blockStarts[c.block] = 0xFFFFFFFF;
        const bool invalidates = Invalidates(c.action);
        EXPECT_EQ(s->block, c.block);
        EXPECT_EQ(s->lineInBlock, c.lineInBlock);
        if (entersBlock) {
            EXPECT_EQ(s->blockStarts[c.block], starts_[c.block * LinesPerBlock]);
        }
        const bool up = c.action.code == (c.action.kind == Action::KeyDown ? VK_UP : SB_LINEUP);
        if (up) {
            // Up paints at once: nothing is left to paint and the thumb already shows the new top.
            EXPECT_FALSE(invalidates);
            EXPECT_EQ(s->thumb, static_cast<DWORD>(static_cast<ULONGLONG>(starts_[c.to]) * s->scrollMax /
                                                   s->fileSize));
        } else {
            EXPECT_TRUE(invalidates);
        }
        EXPECT_TRUE(ShowsLine(c.to));
    }
}

// A long walk of mixed moves over wrapped text of uneven lines, several buffers long; the top line
// after each is what a reader paging through the file expects.
TEST_F(Navigation, MixedMovesOverWrappedTextFollowTheLines)
{
    struct Case {
        bool wrap;
        int rows;
    };
    for (const Case& c : {Case{true, 7}, Case{false, 7}, Case{true, 1}, Case{true, 60}}) {
        SCOPED_TRACE(::testing::Message() << (c.wrap ? "wrap on, " : "wrap off, ") << c.rows << " rows");
        ASSERT_NO_FATAL_FAILURE(Show(RandomText(7, 40000, 150), c.rows, c.wrap, 250));
        ASSERT_GT(displayLines(), 500u);
        std::mt19937 random(11);
        const DWORD rows = static_cast<DWORD>(c.rows);
        const DWORD pageStep = rows > 0 ? rows - 1 : 0;
        DWORD line = 0;
        for (int move = 0; move < 400; ++move) {
            const unsigned pick = random() % 20;
            // Downward moves dominate, so the walk reaches deep into the file.
            WPARAM key;
            DWORD expected = line;
            const bool endOnPage = line + rows >= displayLines();
            if (pick < 8) {
                key = VK_NEXT;
                if (!endOnPage)
                    expected = line + pageStep;
            } else if (pick < 13) {
                key = VK_DOWN;
                if (!endOnPage)
                    expected = line + 1;
            } else if (pick < 16) {
                key = VK_PRIOR;
                // A page longer than the top line's place in its block stops at the block before.
                const DWORD block = line / LinesPerBlock, inBlock = line % LinesPerBlock;
                if (pageStep <= inBlock)
                    expected = line - pageStep;
                else if (block == 0)
                    expected = 0;
                else
                    expected = (block - 1) * LinesPerBlock +
                               (inBlock + LinesPerBlock > pageStep ? inBlock + LinesPerBlock - pageStep : 0);
            } else if (pick < 19) {
                key = VK_UP;
                expected = line > 0 ? line - 1 : 0;
            } else {
                key = VK_HOME;
                expected = 0;
            }
            viewer_->Key(key);
            viewer_->Paint();
            ASSERT_TRUE(ShowsLine(expected)) << "move " << move << ", key " << key << " from line " << line;
            line = expected;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Sideways

// Right and Left move one average character width a press and paint at once, word wrap on or off;
// they stop at -160 and 0 without asking for a repaint.
TEST_F(Navigation, RightAndLeftShiftOneStepAndStopAtTheEnds)
{
    std::string text = "\t";
    for (int i = 0; i < 40; ++i)
        text += "shifted words ";
    text += "\nsecond line\n";
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "wrap on" : "wrap off");
        ASSERT_NO_FATAL_FAILURE(Show(text, 5, wrap));
        ASSERT_GT(displayLines(), wrap ? 2u : 1u);
        HWND window = viewer_->window();
        ShowWindow(window, SW_SHOWNOACTIVATE);
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        const int start = FirstInkColumn(window);
        ASSERT_GT(start, 2 * avgCharWidth) << "the leading tab keeps the text clear of the left edge";
        for (int press = 1; press <= 2; ++press) {
            viewer_->Validate();
            viewer_->Key(VK_RIGHT);
            // Drawn straight into the window: nothing is left to paint, the text has moved.
            EXPECT_FALSE(viewer_->NeedsPaint());
            EXPECT_EQ(FirstInkColumn(window), start - press * avgCharWidth) << "press " << press;
        }
        viewer_->Key(VK_LEFT);
        EXPECT_EQ(FirstInkColumn(window), start - avgCharWidth);
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ShowWindow(window, SW_HIDE);

        const DWORD lines = displayLines();
        for (int shift = -2; shift > -MaxColumnShift; --shift) {
            // The bar's right arrow is the Right key sent on.
            if (shift % 2 == 0)
                viewer_->Key(VK_RIGHT);
            else
                viewer_->HScroll(SB_LINERIGHT);
            ASSERT_EQ(state()->columnShift, shift);
            ASSERT_EQ(GetScrollPos(window, SB_HORZ), -shift);
        }
        viewer_->Key(VK_RIGHT);
        ASSERT_EQ(state()->columnShift, -MaxColumnShift);
        for (const Action& action : {KeyOf(VK_RIGHT, "Right at -160"), HBar(SB_LINERIGHT, "SB_LINERIGHT at -160")}) {
            const Position before(state());
            EXPECT_FALSE(Invalidates(action)) << action.name;
            EXPECT_TRUE(Unchanged(before, state())) << action.name;
            EXPECT_EQ(GetScrollPos(window, SB_HORZ), MaxColumnShift) << action.name;
        }
        for (int shift = -MaxColumnShift + 1; shift <= 0; ++shift) {
            viewer_->Key(VK_LEFT);
            ASSERT_EQ(state()->columnShift, shift);
            ASSERT_EQ(GetScrollPos(window, SB_HORZ), -shift);
        }
        for (const Action& action : {KeyOf(VK_LEFT, "Left at 0"), HBar(SB_LINELEFT, "SB_LINELEFT at 0")}) {
            const Position before(state());
            EXPECT_FALSE(Invalidates(action)) << action.name;
            EXPECT_TRUE(Unchanged(before, state())) << action.name;
        }
        // The shift moves the text only: the same lines, from the same top.
        Recount();
        EXPECT_EQ(displayLines(), lines);
        EXPECT_TRUE(ShowsLine(0));
    }
}

// The page areas move 24 widths, clamped; the thumb sets the shift and always repaints; whatever
// the code, the bar's position is set to the shift afterwards.
TEST_F(Navigation, HorizontalBarPagesAndThumbSetTheShift)
{
    struct Case {
        int from;
        Action action;
        int to;
        bool repaints;
    };
    const Case cases[] = {
        {0, HBar(SB_PAGERIGHT, "SB_PAGERIGHT from 0"), -24, true},
        {-136, HBar(SB_PAGERIGHT, "SB_PAGERIGHT from -136"), -160, true},
        {-150, HBar(SB_PAGERIGHT, "SB_PAGERIGHT from -150"), -160, true},
        {-160, HBar(SB_PAGERIGHT, "SB_PAGERIGHT at -160"), -160, false},
        {-10, HBar(SB_PAGELEFT, "SB_PAGELEFT from -10"), 0, true},
        {-24, HBar(SB_PAGELEFT, "SB_PAGELEFT from -24"), 0, true},
        {-100, HBar(SB_PAGELEFT, "SB_PAGELEFT from -100"), -76, true},
        {-160, HBar(SB_PAGELEFT, "SB_PAGELEFT from -160"), -136, true},
        {0, HBar(SB_PAGELEFT, "SB_PAGELEFT at 0"), 0, false},
        {0, HBar(SB_THUMBPOSITION, "thumb at 100 from 0", 100), -100, true},
        {-100, HBar(SB_THUMBPOSITION, "thumb at 100 from -100", 100), -100, true},
        {-100, HBar(SB_THUMBPOSITION, "thumb at 0 from -100", 0), 0, true},
        {-30, HBar(SB_THUMBPOSITION, "thumb at 160", 160), -160, true},
        {-7, HBar(SB_THUMBTRACK, "dragging the thumb", 50), -7, false},
        {-7, HBar(SB_ENDSCROLL, "SB_ENDSCROLL"), -7, false},
        {-7, HBar(SB_LEFT, "SB_LEFT"), -7, false},
    };
    ASSERT_NO_FATAL_FAILURE(Show(NumberedLines(100, 12), 5));
    HWND window = viewer_->window();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action.name);
        viewer_->HScroll(SB_THUMBPOSITION, static_cast<WORD>(-c.from));
        viewer_->Paint();
        ASSERT_EQ(state()->columnShift, c.from);
        // A position the bar does not show, to see it set again even when nothing changes.
        SetScrollPos(window, SB_HORZ, 77, FALSE);
        EXPECT_EQ(Invalidates(c.action), c.repaints);
        EXPECT_EQ(state()->columnShift, c.to);
        EXPECT_EQ(GetScrollPos(window, SB_HORZ), -c.to);
        EXPECT_EQ(TopLine(state()), 0u);
    }
}

// ---------------------------------------------------------------------------------------------
// The vertical bar and thumb jumps

TEST_F(Navigation, VerticalRangeFollowsTheFileSize)
{
    struct Case {
        DWORD size;
        int scrollMax;
    };
    const Case cases[] = {{0, 100},     {500, 100},    {501, 600},    {3000, 600},
                          {3001, 2000}, {10000, 2000}, {10001, 4000}, {200000, 4000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string text = NumberedLines(static_cast<int>(c.size / 20), 20);
        text.resize(c.size, 'x');
        ASSERT_NO_FATAL_FAILURE(Show(text, 5));
        EXPECT_EQ(state()->fileSize, c.size);
        EXPECT_EQ(state()->scrollMax, c.scrollMax);
        int low = -1, high = -1;
        GetScrollRange(viewer_->window(), SB_VERT, &low, &high);
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, c.scrollMax);
        EXPECT_EQ(GetScrollPos(viewer_->window(), SB_VERT), 0);
    }
}

// Dragging does nothing until the release; a release where the thumb stands does nothing either.
TEST_F(Navigation, DraggingAndReleasingInPlaceMoveNothing)
{
    ASSERT_NO_FATAL_FAILURE(Show(NumberedLines(2000, 12), 10));
    for (int i = 0; i < 5; ++i) {
        viewer_->Key(VK_NEXT);
        viewer_->Paint();
    }
    ASSERT_TRUE(ShowsLine(45));
    const WORD thumb = static_cast<WORD>(state()->thumb);
    ASSERT_GT(thumb, 0);
    ASSERT_EQ(GetScrollPos(viewer_->window(), SB_VERT), thumb);
    const Action actions[] = {
        VBar(SB_THUMBTRACK, "dragging to 0", 0),           VBar(SB_THUMBTRACK, "dragging to 1", 1),
        VBar(SB_THUMBTRACK, "dragging to 2000", 2000),     VBar(SB_THUMBTRACK, "dragging to 4000", 4000),
        VBar(SB_TOP, "SB_TOP"),                            VBar(SB_BOTTOM, "SB_BOTTOM"),
        VBar(SB_ENDSCROLL, "SB_ENDSCROLL"),                VBar(SB_THUMBPOSITION, "released in place", thumb),
    };
    for (const Action& action : actions) {
        SCOPED_TRACE(action.name);
        const Position before(state());
        EXPECT_FALSE(Invalidates(action));
        EXPECT_TRUE(Unchanged(before, state()));
    }
}

// Releases on small files: the target is the position's share of the file, rounded down; 0 reloads.
TEST_F(Navigation, ReleasesOnSmallFilesGoToTheLineBeforeTheTarget)
{
    std::string sevens = NumberedLines(57, 7) + "x";  // 400 bytes, the last line without a line feed
    struct Case {
        const char* what;
        std::string text;
        WORD position;
        DWORD top;
        bool reloads;
    };
    const Case cases[] = {
        {"50 bytes, at 1: target 0", NumberedLines(5, 10), 1, 0, true},
        {"50 bytes, at 2: target 1", NumberedLines(5, 10), 2, 0, false},
        {"50 bytes, at 20: target 10, the start of line 1", NumberedLines(5, 10), 20, 0, false},
        {"50 bytes, at 22: target 11", NumberedLines(5, 10), 22, 1, false},
        {"50 bytes, at 100: the end", NumberedLines(5, 10), 100, 4, false},
        {"400 bytes, at 50: target 200, the start of line 20", NumberedLines(40, 10), 50, 19, false},
        {"400 bytes, at 50: target 200, inside line 28", sevens, 50, 28, false},
        {"400 bytes, at 100: inside the last line, which has no line feed", sevens, 100, 56, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Show(c.text, 3));
        ASSERT_EQ(state()->scrollMax, 100);
        viewer_->Key(VK_RIGHT);
        EXPECT_TRUE(Invalidates(VBar(SB_THUMBPOSITION, "release", c.position)));
        // Only a reload brings the shift back to 0.
        EXPECT_EQ(state()->columnShift, c.reloads ? 0 : -1);
        viewer_->Paint();
        EXPECT_TRUE(ShowsLine(c.top));
    }
}

// Where a jump to this target leaves the top line: the last display line that begins before it.
DWORD LineBefore(const std::vector<DWORD>& starts, DWORD target)
{
    // starts ends with the file's size, which is no line's start.
    const auto first = starts.begin(), last = starts.end() - 1;
    const auto at = std::lower_bound(first, last, target);
    return at == first ? 0 : static_cast<DWORD>(at - first - 1);
}

// A release at 3000 of 4000 on files of 1.6 MB, where size times position passes 32 bits: the walk
// from the top records every block start; jumps back land inside line 49 of a block and on a block
// start; a jump forward from a later block and End follow.
TEST_F(Navigation, ThumbJumpsOnAFileWhoseScaledOffsetPassesThirtyTwoBits)
{
    constexpr DWORD Size = 1600000;
    static_assert(static_cast<ULONGLONG>(Size) * 3000 > 0xFFFFFFFFull, "the product must pass 32 bits");
    {
        SCOPED_TRACE("uneven lines");
        ASSERT_NO_FATAL_FAILURE(Show(RandomText(5, Size, 60), 10));
        ASSERT_EQ(state()->scrollMax, 4000);
        const DWORD target = Size / 4 * 3;
        viewer_->Validate();
        Jump(3000);
        const DWORD top = LineBefore(starts_, target);
        ASSERT_TRUE(ShowsLine(top));
        EXPECT_EQ(state()->thumb, static_cast<DWORD>(static_cast<ULONGLONG>(starts_[top]) * 4000 / Size));
        EXPECT_EQ(GetScrollPos(viewer_->window(), SB_VERT), static_cast<int>(state()->thumb));

        // Back to a target strictly inside line 49 of an earlier block.
        WORD position = 0;
        DWORD line = 0;
        for (WORD p = 1; p < 3000 && position == 0; ++p) {
            const DWORD t = static_cast<DWORD>(static_cast<ULONGLONG>(p) * Size / 4000);
            const DWORD l = LineBefore(starts_, t);
            if (l % LinesPerBlock == LinesPerBlock - 1 && starts_[l + 1] != t) {
                position = p;
                line = l;
            }
        }
        ASSERT_NE(position, 0) << "no position falls inside a line 49";
        SCOPED_TRACE(::testing::Message() << "released at " << position << ", line " << line);
        const Position before(state());
        EXPECT_TRUE(Invalidates(VBar(SB_THUMBPOSITION, "back into line 49", position)));
        EXPECT_EQ(state()->lineInBlock, LinesPerBlock - 1);
        EXPECT_TRUE(std::equal(before.table.begin(), before.table.end(), state()->blockStarts))
            << "a jump back changed the block table";
        viewer_->Paint();
        EXPECT_TRUE(ShowsLine(line));
    }
    {
        SCOPED_TRACE("lines of 25 bytes: every target a line start");
        ASSERT_NO_FATAL_FAILURE(Show(NumberedLines(Size / 25, 25), 10));
        Jump(3000);
        ASSERT_TRUE(ShowsLine(47999));
        EXPECT_EQ(state()->block, 959u);
        // 25 of 4000 is offset 10,000: the recorded start of block 8.
        ASSERT_EQ(state()->blockStarts[8], 10000u);
        const Position before(state());
        EXPECT_TRUE(Invalidates(VBar(SB_THUMBPOSITION, "back onto the start of block 8", 25)));
        EXPECT_EQ(state()->block, 7u);
        EXPECT_EQ(state()->lineInBlock, 49u);
        EXPECT_TRUE(std::equal(before.table.begin(), before.table.end(), state()->blockStarts));
        viewer_->Paint();
        EXPECT_TRUE(ShowsLine(399));
        // From inside block 8, the same target is the start of the top line's own block.
        Jump(27);
        ASSERT_TRUE(ShowsLine(431));
        ASSERT_EQ(state()->thumb, 26u);
        Jump(25);
        EXPECT_TRUE(ShowsLine(400));
        // Forward again from block 7, whose page the paint walked past.
        Jump(3500);
        EXPECT_TRUE(ShowsLine(55999));
        viewer_->Key(VK_END);
        PumpMessages();
        viewer_->Paint();
        EXPECT_TRUE(ShowsLine(lastLine()));
    }
}

// End posts a release at the bottom of the bar; it shows the last line, or the one before it when
// the last has no line feed; a file of one line without one stays on it wherever the thumb goes.
TEST_F(Navigation, EndAndReleasesNearTheEndOfTheFile)
{
    struct Case {
        const char* what;
        std::string text;
        bool wrap;
        int rows;
        std::vector<WORD> positions;  // releases after End, each from the top
        int fromEnd;                  // the top line after End, counted back from the last line
    };
    const std::string oneLine(300, 'w');
    const Case cases[] = {
        {"every line ends with a line feed", NumberedLines(300, 12), false, 10, {}, 0},
        {"the last line has no line feed", Unterminated(NumberedLines(300, 12)), false, 10, {}, 1},
        {"wrapped, ending with a line feed", RandomText(3, 30000, 200) + "\n", true, 10, {}, 0},
        {"one line without a line feed", oneLine, false, 3, {1, 2, 50, 99, 100}, 0},
        {"one line ending with a line feed", oneLine + "\n", false, 3, {1, 50, 100}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Show(c.text, c.rows, c.wrap, 300));
        const int scrollMax = state()->scrollMax;
        const Position before(state());
        viewer_->Key(VK_END);
        // Posted, not done: the move comes when the message loop delivers it.
        EXPECT_TRUE(Unchanged(before, state()));
        MSG posted{};
        ASSERT_TRUE(PeekMessageA(&posted, viewer_->window(), WM_VSCROLL, WM_VSCROLL, PM_NOREMOVE));
        EXPECT_EQ(posted.wParam, MAKEWPARAM(SB_THUMBPOSITION, scrollMax));
        EXPECT_EQ(posted.lParam, 0);
        PumpMessages();
        viewer_->Paint();
        const DWORD top = c.text == oneLine ? 0 : lastLine() - c.fromEnd;
        EXPECT_TRUE(ShowsLine(top));
        // End again from there changes nothing.
        viewer_->Key(VK_END);
        PumpMessages();
        viewer_->Paint();
        EXPECT_TRUE(ShowsLine(top));
        for (WORD position : c.positions) {
            SCOPED_TRACE(position);
            viewer_->Key(VK_HOME);
            viewer_->Paint();
            Jump(position);
            EXPECT_TRUE(ShowsLine(0));
        }
    }
}

// Home after any movement: line 0, no shift, both bars at 0, the table begun again.
TEST_F(Navigation, HomeAfterAnyMovementShowsTheFirstLine)
{
    struct Case {
        const char* what;
        std::vector<Action> actions;
    };
    const Action pageDown = KeyOf(VK_NEXT, "PageDown"), down = KeyOf(VK_DOWN, "Down"), right = KeyOf(VK_RIGHT, "Right");
    const Case cases[] = {
        {"three pages down", {pageDown, pageDown, pageDown}},
        {"a page and a line down, shifted", {pageDown, down, right, right}},
        {"End", {KeyOf(VK_END, "End")}},
        {"a thumb jump", {VBar(SB_THUMBPOSITION, "jump", 2000)}},
        {"a page right", {HBar(SB_PAGERIGHT, "page right")}},
        {"the horizontal thumb", {HBar(SB_THUMBPOSITION, "thumb", 100)}},
        {"down and up again", {pageDown, KeyOf(VK_PRIOR, "PageUp"), down, KeyOf(VK_UP, "Up")}},
        {"Home itself", {KeyOf(VK_HOME, "Home")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Show(NumberedLines(3000, 12), 20));
        for (const Action& action : c.actions) {
            Send(viewer_->window(), action);
            PumpMessages();
            viewer_->Paint();
        }
        EXPECT_TRUE(Invalidates(KeyOf(VK_HOME, "Home")));
        ViewState* s = state();
        EXPECT_EQ(s->columnShift, 0);
        EXPECT_EQ(s->bufferStart + s->cursor, 0u);
        EXPECT_EQ(s->blockLength, LinesPerBlock);
        viewer_->Paint();
        EXPECT_EQ(GetScrollPos(viewer_->window(), SB_VERT), 0);
        EXPECT_EQ(GetScrollPos(viewer_->window(), SB_HORZ), 0);
        EXPECT_TRUE(ShowsLine(0));
    }
}

// Before a file is loaded and painted the position means nothing, so no key or scroll moves it:
// a viewer never given a file, one loaded but not yet painted, and one whose file was missing.
TEST_F(Navigation, NothingMovesBeforeTheFirstLoadAndPaint)
{
    std::vector<Action> actions;
    for (int key : {VK_PRIOR, VK_NEXT, VK_END, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, int{'A'}})
        actions.push_back(KeyOf(static_cast<WORD>(key), "key"));
    for (WORD code = SB_LINEUP; code <= SB_ENDSCROLL; ++code) {
        actions.push_back(VBar(code, "vertical bar", 50));
        actions.push_back(HBar(code, "horizontal bar", 50));
    }
    const std::string text = NumberedLines(3000, 12);
    enum Stage { NeverGiven, LoadedNotPainted, LoadFailed };
    for (Stage stage : {NeverGiven, LoadedNotPainted, LoadFailed}) {
        SCOPED_TRACE(stage == NeverGiven ? "never given a file"
                                         : stage == LoadedNotPainted ? "loaded, never painted" : "file missing");
        MessageBoxCatcher boxes;
        path_ = dir_.File(stage == LoadFailed ? "missing.txt" : "view.txt");
        WriteBytes(dir_.File("view.txt"), text);
        // A window that has had no paint at all, or the harness's, painted while it is sized.
        HWND window = nullptr;
        if (stage == LoadedNotPainted) {
            window = CreateWindowExA(0, FileViewerClass, "unpainted", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL,
                                     0, 0, 300, 300, nullptr, nullptr, moduleInstance, nullptr);
        } else {
            viewer_ = std::make_unique<Viewer>(300, HeightFor(10));
            window = viewer_->window();
        }
        ASSERT_NE(window, nullptr);
        ViewState* s = StateOf(window);
        if (stage != NeverGiven) {
            lstrcpyA(s->path, path_.c_str());
            EXPECT_EQ(LoadFromTop(s) != 0, stage == LoadedNotPainted);
            if (stage == LoadFailed)
                viewer_->Paint();
        }
        ShowWindow(window, SW_HIDE);
        EXPECT_EQ(boxes.boxes().size(), stage == LoadFailed ? 1u : 0u);
        for (const Action& action : actions) {
            SCOPED_TRACE(::testing::Message() << action.name << " " << action.code);
            const Position before(s);
            EXPECT_FALSE(Invalidates(window, action));
            EXPECT_TRUE(Unchanged(before, s));
            MSG posted;
            EXPECT_FALSE(PeekMessageA(&posted, window, WM_VSCROLL, WM_VSCROLL, PM_REMOVE));
        }
        // Home loads a file that was given, also after a failed load; with none it does nothing.
        boxes.Clear();
        Send(window, KeyOf(VK_HOME, "Home"));
        EXPECT_EQ(boxes.boxes().size(), stage == LoadFailed ? 1u : 0u);
        EXPECT_EQ(s->loaded != 0, stage == LoadedNotPainted);
        if (stage == LoadFailed) {
            WriteBytes(path_, text);
            Send(window, KeyOf(VK_HOME, "Home"));
            EXPECT_NE(s->loaded, 0);
        }
        if (stage == LoadedNotPainted)
            DestroyWindow(window);
    }
}

// Lines longer than a buffer's share of a block: painting a page from line 49 slides the buffer past
// the block's start, so every move must first slide back to it.
TEST_F(Navigation, MovesFromABlockWhoseStartThePaintSlidPast)
{
    struct Case {
        Action action;
        DWORD line;
    };
    const Case cases[] = {
        {VBar(SB_THUMBPOSITION, "a jump forward", 400), 199}, {KeyOf(VK_DOWN, "Down"), 100},
        {KeyOf(VK_NEXT, "PageDown"), 108},                    {KeyOf(VK_UP, "Up"), 98},
        {KeyOf(VK_PRIOR, "PageUp"), 90},                      {VBar(SB_THUMBPOSITION, "a jump back within the block", 150), 74},
        {VBar(SB_THUMBPOSITION, "a jump back to block 0", 40), 19},
    };
    ASSERT_NO_FATAL_FAILURE(Show(NumberedLines(2000, 250), 10));  // 500,000 bytes
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action.name);
        viewer_->Key(VK_HOME);
        viewer_->Paint();
        Jump(200);  // offset 25,000: the start of line 100
        ASSERT_TRUE(ShowsLine(99));
        ASSERT_GT(state()->bufferStart, state()->blockStarts[state()->block]);
        Send(viewer_->window(), c.action);
        viewer_->Paint();
        EXPECT_TRUE(ShowsLine(c.line));
    }
}

// ---------------------------------------------------------------------------------------------
// Past the end of the block table, and files that go away

// A million one-byte lines, past the 614,400 the table holds at 50 lines a block: the table thins
// to blocks of 100, and every move still lands where a count from the file's top says.
TEST_F(Navigation, EveryLineStaysReachablePastTheBlockTable)
{
    constexpr DWORD Lines = 1000000;
    ASSERT_NO_FATAL_FAILURE(Show(std::string(Lines, '\n'), 20));
    ASSERT_EQ(displayLines(), Lines);
    ASSERT_EQ(state()->scrollMax, 4000);
    const Action end = KeyOf(VK_END, "End"), home = KeyOf(VK_HOME, "Home"), up = KeyOf(VK_UP, "Up"),
                 down = KeyOf(VK_DOWN, "Down"), pageUp = KeyOf(VK_PRIOR, "PageUp"),
                 pageDown = KeyOf(VK_NEXT, "PageDown");
    struct Step {
        Action action;
        int times;
        DWORD line;  // one byte a line: also the top line's offset
        DWORD blockLength;
    };
    const Step steps[] = {
        {end, 1, 999999, 100},
        {up, 99, 999900, 100},
        {up, 1, 999899, 100},  // into the thinned block before
        {pageUp, 6, 999785, 100},
        {VBar(SB_THUMBPOSITION, "back to 3000", 3000), 1, 749999, 100},
        {VBar(SB_THUMBPOSITION, "back to 1000", 1000), 1, 249999, 100},
        {VBar(SB_THUMBPOSITION, "forward to 3999", 3999), 1, 999749, 100},
        {pageDown, 3, 999806, 100},
        {down, 3, 999809, 100},
        {home, 1, 0, LinesPerBlock},
        // 2457 of 4000 is line 614,250, a few pages before the table's end.
        {VBar(SB_THUMBPOSITION, "to 2457", 2457), 1, 614249, LinesPerBlock},
        {pageDown, 7, 614382, LinesPerBlock},
        {down, 17, 614399, LinesPerBlock},  // line 49 of the table's last block
        {down, 1, 614400, 100},             // Down thins the table
        {up, 1, 614399, 100},
        {pageUp, 1, 614380, 100},
        {home, 1, 0, LinesPerBlock},
        {VBar(SB_THUMBPOSITION, "to 2457", 2457), 1, 614249, LinesPerBlock},
        {pageDown, 8, 614401, 100},  // PageDown thins it
        {VBar(SB_THUMBPOSITION, "back to 2", 2), 1, 499, 100},
        {home, 1, 0, LinesPerBlock},
        {VBar(SB_THUMBPOSITION, "from the top to 3000", 3000), 1, 749999, 100},  // the jump thins it
        {end, 1, 999999, 100},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << step.action.name << " x" << step.times << " to line " << step.line);
        for (int i = 0; i < step.times; ++i) {
            Send(viewer_->window(), step.action);
            PumpMessages();
            viewer_->Paint();
        }
        ASSERT_EQ(state()->blockLength, step.blockLength);
        ASSERT_TRUE(ShowsLine(step.line));
        EXPECT_EQ(GetScrollPos(viewer_->window(), SB_VERT),
                  static_cast<int>(static_cast<ULONGLONG>(step.line) * 4000 / Lines));
    }
}

// A file deleted while it is shown: a move that must read says so once, leaves the top line where
// it was, and never loops; once the file is back, the record still agrees with the file.
TEST_F(Navigation, MovesThatCannotReadStopAndSaySoOnce)
{
    const std::string text = NumberedLines(9000, 12);  // 108,000 bytes, scrollMax 4000
    ASSERT_NO_FATAL_FAILURE(Show(text, 10));
    MessageBoxCatcher boxes;
    Jump(3000);  // offset 81,000: the start of line 6750
    ASSERT_TRUE(ShowsLine(6749));
    ASSERT_GT(state()->bufferStart, 0u);
    ASSERT_TRUE(DeleteFileA(path_.c_str()));

    // Page Up within the buffer needs no read; the first that needs one fails and stays.
    DWORD line = 6749;
    int failures = 0;
    for (int press = 0; press < 80 && failures < 3; ++press) {
        SCOPED_TRACE(::testing::Message() << "PageUp " << press << " from line " << line);
        boxes.Clear();
        viewer_->Key(VK_PRIOR);
        viewer_->Paint();
        ASSERT_LE(boxes.boxes().size(), 1u);
        if (boxes.boxes().empty()) {
            line -= 9;
        } else {
            ++failures;
            EXPECT_EQ(boxes.boxes()[0].text, "Unable to open " + path_ + ".");
        }
        ASSERT_EQ(TopLine(state()), line);
    }
    EXPECT_EQ(failures, 3) << "Page Up never needed the file";
    EXPECT_LT(line, 6749u);

    // End and a jump forward walk until the buffer's end and stop there.
    for (const Action& action : {KeyOf(VK_END, "End"), VBar(SB_THUMBPOSITION, "forward to 3500", 3500)}) {
        SCOPED_TRACE(action.name);
        boxes.Clear();
        Send(viewer_->window(), action);
        PumpMessages();
        viewer_->Paint();
        EXPECT_EQ(boxes.boxes().size(), 1u);
        EXPECT_LT(state()->bufferStart + BufferSize, static_cast<DWORD>(text.size()));
    }

    // With the file back, the position it stopped at is a true one, and moves go on from it.
    WriteBytes(path_, text);
    boxes.Clear();
    // The failed read ends with the action that met it; the check below walks outside any action.
    viewer_->Key('A');
    EXPECT_TRUE(ShowsLine(TopLine(state())));
    Jump(3500);
    EXPECT_TRUE(ShowsLine(LineBefore(starts_, 94500)));
    viewer_->Key(VK_PRIOR);
    viewer_->Paint();
    EXPECT_TRUE(ShowsLine(LineBefore(starts_, 94500) - 9));
    EXPECT_TRUE(boxes.boxes().empty());

    // Home with the file gone: said once, nothing shown, nothing moves until it loads again.
    ASSERT_TRUE(DeleteFileA(path_.c_str()));
    viewer_->Key(VK_HOME);
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(state()->loaded, 0);
    viewer_->Paint();
    const Position before(state());
    EXPECT_FALSE(Invalidates(KeyOf(VK_NEXT, "PageDown")));
    EXPECT_TRUE(Unchanged(before, state()));
    WriteBytes(path_, text);
    viewer_->Key(VK_HOME);
    viewer_->Paint();
    EXPECT_TRUE(ShowsLine(0));
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

}  // namespace
