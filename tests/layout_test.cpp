// Where display lines end (the painting and the skipping walk, the pen, word breaks) and how a page
// is painted: bands, text position, the thumb, the block start a paint records, fonts given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "filewindow/filewindow.h"
#include "harness.h"
#include "layout/layout.h"

using namespace testing_support;

namespace {

const COLORREF White = RGB(255, 255, 255);
const COLORREF Red = RGB(255, 0, 0);

// A viewer window on a temp file holding the text, back at the file's top and not waiting to paint.
class TextView {
public:
    explicit TextView(const std::string& text, int width = 400, int height = 200) : viewer_(width, height)
    {
        WriteBytes(dir_.File("t.txt"), text);
        loaded_ = viewer_.Load(dir_.File("t.txt")) != 0;
        Rewind();
    }
    bool loaded() const { return loaded_; }
    ViewState* state() const { return viewer_.state(); }
    Viewer& viewer() { return viewer_; }
    // Back to the top as a load leaves it; the word-wrap flag and the width are kept.
    void Rewind()
    {
        const int wrap = state()->wordWrap;
        const int width = state()->clientWidth;
        LoadFromTop(state());
        viewer_.Validate();
        state()->wordWrap = wrap;
        state()->clientWidth = width;
    }

private:
    TempDir dir_;
    Viewer viewer_;
    bool loaded_ = false;
};

DWORD Position(const ViewState* s)
{
    return s->bufferStart + s->cursor;
}

// The start of every display line from the cursor to the end of the file, by the skipping walk.
// Stops when a line consumes nothing, so a walk that would never end shows as a repeated start.
std::vector<DWORD> SkipStarts(ViewState* s)
{
    ViewFontDC view(s->window);
    std::vector<DWORD> starts;
    while (Position(s) < s->fileSize) {
        const DWORD before = Position(s);
        starts.push_back(before);
        const int result = SkipLine(s, view.dc());
        if (result == 0 || Position(s) == before)
            break;
    }
    return starts;
}

// The same by the painting walk; rows up to canvas->height() are painted into the canvas.
std::vector<DWORD> LayOutStarts(ViewState* s, Canvas* canvas)
{
    ViewFontDC view(canvas->dc());
    SetBkMode(canvas->dc(), TRANSPARENT);
    std::vector<DWORD> starts;
    while (Position(s) < s->fileSize) {
        const DWORD before = Position(s);
        const int row = static_cast<int>(starts.size());
        starts.push_back(before);
        LayOutLine(s, view.dc(), row, (row + 1) * lineHeight <= canvas->height());
        if (Position(s) == before)
            break;
    }
    return starts;
}

// What a page of these rows must look like: a white band per row, as wide as the window, and each
// row's text drawn from the shift plus the 3-pixel margin.
void DrawExpectedRows(Canvas* canvas, int clientWidth, const std::vector<std::string>& rows, int shift = 0)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        const int top = static_cast<int>(i) * lineHeight;
        const RECT band = {0, top, clientWidth, top + lineHeight};
        FillRect(canvas->dc(), &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        DrawRowText(canvas->dc(), shift * avgCharWidth + 3, top, rows[i], shift * avgCharWidth);
    }
}

std::string Letters(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}

// The window width of a case, from the font's character width and its average width.
using WidthRule = std::function<int(int charWidth, int average)>;

struct WalkCase {
    const char* name;
    std::string text;
    bool wordWrap;
    WidthRule width;
    std::vector<DWORD> starts;      // where each display line begins
    std::vector<std::string> rows;  // what each of them shows
    bool byReference = true;        // whether the harness's independent walk must agree too
};

