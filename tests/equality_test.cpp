// The quick walks against the plain ones: widths kept per character, the file kept open for the
// message that reads it and whole runs of the buffer scanned at once must give the very position,
// block table, buffer and thumb that one width and one open per byte and per read give. And the
// file kept open must be closed again when the message is done.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "layout/layout.h"
#include "res/resource.h"
#include "text/text.h"

using namespace testing_support;

namespace {

const FontChoice Sans = DefaultFont;
const FontChoice Fixed = {"Courier", -13, FIXED_PITCH | FF_MODERN};
const FontChoice Tahoma = {"Tahoma", -16, VARIABLE_PITCH | FF_SWISS};

// Random text with, here and there, any byte at all: NUL, lone CR, LF, tab, codes above 0x7F.
std::string Seasoned(unsigned seed, size_t bytes, int maxLine, bool crlf)
{
    std::string text = RandomText(seed, bytes, maxLine, crlf);
    std::mt19937 random(seed + 1000);
    for (size_t i = 0; i < text.size(); ++i)
        if (random() % 50 == 0)
            text[i] = static_cast<char>(random() % 256);
    return text;
}

// Bytes of any value.
std::string RandomBytes(unsigned seed, size_t bytes)
{
    std::mt19937 random(seed);
    std::string text(bytes, '\0');
    for (char& byte : text)
        byte = static_cast<char>(random() % 256);
    return text;
}

// Random lines of characters of many scripts, with the line's bytes past 1,000 characters now and
// then, CR, NUL and tabs, and characters of four bytes in UTF-8 (a surrogate pair in UTF-16).
std::wstring ManyScripts(unsigned seed, size_t characters, int maxLine)
{
    static const wchar_t* const pools[] = {
        L"abcdefghijklmnopqrstuvwxyz0123456789", L"   --\t", L"\u00e9\u00fc\u00df\u00f1",
        L"\u03b1\u03b2\u03b3\u03b4\u03c9", L"\u0430\u0431\u0432\u0433\u044f", L"\u6f22\u5b57\u6587\u4e2d\u65e5",
        L"\u2554\u2550\u2557\u2591",
    };
    std::mt19937 random(seed);
    std::wstring text;
    while (text.size() < characters) {
        const int length = static_cast<int>(random() % (maxLine + 1));
        for (int i = 0; i < length; ++i) {
            const int kind = static_cast<int>(random() % 100);
            if (kind == 0)
                text += L'\r';
            else if (kind == 1)
                text += L'\0';
            else if (kind == 2)
                text += L"\xD83D\xDE00";  // U+1F600
            else {
                const std::wstring pool = pools[random() % (sizeof pools / sizeof pools[0])];
                text += pool[random() % pool.size()];
            }
        }
        text += L'\n';
    }
    return text;
}

// The text in UTF-8, with stray bytes here and there that are no valid sequence, and a character of
// four bytes begun at one to three bytes before each slide position, so slides would cut them.
std::string Utf8Seasoned(unsigned seed, size_t characters, int maxLine)
{
    const std::wstring wide = ManyScripts(seed, characters, maxLine);
    std::string bytes(wide.size() * 4, '\0');
    bytes.resize(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &bytes[0],
                                     static_cast<int>(bytes.size()), nullptr, nullptr));
    std::mt19937 random(seed + 1000);
    for (size_t i = 0; i < bytes.size(); ++i)
        if (random() % 300 == 0)
            bytes[i] = static_cast<char>(0x80 + random() % 128);
    for (size_t k = 1; k * HalfSize + 4 < bytes.size(); ++k)
        bytes.replace(k * HalfSize - 1 - k % 3, 4, "\xF0\x9F\x98\x80");
    return bytes;
}

// The text in UTF-16 after its mark, with lone surrogates, pairs across each slide position and an
// odd last byte.
std::string Utf16Seasoned(unsigned seed, size_t characters, int maxLine, bool bigEndian)
{
    std::wstring wide = ManyScripts(seed, characters, maxLine);
    std::mt19937 random(seed + 2000);
    for (size_t i = 0; i < wide.size(); ++i)
        if (random() % 400 == 0)
            wide[i] = static_cast<wchar_t>(0xD800 + random() % 0x800);
    for (size_t k = 1; k * HalfSize / 2 + 2 < wide.size(); ++k) {
        wide[k * HalfSize / 2 - 2] = 0xD83D;  // the pair's halves on either side of the slide
        wide[k * HalfSize / 2 - 1] = 0xDE00;
    }
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (wchar_t unit : wide) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes + "x";
}

