// Text in other encodings: which one a load chooses, F8 and what keeps or drops the choice, and
// pages of Greek, Cyrillic, CJK and box drawing painted as independent drawings of the same
// characters, each with a glyph of its own.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "layout/layout.h"
#include "res/resource.h"
#include "text/text.h"

using namespace testing_support;

namespace {

const char* NameOf(TextEncoding encoding)
{
    static const char* const names[] = {"ANSI", "OEM", "UTF-8", "UTF-16 LE", "UTF-16 BE"};
    return names[static_cast<int>(encoding)];
}

std::string Utf16(const std::wstring& text, bool bigEndian)
{
    std::string bytes;
    for (wchar_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

struct DetectionCase {
    const char* name;
    std::string bytes;
    TextEncoding expected;
    DWORD markLength;
};

TEST(Detection, EachLoadReadsTheFilesOwnBytes)
{
    const std::string ascii(20000, 'a');
    // The only multi-byte sequence, the euro sign, is cut by the end of the first buffer.
    std::string cut = std::string(12286, 'a') + "\xE2\x82\xAC" + std::string(100, 'b');
    const DetectionCase cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBFplain", TextEncoding::Utf8, 3},
        {"UTF-16 LE mark", std::string("\xFF\xFEh\0i\0", 6), TextEncoding::Utf16Le, 2},
        {"UTF-16 BE mark", std::string("\xFE\xFF\0h\0i", 6), TextEncoding::Utf16Be, 2},
        {"UTF-8 without a mark", Utf8(L"caf\u00e9 \u03b1\u03b2\n"), TextEncoding::Utf8, 0},
        {"a sequence cut at byte 12,288", cut, TextEncoding::Utf8, 0},
        {"a sequence cut by the file's end", "abc\xE2\x82", TextEncoding::Ansi, 0},
        {"invalid UTF-8", "caf\xE9 au lait\n", TextEncoding::Ansi, 0},
        {"an overlong sequence", "a\xC0\xAF", TextEncoding::Ansi, 0},
        {"a valid sequence after the first buffer only", ascii + "\xC3\xA9", TextEncoding::Ansi, 0},
        {"plain ASCII", "just text\r\nand more\n", TextEncoding::Ansi, 0},
        {"empty", "", TextEncoding::Ansi, 0},
    };
    TempDir dir;
    Viewer viewer(300, 200);
    for (const DetectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("detect.txt");
        WriteBytes(path, c.bytes);
        ASSERT_NE(viewer.Load(path), 0);
        EXPECT_STREQ(NameOf(viewer.state()->encoding), NameOf(c.expected));
        EXPECT_EQ(viewer.state()->markLength, c.markLength);
    }
}

// F8 goes round the five; Home and word wrap keep the choice, a new DispFile drops it.
TEST(Detection, AChoiceLastsUntilTheNextDispFile)
{
    TempDir dir;
    const std::string path = dir.File("utf8.txt");
    WriteBytes(path, Utf8(L"\u03b1\u03b2\u03b3 abc\n"));
    Viewer viewer(300, 200);
    ASSERT_EQ(DispFile(viewer.window(), path.c_str()), 1);
    ViewState* s = viewer.state();
    const TextEncoding cycle[] = {TextEncoding::Utf16Le, TextEncoding::Utf16Be, TextEncoding::Ansi,
                                  TextEncoding::Oem, TextEncoding::Utf8, TextEncoding::Utf16Le};
    EXPECT_STREQ(NameOf(s->encoding), "UTF-8");
    for (TextEncoding next : cycle) {
        viewer.Key(VK_F8);
        EXPECT_STREQ(NameOf(s->encoding), NameOf(next));
    }
    viewer.Key(VK_HOME);
    EXPECT_STREQ(NameOf(s->encoding), "UTF-16 LE") << "Home";
    SendMessageA(viewer.window(), WM_COMMAND, CMD_WORDWRAP, 0);
    EXPECT_STREQ(NameOf(s->encoding), "UTF-16 LE") << "word wrap";
    ASSERT_EQ(DispFile(viewer.window(), path.c_str()), 1);
    EXPECT_STREQ(NameOf(s->encoding), "UTF-8") << "DispFile";
}

// Where each line of the text starts, by its line feeds alone: the unit 0x000A on an even offset in
// UTF-16, the byte 0x0A in UTF-8.
std::vector<ULONGLONG> LineFeedStarts(const std::string& bytes, TextEncoding encoding)
{
    std::vector<ULONGLONG> starts = {0};
    const bool utf16 = encoding != TextEncoding::Utf8;
    const size_t step = utf16 ? 2 : 1;
    for (size_t i = 0; i + step <= bytes.size(); i += step) {
        const bool feed = !utf16 ? bytes[i] == '\n'
                                 : (encoding == TextEncoding::Utf16Le ? bytes[i] == '\n' && bytes[i + 1] == 0
                                                                      : bytes[i] == 0 && bytes[i + 1] == '\n');
        if (feed && i + step < bytes.size())
            starts.push_back(i + step);
    }
    return starts;
}

// Lines of every length up to past a row's 1,000 characters, of characters of one to four bytes.
std::wstring VariedLines(int count)
{
    std::wstring text;
    for (int i = 0; i < count; ++i) {
        const int length = (i * 37) % 1300;
        for (int k = 0; k < length; ++k)
            text += k % 5 == 0 ? std::wstring(L"\xD83D\xDE00") : std::wstring(1, L"a\u00e9\u03b1\u6f22"[k % 4]);
        text += i % 3 == 0 ? L"\r\n" : L"\n";
    }
    return text;
}

TEST(WideWalks, BlockStartsAreTheLineStartsOfAnIndependentCount)
{
    const std::wstring text = VariedLines(700);
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
    };
    const Case cases[] = {
        {"UTF-8", Utf8(text), TextEncoding::Utf8},
        {"UTF-16 BE", "\xFE\xFF" + Utf16(text, true), TextEncoding::Utf16Be},
        {"UTF-16 LE", "\xFF\xFE" + Utf16(text, false), TextEncoding::Utf16Le},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("lines.txt");
        WriteBytes(path, c.bytes);
        Viewer viewer(300, 200);
        ASSERT_NE(viewer.Load(path), 0);
        ASSERT_STREQ(NameOf(viewer.state()->encoding), NameOf(c.encoding));
        viewer.Key(VK_END);
        PumpMessages();
        viewer.Paint();
        const ViewState* s = viewer.state();
        const std::vector<ULONGLONG> starts = LineFeedStarts(c.bytes, c.encoding);
        ASSERT_GE(s->block, 10u) << "End recorded the blocks";
        for (DWORD k = 0; k <= s->block; ++k)
            EXPECT_EQ(s->blockStarts[k], starts[k * s->blockLength]) << "block " << k;
        EXPECT_EQ(viewer.TopOffset(), starts[s->block * s->blockLength + s->lineInBlock]);
    }
}

// In a window narrower than any character each display line is one character, never none, and
// every line starts where a character does.
TEST(WideWalks, EveryLineTakesACharacter)
{
    const std::wstring text = L"\u6f22\xD83D\xDE00\u03b1-a\u5b57 \u6587\r\n\u672c\t\u4e2d";
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> lengths;  // bytes of each display line
    };
    const Case cases[] = {
        {"UTF-8", Utf8(text), {3, 4, 2, 1, 1, 3, 1, 3, 2, 3, 1, 3}},
        {"UTF-16 LE", "\xFF\xFE" + Utf16(text, false) + "z", {4, 4, 2, 2, 2, 2, 2, 2, 4, 2, 2, 2, 1}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("narrow.txt");
        WriteBytes(path, c.bytes);
        for (bool painting : {false, true}) {
            SCOPED_TRACE(painting ? "LayOutLine" : "SkipLine");
            Viewer viewer(300, 200);
            ASSERT_NE(viewer.Load(path), 0);
            ViewState* s = viewer.state();
            s->wordWrap = 1;
            s->clientWidth = 1;
            s->cursor = 0;
            std::vector<int> lengths;
            ViewFontDC view(viewer.window());
            while (s->bufferStart + s->cursor < s->fileSize && lengths.size() < 40) {
                const DWORD before = s->cursor;
                if (painting)
                    LayOutLine(s, view.dc(), 0, 0);
                else
                    SkipLine(s, view.dc());
                lengths.push_back(static_cast<int>(s->cursor - before));
            }
            EXPECT_EQ(lengths, c.lengths);
        }
    }
}

// Widths past the first 256 come from the table while the view font stays, and anew once it changes:
// a table kept across the change would give the old font's widths.
TEST(WideWalks, WidthsAreForgottenWhenTheFontChanges)
{
    ScopedViewFont font(DefaultFont);
    const UINT codes[] = {0x03b1, 0x0436, 0x6f22, 0x2554, 0x1F600};
    for (const FontChoice& choice : {DefaultFont, FontChoice{"MS Sans Serif", -24, VARIABLE_PITCH | FF_SWISS},
                                     DefaultFont}) {
        SCOPED_TRACE(choice.height);
        UseViewFont(choice);
        ViewFontDC view(Screen);
        for (UINT code : codes) {
            const WideGlyph asked = AskGlyph(view.dc(), code);
            for (int round = 0; round < 2; ++round) {  // the second answers from the table
                const WideGlyph kept = GlyphOf(view.dc(), code);
                EXPECT_EQ(kept.width, asked.width) << "U+" << std::hex << code;
                EXPECT_EQ(kept.face, asked.face) << "U+" << std::hex << code;
            }
            if (code < 0x10000) {
                EXPECT_GT(asked.face, 0) << "U+" << std::hex << code << " comes from a fallback face";
            }
        }
    }
}

// A segment of a test row: characters and the face that has them here (the view font for null).
struct Segment {
    const wchar_t* face;
    std::wstring text;
};
using Row = std::vector<Segment>;

const wchar_t* const DejaVu = L"DejaVu Sans";
const wchar_t* const WenQuanYi = L"WenQuanYi Micro Hei";

const Row Rows[] = {
    {{nullptr, L"Latin\tcaf\u00e9 d\u00e9j\u00e0 na\u00efve"}},
    {{nullptr, L"Greek\t"}, {DejaVu, L"\u03b1\u03b2\u03b3\u03b4\u03b5\u03b6\u03b7\u03b8"}},
    {{nullptr, L"Cyrillic\t"}, {DejaVu, L"\u0430\u0431\u0432\u0433\u0434\u0436\u0437\u0438"}},
    {{nullptr, L"CJK\t"}, {WenQuanYi, L"\u6f22\u5b57\u6587\u672c\u4e2d\u65e5"}},
    {{nullptr, L"Mixed\t"}, {DejaVu, L"\u03bb\u03bc"}, {nullptr, L"  "}, {WenQuanYi, L"\u5c71\u5ddd"},
     {nullptr, L" -a "}, {DejaVu, L"\u044f"}},
};

HFONT FaceFont(const wchar_t* face)
{
    LOGFONTW font{};
    font.lfHeight = viewFont.lfHeight;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    return CreateFontIndirectW(&font);
}

// Draws text in a face (the view font for null) with TabbedTextOutW; the pixels it advanced.
int DrawIn(HDC dc, const wchar_t* face, int x, int y, const std::wstring& text, int tabOrigin)
{
    HFONT font = face != nullptr ? FaceFont(face) : CreateFontIndirectA(&viewFont);
    HGDIOBJ previous = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    const LONG drawn =
        TabbedTextOutW(dc, x, y, text.data(), static_cast<int>(text.size()), TabStopCount, tabStops, tabOrigin);
    SelectObject(dc, previous);
    DeleteObject(font);
    return LOWORD(drawn);
}

// The rows as the page must show them, from the top of the canvas.
void DrawExpected(Canvas* canvas, int clientWidth, const std::vector<Row>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        const int top = static_cast<int>(i) * lineHeight;
        const RECT band = {0, top, clientWidth, top + lineHeight};
        FillRect(canvas->dc(), &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        int x = 3;
        for (const Segment& run : rows[i])
            x += DrawIn(canvas->dc(), run.face, x, top, run.text, 0);
    }
}

// A character's pixels alone, as the viewer's face for it draws it.
std::vector<COLORREF> Glyph(const wchar_t* face, wchar_t c)
{
    Canvas canvas(40, lineHeight, RGB(255, 255, 255));
    DrawIn(canvas.dc(), face, 0, 0, std::wstring(1, c), 0);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            pixels.push_back(canvas.Pixel(x, y));
    return pixels;
}

// The page of a viewer showing the file, painted into a canvas.
void PaintInto(Viewer* viewer, Canvas* canvas)
{
    canvas->Fill(RGB(255, 255, 255));
    PaintPage(viewer->state(), canvas->dc());
}

struct PageCase {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
    int f8;  // presses of F8 after the load
    bool comment;
};

TEST(WidePages, ShowEachCharacterAsItsFaceDrawsIt)
{
    ScopedViewFont font(DefaultFont);
    std::wstring text;
    std::vector<Row> rows(std::begin(Rows), std::end(Rows));
    for (const Row& row : rows) {
        for (const Segment& run : row)
            text += run.text;
        text += L"\n";
    }
    // Box drawing in CP437, the way old zip comments frame themselves.
    const std::string boxes = "Box\t\xC9\xCD\xBB\xBA\xC8\xBC\xCB\xCA\xB0\xB2\n";
    std::vector<Row> boxRows = {{{nullptr, L"Box\t"}, {DejaVu, L"\u2554\u2550\u2557\u2551\u255a\u255d\u2566\u2569\u2591\u2593"}}};
    const PageCase cases[] = {
        {"UTF-8", Utf8(text), TextEncoding::Utf8, 0, false},
        {"UTF-16 LE with its mark", "\xFF\xFE" + Utf16(text, false), TextEncoding::Utf16Le, 0, false},
        {"UTF-16 BE with its mark", "\xFE\xFF" + Utf16(text, true), TextEncoding::Utf16Be, 0, false},
        {"a CP437 zip comment after F8", "PK\x05\x06" + boxes, TextEncoding::Oem, 1, true},
    };
    TempDir dir;
    const int before = GdiHeadroom();
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Row>& expectedRows = c.comment ? boxRows : rows;
        const std::string path = dir.File("page.txt");
        WriteBytes(path, c.bytes);
        Viewer viewer(600, 8 * 20, c.comment);
        if (c.comment)
            viewer.state()->fileSize = c.bytes.size() - 4;
        ASSERT_NE(viewer.Load(path), 0);
        for (int i = 0; i < c.f8; ++i)
            viewer.Key(VK_F8);
        viewer.Paint();
        ASSERT_STREQ(NameOf(viewer.state()->encoding), NameOf(c.encoding));
        Canvas painted(600, static_cast<int>(expectedRows.size()) * lineHeight, RGB(255, 255, 255));
        Canvas expected(600, painted.height(), RGB(255, 255, 255));
        PaintInto(&viewer, &painted);
        DrawExpected(&expected, viewer.state()->clientWidth, expectedRows);
        EXPECT_TRUE(SamePixels(painted, expected));
        // Each character draws its own glyph in the face that shows it, never the view font's box.
        const std::vector<COLORREF> box = Glyph(nullptr, 0xE000);
        for (const Row& row : expectedRows) {
            std::set<std::vector<COLORREF>> seen;
            for (const Segment& run : row) {
                if (run.face == nullptr)
                    continue;
                for (wchar_t ch : run.text) {
                    const std::vector<COLORREF> glyph = Glyph(run.face, ch);
                    EXPECT_TRUE(seen.insert(glyph).second) << "U+" << std::hex << static_cast<int>(ch) << " looks like another";
                    EXPECT_NE(glyph, box) << "U+" << std::hex << static_cast<int>(ch) << " is a box";
                }
            }
        }
    }
    EXPECT_EQ(GdiHeadroom(), before) << "fallback fonts are deleted";
}

// Plain ASCII in ANSI mode paints as the byte-drawn text it always was.
TEST(WidePages, PlainAsciiPaintsAsBefore)
{
    ScopedViewFont font(DefaultFont);
    TempDir dir;
    const std::string path = dir.File("ascii.txt");
    const std::vector<std::string> lines = {"one\ttwo three", "- four -\tfive", "six"};
    WriteBytes(path, lines[0] + "\n" + lines[1] + "\r\n" + lines[2]);
    Viewer viewer(400, 5 * 20);
    ASSERT_NE(viewer.Load(path), 0);
    ASSERT_STREQ(NameOf(viewer.state()->encoding), "ANSI");
    Canvas painted(400, 3 * lineHeight, RGB(255, 255, 255));
    Canvas expected(400, 3 * lineHeight, RGB(255, 255, 255));
    PaintInto(&viewer, &painted);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int top = static_cast<int>(i) * lineHeight;
        const RECT band = {0, top, 400, top + lineHeight};
        FillRect(expected.dc(), &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        DrawRowText(expected.dc(), 3, top, lines[i], 0);
    }
    EXPECT_TRUE(SamePixels(painted, expected));
}

}  // namespace