// Both walks must end the lines where the case says, agree with the independent walk of the
// harness, and the painting walk must show exactly the rows' text.
void CheckWalk(const WalkCase& c, int charWidth)
{
    SCOPED_TRACE(c.name);
    TextView view(c.text);
    ASSERT_TRUE(view.loaded());
    ViewState* s = view.state();
    s->wordWrap = c.wordWrap ? 1 : 0;
    s->clientWidth = c.width(charWidth, avgCharWidth);

    EXPECT_EQ(SkipStarts(s), c.starts) << "SkipLine";
    if (c.byReference) {
        ViewFontDC font(Screen);
        EXPECT_EQ(ReferenceLineStarts(c.text, c.wordWrap, s->clientWidth, font.dc()), c.starts) << "reference";
    }

    view.Rewind();
    // Room right of the window for what runs past its edge, and one row more than expected.
    const int canvasWidth = s->clientWidth + 4 * charWidth + 8;
    const int canvasHeight = static_cast<int>(c.rows.size() + 1) * lineHeight;
    Canvas painted(canvasWidth, canvasHeight, Red);
    EXPECT_EQ(LayOutStarts(s, &painted), c.starts) << "LayOutLine";
    Canvas expected(canvasWidth, canvasHeight, Red);
    DrawExpectedRows(&expected, s->clientWidth, c.rows);
    EXPECT_TRUE(SamePixels(painted, expected));
}

// Fixed-pitch cases: every letter, blank and hyphen is one width, which is also the average width
// the tab stops are counted in.
class FixedPitchWalks : public ::testing::Test {
protected:
    void SetUp() override
    {
        width_ = CharWidth('a');
        ASSERT_GT(width_, 0);
        for (BYTE c : std::string("bcdefghijklmnopqrstuvwxyzX -"))
            ASSERT_EQ(CharWidth(c), width_) << "character " << c << " is not of the common width";
        TextView probe("x");  // the metrics come with a load
        ASSERT_TRUE(probe.loaded());
    }
    ScopedViewFont font_{{"Courier", -13, FIXED_PITCH | FF_MODERN}};
    int width_ = 0;
};

TEST_F(FixedPitchWalks, WithoutWrapLinesEndOnlyAtLineFeeds)
{
    const std::string longLine = Letters(1500);
    const auto wide = [](int w, int) { return 1002 * w + 3; };
    const WalkCase cases[] = {
        {"1,500 characters show the first 1,000", longLine + "\nnext\n", false, wide, {0, 1501},
         {longLine.substr(0, 1000), "next"}},
        {"CR LF ends a line as LF does", "ab\r\ncd\r\nef", false, wide, {0, 4, 8}, {"ab", "cd", "ef"}},
        {"LF line ends", "ab\ncd\nef", false, wide, {0, 3, 6}, {"ab", "cd", "ef"}},
        {"CR alone ends nothing and is not shown", "ab\rcd\ref\nxy\r", false, wide, {0, 9}, {"abcdef", "xy"}},
        {"NUL shows as a blank", std::string("ab\0cd\n\0x", 8), false, wide, {0, 6}, {"ab cd", " x"}},
        {"a line longer than the window is not wrapped", "abcdefghij\nk", false,
         [](int w, int) { return 3 * w; }, {0, 11}, {"abcdefghij", "k"}},
        {"empty lines", "\n\n\nz", false, wide, {0, 1, 2, 3}, {"", "", "", "z"}},
    };
    for (const WalkCase& c : cases)
        CheckWalk(c, width_);
}