// What an operation leaves behind, all of it.
struct Record {
    std::string step;
    DWORD block, lineInBlock, blockLength, bufferStart, cursor, thumb, fileSize;
    int penX, loaded, scrollMax, wordWrap, clientWidth, linesPerPage;
    std::vector<ULONGLONG> blockStarts;
    std::string bufferBytes;  // the part of the buffer that holds the file
};

Record Take(const ViewState* s, const std::string& step)
{
    Record r;
    r.step = step;
    r.block = s->block;
    r.lineInBlock = s->lineInBlock;
    r.blockLength = s->blockLength;
    r.bufferStart = s->bufferStart;
    r.cursor = s->cursor;
    r.thumb = s->thumb;
    r.fileSize = s->fileSize;
    r.penX = penX;
    r.loaded = s->loaded;
    r.scrollMax = s->scrollMax;
    r.wordWrap = s->wordWrap;
    r.clientWidth = s->clientWidth;
    r.linesPerPage = s->linesPerPage;
    // The record starts cleared, so every entry is the same in two runs that walked alike.
    r.blockStarts.assign(s->blockStarts, s->blockStarts + BlockCapacity);
    const DWORD held =
        s->fileSize > s->bufferStart ? static_cast<DWORD>(std::min<ULONGLONG>(s->fileSize - s->bufferStart, BufferSize)) : 0;
    r.bufferBytes.assign(reinterpret_cast<const char*>(s->buffer), held);
    return r;
}