TEST_F(FixedPitchWalks, WithWrapLinesBreakAfterTheLastBreakCharacterThatFits)
{
    const auto chars = [](int n, int extra) { return [=](int w, int) { return n * w + extra; }; };
    const auto fitsNotMore = [](int n) { return [=](int w, int) { return (n + 1) * w - 1; }; };
    const WalkCase cases[] = {
        {"two words in a window of seven", "abcde fghij\n", true, fitsNotMore(7), {0, 6}, {"abcde ", "fghij"}},
        {"two words in exactly seven", "abcde fghij\n", true, chars(7, 0), {0, 6}, {"abcde ", "fghij"}},
        {"ten letters in a window of five: the sixth runs past the edge", "abcdefghij\n", true, fitsNotMore(5),
         {0, 5}, {"abcdef", "fghij"}},
        {"a blank and eight letters in a window of four", " abcdefgh\n", true, fitsNotMore(4), {0, 1, 5},
         {" ", "abcde", "efgh"}},
        {"a character ending exactly at the width stays", "abcdefg\n", true, chars(7, 0), {0}, {"abcdefg"}},
        {"one pixel less and it moves down", "abcdefg\n", true, chars(7, -1), {0, 6}, {"abcdefg", "g"}},
        {"a hyphen is a break and stays on its line", "abc-defgh", true, fitsNotMore(6), {0, 4},
         {"abc-", "defgh"}},
        {"the nearest break wins", "a b c defg", true, fitsNotMore(7), {0, 6}, {"a b c ", "defg"}},
        {"NUL is a break while wrapping", std::string("abc\0defg\n", 9), true, fitsNotMore(5), {0, 4},
         {"abc ", "defg"}},
        {"CR adds no width", "abcde\r\nfg", true, chars(5, 0), {0, 7}, {"abcde", "fg"}},
        {"CR inside a line adds no width either", "ab\rcde\nfg", true, chars(5, 0), {0, 7}, {"abcde", "fg"}},
        // The search for a break looks back one byte per character counted, and CR is not counted: a
        // break before a CR at the line's start is out of reach (the harness's walk does not model this).
        {"a CR keeps the line's first break out of reach", "-\rabcdefgh", true, fitsNotMore(5), {0, 6},
         {"-abcde", "efgh"}, false},
        {"a break after the CR is found", "a\r-bcdefgh", true, fitsNotMore(5), {0, 3, 8}, {"a-", "bcdefg", "gh"}},
        {"a character wider than the window makes a line of its own", "abc\n", true, chars(1, -1),
         {0, 1, 2, 3}, {"a", "b", "c", ""}},
        // Tabs: stops every 8 average widths from the line's start.
        {"a tab from 0 reaches the first stop", "\tab\n", true, [](int w, int a) { return 8 * a + 2 * w; }, {0},
         {"\tab"}},
        {"a tab from 0, one pixel too narrow", "\tab\n", true, [](int w, int a) { return 8 * a + 2 * w - 1; },
         {0, 1}, {"\t", "ab"}},
        {"a tab from a stop goes to the next one", "abcdefgh\tX\n", true,
         [](int w, int a) { return 16 * a + w; }, {0}, {"abcdefgh\tX"}},
        {"a tab from a stop, one pixel too narrow", "abcdefgh\tX\n", true,
         [](int w, int a) { return 16 * a + w - 1; }, {0, 9}, {"abcdefgh\t", "X"}},
        {"a tab at the last stop leaves the pen there", Letters(72) + "\tX\n", true,
         [](int w, int a) { return 72 * a + w; }, {0}, {Letters(72) + "\tX"}},
        {"a tab at the last stop, one pixel too narrow", Letters(72) + "\tX\n", true,
         [](int w, int a) { return 72 * a + w - 1; }, {0, 73}, {Letters(72) + "\t", "X"}},
        {"a tab past the last stop leaves the pen there", Letters(75) + "\tX\n", true,
         [](int, int a) { return 76 * a; }, {0}, {Letters(75) + "\tX"}},
        {"a tab from just before the last stop reaches it", Letters(71) + "\tX\n", true,
         [](int w, int a) { return 72 * a + w; }, {0}, {Letters(71) + "\tX"}},
    };
    ASSERT_EQ(avgCharWidth, width_) << "the tab cases need the average width to be the character width";
    for (const WalkCase& c : cases)
        CheckWalk(c, width_);
}

// Variable-pitch cases: characters of different widths tell which width the pen was given.
class VariablePitchWalks : public ::testing::Test {
protected:
    void SetUp() override
    {
        TextView probe("x");
        ASSERT_TRUE(probe.loaded());
        ASSERT_GT(avgCharWidth, 0);
    }
    ScopedViewFont font_{DefaultFont};
};

// The pen from 0, from a stop, between stops, at the last stop and past it.
TEST_F(VariablePitchWalks, TabMovesThePenToTheNextStopOnly)
{
    const int a = avgCharWidth;
    struct Case {
        int from;
        int to;
    };
    const Case cases[] = {{0, 8 * a},       {1, 8 * a},       {8 * a - 1, 8 * a}, {8 * a, 16 * a},
                          {9 * a, 16 * a},  {71 * a, 72 * a}, {72 * a - 1, 72 * a}, {72 * a, 72 * a},
                          {72 * a + 1, 72 * a + 1},           {200 * a, 200 * a}};
    ViewFontDC view(Screen);
    for (const Case& c : cases) {
        penX = c.from;
        EXPECT_EQ(AdvancePen(view.dc(), '\t', PenAdvance), c.to) << "from " << c.from;
        EXPECT_EQ(penX, c.to) << "from " << c.from;
    }
    penX = 123;
    EXPECT_EQ(AdvancePen(view.dc(), 'x', PenReset), 0);
    EXPECT_EQ(penX, 0);
}

// Bytes 0x80-0xFF are character codes of their own, not negative numbers or the average width.
TEST_F(VariablePitchWalks, HighBytesAreMeasuredByTheirOwnWidth)
{
    int differing = 0;
    BYTE widest = 0x80;
    INT widestWidth = 0;
    {
        ViewFontDC view(Screen);
        for (int code = 0x80; code <= 0xFF; ++code) {
            INT width = 0;
            ASSERT_TRUE(GetCharWidthA(view.dc(), code, code, &width));
            penX = 10;
            EXPECT_EQ(AdvancePen(view.dc(), static_cast<BYTE>(code), PenAdvance), 10 + width) << "code " << code;
            differing += width != avgCharWidth;
            if (width > widestWidth) {
                widestWidth = width;
                widest = static_cast<BYTE>(code);
            }
        }
    }
    ASSERT_GT(differing, 0) << "the font gives every high byte the average width; the test shows nothing";
    ASSERT_GT(widestWidth, avgCharWidth);

    // Ten of the widest fit exactly; the eleventh runs past the edge and begins the next line.
    const std::string ten(10, static_cast<char>(widest));
    const int w = widestWidth;
    CheckWalk({"a line of wide high bytes", ten + ten + "\n", true, [w](int, int) { return 10 * w; }, {0, 10},
               {ten + ten.substr(0, 1), ten}},
              w);
}

// Past the 1,000th character a line is not shown, and each further byte widens the pen by the
// width of the 1,000th: the painting walk wraps where that sum, not the bytes' own widths, passes.
TEST_F(VariablePitchWalks, PastTheThousandthCharacterThePenGrowsByItsWidth)
{
    const int wa = CharWidth('a');
    const int wW = CharWidth('W');
    const int wi = CharWidth('i');
    ASSERT_NE(wW, wi);
    const std::string shown = std::string(999, 'a') + "W";
    const std::string text = shown + std::string(200, 'i') + "\nend\n";
    struct Case {
        const char* name;
        int clientWidth;
        DWORD next;  // where the next display line begins
    };
    const int full = 999 * wa + 201 * wW;
    const Case cases[] = {{"all 1,200 fit", full, 1201}, {"one pixel less: the 1,200th passes", full - 1, 1199}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextView view(text);
        ASSERT_TRUE(view.loaded());
        ViewState* s = view.state();
        s->wordWrap = 1;
        s->clientWidth = c.clientWidth;
        Canvas painted(c.clientWidth + 20, lineHeight, Red);
        {
            ViewFontDC font(painted.dc());
            SetBkMode(painted.dc(), TRANSPARENT);
            LayOutLine(s, font.dc(), 0, 1);
        }
        EXPECT_EQ(Position(s), c.next);
        Canvas expected(c.clientWidth + 20, lineHeight, Red);
        DrawExpectedRows(&expected, c.clientWidth, {shown});
        EXPECT_TRUE(SamePixels(painted, expected));
    }
}

class SkippingWalk : public VariablePitchWalks {};