::testing::AssertionResult Same(const Record& plain, const Record& quick)
{
    std::ostringstream out;
#define TQV_FIELD(name)                                                                       \
    if (plain.name != quick.name)                                                             \
        out << " " #name " " << plain.name << " (plain) vs " << quick.name << " (quick);";
    TQV_FIELD(block)
    TQV_FIELD(lineInBlock)
    TQV_FIELD(blockLength)
    TQV_FIELD(bufferStart)
    TQV_FIELD(cursor)
    TQV_FIELD(thumb)
    TQV_FIELD(fileSize)
    TQV_FIELD(penX)
    TQV_FIELD(loaded)
    TQV_FIELD(scrollMax)
    TQV_FIELD(wordWrap)
    TQV_FIELD(clientWidth)
    TQV_FIELD(linesPerPage)
#undef TQV_FIELD
    for (DWORD k = 0; k < BlockCapacity; ++k) {
        if (plain.blockStarts[k] != quick.blockStarts[k]) {
            out << " blockStarts[" << k << "] " << plain.blockStarts[k] << " (plain) vs " << quick.blockStarts[k]
                << " (quick);";
            break;
        }
    }
    if (plain.bufferBytes != quick.bufferBytes)
        out << " buffer contents differ;";
    if (out.str().empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "after " << plain.step << ":" << out.str();
}

struct Config {
    const char* name;
    int text;  // index into the texts
    bool wrap;
    int width, height;
    FontChoice font, otherFont;
    TextEncoding encoding = TextEncoding::Ansi;
};

// One scripted session on a fresh viewer, every operation through the window procedure as the
// user's messages come, each followed by its paint; the record after each.
std::vector<Record> Session(const Config& c, const std::string& path, bool plain)
{
    plainWalks = plain;
    ScopedViewFont font(c.font);
    std::vector<Record> records;
    {
        Viewer viewer(c.width, c.height);
        ViewState* s = viewer.state();
        s->wordWrap = c.wrap ? 1 : 0;
        s->encoding = c.encoding;
        s->encodingChosen = 1;
        lstrcpyA(s->path, path.c_str());
        // The pump hands over what the action posted and the paint it asked for.
        auto step = [&](const std::string& name, auto&& action) {
            action();
            PumpMessages();
            records.push_back(Take(s, name));
        };
        auto thumb = [&](int numerator, int denominator) {
            step("thumb " + std::to_string(numerator) + "/" + std::to_string(denominator), [&] {
                viewer.VScroll(SB_THUMBPOSITION, static_cast<WORD>(s->scrollMax * numerator / denominator));
            });
        };
        step("Home", [&] { viewer.Key(VK_HOME); });
        for (int i = 0; i < 4; ++i)
            step("PageDown " + std::to_string(i), [&] { viewer.Key(VK_NEXT); });
        for (int i = 0; i < 3; ++i)
            step("LineDown " + std::to_string(i), [&] { viewer.Key(VK_DOWN); });
        step("End", [&] { viewer.Key(VK_END); });
        for (int i = 0; i < 25; ++i)
            step("LineUp " + std::to_string(i), [&] { viewer.Key(VK_UP); });
        for (int i = 0; i < 3; ++i)
            step("PageUp " + std::to_string(i), [&] { viewer.Key(VK_PRIOR); });
        thumb(1, 2);
        for (int i = 0; i < 3; ++i)
            step("PageDown after the jump " + std::to_string(i), [&] { viewer.Key(VK_NEXT); });
        thumb(1, 4);
        thumb(3, 4);
        thumb(1, 3);
        thumb(1, 1000);
        thumb(999, 1000);
        for (int i = 0; i < 3; ++i)
            step("LineUp after the jumps " + std::to_string(i), [&] { viewer.Key(VK_UP); });
        // Another font between two messages: the widths of the first must not carry over.
        step("Home in another font", [&] {
            UseViewFont(c.otherFont);
            viewer.Key(VK_HOME);
        });
        thumb(2, 3);
        step("End in another font", [&] { viewer.Key(VK_END); });
        step("word wrap switched", [&] { SendMessageA(viewer.window(), WM_COMMAND, CMD_WORDWRAP, 0); });
        step("End, wrap switched", [&] { viewer.Key(VK_END); });
        thumb(1, 2);
        step("LineUp, wrap switched", [&] { viewer.Key(VK_UP); });
    }
    plainWalks = false;
    return records;
}

class QuickWalks : public ::testing::Test {
protected:
    void TearDown() override { plainWalks = false; }
    ScopedViewFont font_;
};

TEST_F(QuickWalks, GiveThePlainWalksResultsForEveryOperation)
{
    TempDir dir;
    const std::vector<std::string> texts = {
        Seasoned(11, 300000, 200, false),
        Seasoned(12, 200000, 2500, true),  // lines past the 1,000 characters a row holds
        // More display lines than the block table holds at 50 a block: the table thins.
        RandomText(13, 1700000, 2, false),
        std::string(40000, 'x'),  // one line, no line feed, nowhere to break it
        Utf8Seasoned(14, 20000, 150),
        Utf8Seasoned(15, 16000, 2500),  // lines past the 1,000 characters a row holds
        Utf16Seasoned(16, 20000, 150, false),
        Utf16Seasoned(17, 16000, 1800, true),
        RandomBytes(18, 30001),  // an odd count, read as UTF-16 and as UTF-8
    };
    std::vector<std::string> paths;
    for (size_t i = 0; i < texts.size(); ++i) {
        paths.push_back(dir.File("text" + std::to_string(i) + ".txt"));
        WriteBytes(paths.back(), texts[i]);
    }
    const Config configs[] = {
        {"mixed, no wrap", 0, false, 400, 200, Sans, Fixed},
        {"mixed, wrap, narrow", 0, true, 60, 120, Sans, Tahoma},
        {"mixed, wrap, medium", 0, true, 250, 200, Fixed, Sans},
        {"mixed, wrap, wide", 0, true, 700, 60, Tahoma, Fixed},
        {"long lines, no wrap", 1, false, 300, 150, Fixed, Sans},
        {"long lines, wrap", 1, true, 300, 150, Sans, Fixed},
        {"long lines, wrap, wide", 1, true, 1000, 300, Tahoma, Sans},
        {"many lines, no wrap", 2, false, 300, 200, Sans, Fixed},
        {"many lines, wrap", 2, true, 300, 200, Fixed, Tahoma},
        {"one line, no wrap", 3, false, 300, 200, Sans, Fixed},
        {"one line, wrap", 3, true, 200, 100, Sans, Fixed},
        {"UTF-8, no wrap", 4, false, 400, 200, Sans, Fixed, TextEncoding::Utf8},
        {"UTF-8, wrap, narrow", 4, true, 60, 120, Sans, Tahoma, TextEncoding::Utf8},
        {"UTF-8, wrap, medium", 4, true, 250, 200, Tahoma, Sans, TextEncoding::Utf8},
        {"UTF-8 long lines, no wrap", 5, false, 300, 150, Fixed, Sans, TextEncoding::Utf8},
        {"UTF-8 long lines, wrap", 5, true, 500, 150, Sans, Fixed, TextEncoding::Utf8},
        {"UTF-16 LE, no wrap", 6, false, 400, 200, Sans, Fixed, TextEncoding::Utf16Le},
        {"UTF-16 LE, wrap", 6, true, 120, 200, Fixed, Sans, TextEncoding::Utf16Le},
        {"UTF-16 BE long lines, no wrap", 7, false, 300, 150, Sans, Tahoma, TextEncoding::Utf16Be},
        {"UTF-16 BE long lines, wrap", 7, true, 400, 150, Tahoma, Sans, TextEncoding::Utf16Be},
        {"OEM, wrap", 0, true, 250, 200, Sans, Fixed, TextEncoding::Oem},
        {"random bytes as UTF-16 BE, wrap", 8, true, 90, 150, Sans, Fixed, TextEncoding::Utf16Be},
        {"random bytes as UTF-8, wrap", 8, true, 200, 150, Fixed, Sans, TextEncoding::Utf8},
    };
    MessageBoxCatcher boxes;
    for (const Config& c : configs) {
        SCOPED_TRACE(c.name);
        const std::vector<Record> plain = Session(c, paths[c.text], true);
        const std::vector<Record> quick = Session(c, paths[c.text], false);
        ASSERT_EQ(plain.size(), quick.size());
        for (size_t i = 0; i < plain.size(); ++i) {
            ASSERT_TRUE(Same(plain[i], quick[i]));
            // In UTF-16 every line starts on a character, and every character on an even offset.
            if (c.encoding == TextEncoding::Utf16Le || c.encoding == TextEncoding::Utf16Be) {
                const Record& r = plain[i];
                EXPECT_TRUE((r.bufferStart + r.cursor) % 2 == 0 || r.bufferStart + r.cursor == r.fileSize)
                    << r.step << ": at " << r.bufferStart + r.cursor;
                for (DWORD k = 0; k <= r.block; ++k)
                    EXPECT_EQ(r.blockStarts[k] % 2, 0u) << r.step << ": block " << k;
            }
        }
        // The session reached what it is meant to cover: the end of the file, and the thinned table.
        const Record& end = plain[8];
        ASSERT_EQ(end.step, "End");
        EXPECT_GT(end.bufferStart + end.cursor, end.fileSize / 2) << "End walked";
        if (c.text != 3 || c.wrap) {  // one unwrapped line stays on top, at thumb 0
            EXPECT_GT(end.thumb, 0u) << "End painted";
        }
        if (c.text == 2) {
            EXPECT_GT(end.blockLength, LinesPerBlock) << "the table thinned";
        }
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

// A held context answers from its own font; any other context is asked as ever.
TEST_F(QuickWalks, WidthsComeFromTheContextTheWalkIsGiven)
{
    UseViewFont(Tahoma);
    Viewer viewer(300, 200);
    UpdateTextMetrics(viewer.window());
    Canvas canvas(10, 10, RGB(255, 255, 255));
    LOGFONTA other = {};
    other.lfHeight = -13;
    lstrcpyA(other.lfFaceName, "Courier");
    HFONT courier = CreateFontIndirectA(&other);
    HGDIOBJ previous = SelectObject(canvas.dc(), courier);
    auto expected = [](HDC dc, int c) {
        INT width = 0;
        return GetCharWidthA(dc, c, c, &width) ? width : avgCharWidth;
    };
    int differing = 0;
    {
        ViewFontDC view(viewer.window());
        for (int round = 0; round < 2; ++round) {  // the second round answers from what the first asked
            for (int c = 0; c < 256; ++c) {
                if (c == '\t' || c == '\r' || c == '\n')
                    continue;
                SCOPED_TRACE(c);
                AdvancePen(view.dc(), 0, PenReset);
                EXPECT_EQ(AdvancePen(view.dc(), static_cast<BYTE>(c), PenAdvance), expected(view.dc(), c));
                AdvancePen(canvas.dc(), 0, PenReset);
                EXPECT_EQ(AdvancePen(canvas.dc(), static_cast<BYTE>(c), PenAdvance), expected(canvas.dc(), c));
                if (expected(view.dc(), c) != expected(canvas.dc(), c))
                    ++differing;
            }
        }
        // A holder inside the first one, on another context, and after it the first still answers right.
        { ViewFontDC inner(canvas.dc()); }
        for (int c : {int{'i'}, int{'W'}, 0xE9}) {
            AdvancePen(view.dc(), 0, PenReset);
            EXPECT_EQ(AdvancePen(view.dc(), static_cast<BYTE>(c), PenAdvance), expected(view.dc(), c));
        }
    }
    EXPECT_GT(differing, 0) << "the two fonts must differ for this test to tell them apart";
    SelectObject(canvas.dc(), previous);
    DeleteObject(courier);
}

// Whether another program could rename and delete the file now: the viewer's handle does not
// share deletion, so this fails while the viewer holds the file open.
// Whether no one has the file open: an open that shares nothing is refused while any handle is held,
// whatever that handle shares.
bool FileIsFree(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

TEST_F(QuickWalks, NoHandleStaysOpenAfterAMessage)
{
    TempDir dir;
    const std::string path = dir.File("big.txt");
    WriteBytes(path, Seasoned(21, 400000, 150, false));
    {
        // The probe tells: with the file open as the viewer opens it, it is not free.
        HANDLE open = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(open, INVALID_HANDLE_VALUE);
        EXPECT_FALSE(FileIsFree(path));
        CloseHandle(open);
        ASSERT_TRUE(FileIsFree(path));
    }
    MessageBoxCatcher boxes;
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "wrap" : "no wrap");
        Viewer viewer(300, 200);
        ViewState* s = viewer.state();
        s->wordWrap = wrap ? 1 : 0;
        lstrcpyA(s->path, path.c_str());
        struct Action {
            const char* name;
            void (*run)(Viewer&);
        };
        const Action actions[] = {
            {"Home", [](Viewer& v) { v.Key(VK_HOME); }},
            {"paint", [](Viewer& v) { v.Paint(); }},
            {"End", [](Viewer& v) { v.Key(VK_END); }},
            {"LineUp (paints inside)", [](Viewer& v) { v.Key(VK_UP); }},
            {"PageUp", [](Viewer& v) { v.Key(VK_PRIOR); }},
            {"thumb to the middle", [](Viewer& v) { v.VScroll(SB_THUMBPOSITION, 2000); }},
            {"PageDown", [](Viewer& v) { v.Key(VK_NEXT); }},
            {"LineDown", [](Viewer& v) { v.Key(VK_DOWN); }},
            {"thumb near the top", [](Viewer& v) { v.VScroll(SB_THUMBPOSITION, 100); }},
        };
        for (const Action& action : actions) {
            SCOPED_TRACE(action.name);
            action.run(viewer);
            PumpMessages();
            EXPECT_TRUE(FileIsFree(path));
            viewer.Paint();
            EXPECT_TRUE(FileIsFree(path));
        }
        EXPECT_GT(s->bufferStart, 0u) << "the actions slid the buffer";
    }
    EXPECT_TRUE(boxes.boxes().empty());
    // After End the file can go, and a replacement of another size is seen by the next message.
    Viewer viewer(300, 200);
    lstrcpyA(viewer.state()->path, path.c_str());
    viewer.Key(VK_HOME);
    viewer.Key(VK_END);
    PumpMessages();
    viewer.Paint();
    ASSERT_TRUE(DeleteFileA(path.c_str()));
    WriteBytes(path, std::string(30000, 'y'));
    viewer.VScroll(SB_THUMBPOSITION, 1000);
    viewer.Paint();
    EXPECT_EQ(viewer.state()->fileSize, 30000u);
}

// A file gone between messages: each message that needs it says so once, however many slides it
// would have made.
TEST_F(QuickWalks, AFileGoneIsReportedOncePerMessage)
{
    TempDir dir;
    const std::string path = dir.File("gone.txt");
    WriteBytes(path, Seasoned(31, 200000, 120, false));
    Viewer viewer(300, 200);
    ASSERT_NE(viewer.Load(path), 0);
    MessageBoxCatcher boxes;
    ASSERT_TRUE(DeleteFileA(path.c_str()));
    viewer.Key(VK_END);
    PumpMessages();
    EXPECT_EQ(boxes.boxes().size(), 1u);
    viewer.VScroll(SB_THUMBPOSITION, 3000);
    PumpMessages();
    EXPECT_EQ(boxes.boxes().size(), 2u);
    for (const CaughtBox& box : boxes.boxes())
        EXPECT_EQ(box.text, "Unable to open " + path + ".");
}

}  // namespace