TEST_F(SkippingWalk, EndsAtLineFeedsWrapsAndTheEndOfTheFile)
{
    struct Case {
        const char* name;
        std::string text;
        DWORD from;
        DWORD lineInBlock;
        bool wrapThree;  // wrap on, in a window of three letters
        int result;
        DWORD end;
        bool entersNextBlock;
    };
    const Case cases[] = {
        {"at the end of the file", "abc\n", 4, 0, false, 0, 4, false},
        {"a last line without LF", "abc\nde", 4, 0, false, 0, 6, false},
        {"a line ended by LF", "abc\nde", 0, 0, false, 1, 4, false},
        {"CR LF", "abc\r\nde", 0, 0, false, 1, 5, false},
        {"a wrapped line", "aaaaaa\n", 0, 0, true, 1, 3, false},
        {"a wrapped last line", "aaaaaa", 3, 0, true, 0, 6, false},
        {"line 50 of the block records its start, even at the end of the file", "abc\n", 4, 50, false, 0, 4, true},
        {"line 50 of the block records its start", "abc\nde\n", 4, 50, false, 1, 7, true},
        {"line 49 is still in the block", "abc\nde\n", 4, 49, false, 1, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextView view(c.text);
        ASSERT_TRUE(view.loaded());
        ViewState* s = view.state();
        s->wordWrap = c.wrapThree ? 1 : 0;
        s->clientWidth = 3 * CharWidth('a');
        s->cursor = c.from;
        s->lineInBlock = c.lineInBlock;
        s->blockStarts[1] = 0xEEEEEEEE;
        int result;
        {
            ViewFontDC font(s->window);
            result = SkipLine(s, font.dc());
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Position(s), c.end);
        EXPECT_EQ(s->block, c.entersNextBlock ? 1u : 0u);
        EXPECT_EQ(s->lineInBlock, c.entersNextBlock ? 0u : c.lineInBlock);
        EXPECT_EQ(s->blockStarts[1], c.entersNextBlock ? c.from : 0xEEEEEEEE);
        EXPECT_EQ(s->blockStarts[0], 0u);
    }
}

// Entering a block past the table's last keeps every second start and doubles the block length.
TEST_F(SkippingWalk, PastTheTablesLastBlockTheTableThins)
{
    TextView view("abc\nde\n");
    ASSERT_TRUE(view.loaded());
    ViewState* s = view.state();
    for (DWORD k = 0; k < BlockCapacity; ++k)
        s->blockStarts[k] = k;  // only their order matters here
    s->block = BlockCapacity - 1;
    s->lineInBlock = LinesPerBlock;
    s->cursor = 4;
    {
        ViewFontDC font(s->window);
        EXPECT_EQ(SkipLine(s, font.dc()), 1);
    }
    EXPECT_EQ(Position(s), 7u);
    EXPECT_EQ(s->blockLength, 2 * LinesPerBlock);
    EXPECT_EQ(s->block, BlockCapacity / 2);  // line 614,400 in blocks of 100
    EXPECT_EQ(s->lineInBlock, 0u);
    EXPECT_EQ(s->blockStarts[BlockCapacity / 2], 4u);
    for (DWORD k = 0; k < BlockCapacity / 2; ++k)
        ASSERT_EQ(s->blockStarts[k], 2 * k) << "entry " << k;
}

// A walk that starts at the buffer's end slides once and then reads the byte that was there.
TEST_F(SkippingWalk, WalksFromTheBufferEndSlideFirst)
{
    std::string text;
    while (text.size() < BufferSize)
        text += "abcdefg\n";
    ASSERT_EQ(text.size(), BufferSize);
    text += "XYZ\n";
    while (text.size() < 20000)
        text += "0123456\n";
    for (bool layOut : {false, true}) {
        SCOPED_TRACE(layOut ? "LayOutLine" : "SkipLine");
        TextView view(text);
        ASSERT_TRUE(view.loaded());
        ViewState* s = view.state();
        s->clientWidth = 300;
        s->cursor = BufferSize;
        Canvas painted(300, lineHeight, Red);
        {
            ViewFontDC font(painted.dc());
            SetBkMode(painted.dc(), TRANSPARENT);
            if (layOut)
                LayOutLine(s, font.dc(), 0, 1);
            else
                EXPECT_EQ(SkipLine(s, font.dc()), 1);
        }
        EXPECT_EQ(s->bufferStart, HalfSize);
        EXPECT_EQ(s->cursor, HalfSize + 4);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->buffer + HalfSize), 4), "XYZ\n");
        if (layOut) {
            Canvas expected(300, lineHeight, Red);
            DrawExpectedRows(&expected, 300, {"XYZ"});
            EXPECT_TRUE(SamePixels(painted, expected));
        }
    }
}

::testing::AssertionResult SameStarts(const std::vector<DWORD>& got, const std::vector<DWORD>& want)
{
    for (size_t i = 0; i < got.size() && i < want.size(); ++i)
        if (got[i] != want[i])
            return ::testing::AssertionFailure()
                   << "display line " << i << " starts at " << got[i] << ", not " << want[i];
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " display lines, not " << want.size();
    return ::testing::AssertionSuccess();
}

// Each walk uses what the other records, so for text without NUL and with lines of at most 1,000
// characters they must end every display line at the same byte, in any width, font and wrap.
TEST(WalksAgree, OnRandomTextsInManyWidths)
{
    const FontChoice fonts[] = {DefaultFont, {"Courier", -13, FIXED_PITCH | FF_MODERN}};
    const int maxLines[] = {40, 300, 1000};
    ScopedViewFont kept;
    for (const FontChoice& font : fonts) {
        UseViewFont(font);
        for (unsigned seed = 1; seed <= 10; ++seed) {
            const int maxLine = maxLines[seed % 3];
            const std::string text = RandomText(seed * 7919, 20000, maxLine, seed % 2 == 0);
            TextView view(text);
            ASSERT_TRUE(view.loaded());
            ViewState* s = view.state();
            const int a = avgCharWidth;
            struct Width {
                bool wrap;
                int pixels;
            };
            const Width widths[] = {{false, 300}, {true, 1}, {true, 3 * a}, {true, 8 * a + 1}, {true, 20 * a},
                                    {true, 61 * a + 2}, {true, 150 * a}};
            for (const Width& width : widths) {
                SCOPED_TRACE(::testing::Message() << font.face << ", seed " << seed << ", lines up to " << maxLine
                                                  << ", width " << width.pixels << (width.wrap ? ", wrap" : ""));
                s->wordWrap = width.wrap ? 1 : 0;
                s->clientWidth = width.pixels;
                view.Rewind();
                const std::vector<DWORD> skipped = SkipStarts(s);
                EXPECT_EQ(Position(s), s->fileSize) << "SkipLine stopped early";
                view.Rewind();
                Canvas none(1, 1, White);  // walks only; nothing is painted
                const std::vector<DWORD> laidOut = LayOutStarts(s, &none);
                EXPECT_EQ(Position(s), s->fileSize) << "LayOutLine stopped early";
                EXPECT_TRUE(SameStarts(laidOut, skipped)) << "LayOutLine against SkipLine";
                std::vector<DWORD> reference;
                {
                    ViewFontDC measure(none.dc());
                    reference = ReferenceLineStarts(text, width.wrap, width.pixels, measure.dc());
                }
                EXPECT_TRUE(SameStarts(skipped, reference)) << "SkipLine against the reference";
                for (size_t i = 1; i < skipped.size(); ++i)
                    if (skipped[i] <= skipped[i - 1]) {
                        ADD_FAILURE() << "display line " << i - 1 << " at " << skipped[i - 1] << " consumes nothing";
                        break;
                    }
            }
        }
    }
}

class PagePainting : public VariablePitchWalks {};

// Every row is a white band as wide as the window; the text begins 3 pixels in, moved left by the
// shift (tab stops with it); what lies below the last whole row and right of the window is untouched.
TEST_F(PagePainting, RowsAreWhiteBandsWithTextFromTheShift)
{
    const std::vector<std::string> lines = {"          first", "\tafter a tab", "third"};
    const int clientWidth = 300;
    const int rows = 5;
    for (int shift : {0, -1, -4}) {
        SCOPED_TRACE(::testing::Message() << "shift " << shift);
        TextView view(lines[0] + "\n" + lines[1] + "\r\n" + lines[2] + "\n");
        ASSERT_TRUE(view.loaded());
        ViewState* s = view.state();
        s->columnShift = shift;
        s->clientWidth = clientWidth;
        s->linesPerPage = rows;
        const int width = clientWidth + 40;
        const int height = rows * lineHeight + 5;
        Canvas painted(width, height, Red);
        PaintPage(s, painted.dc());

        Canvas expected(width, height, Red);
        DrawExpectedRows(&expected, clientWidth, {lines[0], lines[1], lines[2], "", ""}, shift);
        EXPECT_TRUE(SamePixels(painted, expected));

        // Where the first row's ink begins, from the same text drawn at a known place.
        Canvas probe(width, lineHeight, White);
        DrawRowText(probe.dc(), 100, 0, lines[0], 100);
        const int inkOffset = probe.FirstColumnNot(White, {0, 0, width, lineHeight}) - 100;
        EXPECT_EQ(painted.FirstColumnNot(White, {0, 0, clientWidth, lineHeight}),
                  3 + shift * avgCharWidth + inkOffset);
        EXPECT_TRUE(painted.AllOf(White, {0, 3 * lineHeight, clientWidth, rows * lineHeight})) << "rows past the end";
        EXPECT_TRUE(painted.AllOf(Red, {0, rows * lineHeight, width, height})) << "the strip below the rows";
        EXPECT_TRUE(painted.AllOf(Red, {clientWidth, 0, width, height})) << "right of the window";
        EXPECT_EQ(Position(s), s->fileSize);
    }
}

// The paint's own font is deleted and the one the context held is back; a thousand paints, some
// through the window's WM_PAINT and the rest into a memory context, leave the GDI headroom as it was.
TEST_F(PagePainting, FontIsGivenBackAndNothingLeaks)
{
    TextView view(NumberedLines(200, 30), 300, 200);
    ASSERT_TRUE(view.loaded());
    ViewState* s = view.state();
    s->clientWidth = 300;
    s->linesPerPage = 10;
    Canvas canvas(300, 10 * lineHeight, Red);
    HFONT mine = CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
    HGDIOBJ original = SelectObject(canvas.dc(), mine);
    PaintPage(s, canvas.dc());
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), mine);

    // Pages further down, so every paint slides back to its block start and walks to its top line.
    s->block = 1;
    s->blockStarts[1] = 50 * 30;
    s->lineInBlock = 20;
    const int before = GdiHeadroom();
    ASSERT_GT(before, 1000);
    for (int i = 0; i < 1000; ++i) {
        // One in ten through the window's own paint, with its BeginPaint context.
        if (i % 10 == 0) {
            InvalidateRect(s->window, nullptr, TRUE);
            view.viewer().Paint();
        } else {
            PaintPage(s, canvas.dc());
        }
    }
    EXPECT_GE(GdiHeadroom(), before);
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), mine);
    SelectObject(canvas.dc(), original);
    DeleteObject(mine);
}

// The thumb is the top line's offset on the scroll scale, rounded down, with a product that may
// pass 32 bits; an empty file makes no division and shows empty rows.
TEST_F(PagePainting, ThumbStandsForTheTopLinesOffset)
{
    struct Case {
        const char* name;
        DWORD fileSize;
        int scrollMax;      // what the window's paint chooses for that size
        DWORD blockStart;   // the top line's block start, in block 1 (0: block 0)
        DWORD lineInBlock;  // lines of 100 bytes
        DWORD thumb;
    };
    const Case cases[] = {
        {"the top of the file", 40000, 4000, 0, 0, 0},
        {"three quarters", 40000, 4000, 30000, 0, 3000},
        {"three quarters, the product past 32 bits", 4000000, 4000, 3000000, 0, 3000},
        {"the top line walked to from its block start", 4000000, 4000, 2999700, 3, 3000},
        {"400 bytes at 200", 400, 100, 200, 0, 50},
        {"rounded down", 300, 100, 100, 0, 33},
        {"an empty file", 0, 100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextView view(NumberedLines(static_cast<int>(c.fileSize / 100), 100), 300, 5 * 20);
        ASSERT_TRUE(view.loaded());
        ViewState* s = view.state();
        ASSERT_EQ(s->fileSize, c.fileSize);
        s->block = c.blockStart == 0 ? 0 : 1;
        s->blockStarts[1] = c.blockStart;
        s->lineInBlock = c.lineInBlock;
        s->thumb = 7;
        InvalidateRect(s->window, nullptr, TRUE);
        view.viewer().Paint();
        EXPECT_EQ(s->scrollMax, c.scrollMax);
        EXPECT_EQ(s->thumb, c.thumb);
        EXPECT_EQ(GetScrollPos(s->window, SB_VERT), static_cast<int>(c.thumb));
        if (c.fileSize == 0) {
            s->clientWidth = 200;
            s->linesPerPage = 4;
            Canvas page(200, 4 * lineHeight, Red);
            PaintPage(s, page.dc());
            EXPECT_TRUE(page.AllOf(White, {0, 0, 200, 4 * lineHeight}));
            EXPECT_EQ(s->thumb, 0u);
        }
    }
}

// The one start a paint records: blockStarts[block + 1], when a row shows the block's line 50 (or
// its current length), and never past the table.
TEST_F(PagePainting, RowReachingTheNextBlockRecordsItsStart)
{
    constexpr int Length = 9;
    constexpr int Lines = 130;
    const std::string text = NumberedLines(Lines, Length);
    constexpr DWORD Sentinel = 0xEEEEEEEE;
    struct Case {
        const char* name;
        DWORD block;
        DWORD blockLength;
        DWORD blockLine;  // the file line where the block starts
        DWORD lineInBlock;
        int rows;
        int recorded;  // the entry that gets a start, or -1
        DWORD start;
    };
    const Case cases[] = {
        {"row 5 of 10 shows line 50", 0, 50, 0, 45, 10, 1, 50 * Length},
        {"five rows stop short of it", 0, 50, 0, 45, 5, -1, 0},
        {"the last of six rows shows it", 0, 50, 0, 45, 6, 1, 50 * Length},
        {"a page past line 100 records only the next block", 0, 50, 0, 45, 60, 1, 50 * Length},
        {"from block 1", 1, 50, 50, 45, 10, 2, 100 * Length},
        {"blocks of 100", 0, 100, 0, 95, 10, 1, 100 * Length},
        {"the table's last block records nothing", BlockCapacity - 1, 50, 0, 45, 10, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextView view(text);
        ASSERT_TRUE(view.loaded());
        ViewState* s = view.state();
        for (auto& start : s->blockStarts)
            start = Sentinel;
        s->blockStarts[0] = 0;
        s->blockStarts[c.block] = c.blockLine * Length;
        s->block = c.block;
        s->blockLength = c.blockLength;
        s->lineInBlock = c.lineInBlock;
        s->clientWidth = 300;
        s->linesPerPage = c.rows;
        std::vector<DWORD> table(s->blockStarts, s->blockStarts + BlockCapacity);
        if (c.recorded >= 0)
            table[c.recorded] = c.start;
        Canvas canvas(300, c.rows * lineHeight, Red);
        PaintPage(s, canvas.dc());
        for (DWORD k = 0; k < BlockCapacity; ++k)
            if (s->blockStarts[k] != table[k]) {
                ADD_FAILURE() << "entry " << k << " is " << s->blockStarts[k] << ", not " << table[k];
                break;
            }
        EXPECT_EQ(s->block, c.block);
        EXPECT_EQ(s->lineInBlock, c.lineInBlock);
        const DWORD below = std::min<DWORD>(c.blockLine + c.lineInBlock + c.rows, Lines);
        EXPECT_EQ(Position(s), below * Length) << "the paint ends at the line below the page";
    }
}

// Without text a window shows its erased background only: no band, no text, no thumb change.
TEST_F(PagePainting, WindowWithoutTextPaintsNothing)
{
    TextView view("abc\n");
    ASSERT_TRUE(view.loaded());
    ViewState* s = view.state();
    s->clientWidth = 200;
    s->linesPerPage = 3;
    s->thumb = 77;
    s->loaded = 0;
    Canvas canvas(200, 3 * lineHeight, Red);
    PaintIfLoaded(canvas.dc(), s);
    EXPECT_TRUE(canvas.AllOf(Red, {0, 0, 200, 3 * lineHeight}));
    EXPECT_EQ(s->thumb, 77u);

    s->loaded = 1;
    PaintIfLoaded(canvas.dc(), s);
    EXPECT_TRUE(canvas.AllOf(White, {0, lineHeight, 200, 3 * lineHeight}));
    EXPECT_EQ(s->thumb, 0u);
}

// The update region is not consulted: a paint asked for a corner lays out the whole page and leaves
// the cursor at the start of the line below it, where the downward movements look for the end.
TEST_F(PagePainting, PaintOfACornerStillWalksTheWholePage)
{
    constexpr int Length = 10;
    TextView view(NumberedLines(100, Length), 300, 200);
    ASSERT_TRUE(view.loaded());
    ViewState* s = view.state();
    s->block = 1;
    s->blockStarts[1] = 50 * Length;
    s->lineInBlock = 7;
    const RECT corner = {0, 0, 4, 4};
    InvalidateRect(s->window, &corner, FALSE);
    view.viewer().Paint();
    ASSERT_GT(s->linesPerPage, 1);
    EXPECT_EQ(Position(s), static_cast<DWORD>(50 + 7 + s->linesPerPage) * Length);
    EXPECT_EQ(s->thumb, static_cast<DWORD>(57 * Length * s->scrollMax / s->fileSize));
}

}  // namespace
