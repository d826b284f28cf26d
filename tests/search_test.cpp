// Find: matches from the selection and from the top line, both ways, across the search's refills
// and the window's slides, folding, whole words, wrap around, the encodings and the comment window;
// after each the selection is the match, its line is on the page and the block table is the count's.
// Then the dialog, the keys and commands, the progress window and faults on the way.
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
#include "selection/selection.h"
#include "window/progress.h"

using namespace testing_support;

namespace {

std::string Utf8(const std::wstring& text)
{
    std::string bytes(text.size() * 4, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0],
                                      static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(n > 0 ? n : 0);
    return bytes;
}

std::string Utf16Le(const std::wstring& text)
{
    std::string bytes;
    for (wchar_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Where each line starts, wrap off: after every line feed (in UTF-16 LE, every unit 0x000A).
std::vector<ULONGLONG> LineStarts(const std::string& text, bool utf16 = false)
{
    std::vector<ULONGLONG> starts = {0};
    for (size_t i = 0; i < text.size(); ++i) {
        if (!utf16 && text[i] == '\n' && i + 1 < text.size())
            starts.push_back(i + 1);
        if (utf16 && i % 2 == 0 && text[i] == '\n' && i + 1 < text.size() && text[i + 1] == 0 && i + 2 < text.size())
            starts.push_back(i + 2);
    }
    return starts;
}

size_t LineIndexOf(const std::vector<ULONGLONG>& starts, ULONGLONG offset)
{
    return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin() - 1);
}

ULONGLONG TopLineOf(const ViewState* s)
{
    return static_cast<ULONGLONG>(s->block) * s->blockLength + s->lineInBlock;
}

// Every recorded block start up to the top line's block is where the count puts that block's first line.
::testing::AssertionResult TableMatches(const ViewState* s, const std::vector<ULONGLONG>& starts)
{
    for (DWORD k = 0; k <= s->block; ++k) {
        const ULONGLONG line = static_cast<ULONGLONG>(k) * s->blockLength;
        if (line >= starts.size() || s->blockStarts[k] != starts[line])
            return ::testing::AssertionFailure() << "block " << k << " starts at " << s->blockStarts[k];
    }
    return ::testing::AssertionSuccess();
}

// After a match: the selection is exactly it; its line is the top line when it was not on the
// page before, else the top line did not move; the page holds it; the block table is the count's.
void ExpectShown(Viewer& viewer, const std::vector<ULONGLONG>& starts, ULONGLONG topBefore, ULONGLONG start,
                 ULONGLONG stop)
{
    ViewState* s = viewer.state();
    EXPECT_EQ(SelectionStart(s), start);
    EXPECT_EQ(SelectionStop(s), stop);
    const ULONGLONG line = LineIndexOf(starts, start);
    const ULONGLONG lastLine = LineIndexOf(starts, stop - 1);
    const ULONGLONG rows = static_cast<ULONGLONG>(s->linesPerPage);
    const bool wasOnPage = line >= topBefore && lastLine < topBefore + rows;
    if (wasOnPage)
        EXPECT_EQ(TopLineOf(s), topBefore) << "the view moved for a match on the page";
    else
        EXPECT_EQ(TopLineOf(s), line) << "the match's line is not the top line";
    EXPECT_TRUE(line >= TopLineOf(s) && lastLine < TopLineOf(s) + rows) << "the match is not on the page";
    EXPECT_TRUE(TableMatches(s, starts));
    viewer.Paint();
}

FindOptions Options(bool matchCase, bool wholeWords, bool wrapAround, bool up)
{
    FindOptions options;
    options.matchCase = matchCase;
    options.wholeWords = wholeWords;
    options.wrapAround = wrapAround;
    options.up = up;
    return options;
}

// Three hundred lines with "needle" in three casings and one longer word.
std::string Haystack()
{
    std::string text;
    for (int line = 0; line < 300; ++line) {
        text += "row " + std::to_string(line) + " filler";
        if (line == 10)
            text += " needle here";
        if (line == 150)
            text += " NEEDLE there";
        if (line == 280)
            text += " Needles everywhere";
        text += "\n";
    }
    return text;
}

struct FindCase {
    const char* name;
    const wchar_t* pattern;
    FindOptions options;
    int topLine;            // the top line before, moved there with Page Down from the top
    int selectedAt;         // the occurrence (1, 2, 3: lines 10, 150, 280) selected before; 0 for none
    int expected;           // the occurrence found; 0 for none
};

ULONGLONG Occurrence(const std::string& text, int which)
{
    const char* words[] = {"needle here", "NEEDLE there", "Needles everywhere"};
    return text.find(words[which - 1]);
}

TEST(Find, FromTheSelectionAndTheTopLineBothWaysWithCaseWholeWordsAndWrap)
{
    const FindCase cases[] = {
        {"down from the top", L"needle", Options(false, false, true, false), 0, 0, 1},
        {"down from a selection", L"needle", Options(false, false, true, false), 0, 1, 2},
        {"down from the second", L"needle", Options(false, false, true, false), 0, 2, 3},
        {"down, wrap around finds one before the start", L"needle", Options(true, false, true, false), 100, 0, 1},
        {"down, no wrap around finds none", L"needle", Options(true, false, false, false), 100, 0, 0},
        {"down from the top line deep in", L"NEEDLE", Options(true, false, false, false), 100, 0, 2},
        {"up from a selection", L"needle", Options(false, false, true, true), 0, 2, 1},
        {"up from the top line", L"needle", Options(false, false, false, true), 200, 0, 2},
        {"up, wrap around from the first", L"needle", Options(false, false, true, true), 0, 1, 3},
        {"up, no wrap around from the first", L"needle", Options(false, false, false, true), 0, 1, 0},
        {"whole words skip a longer word", L"needle", Options(false, true, true, false), 200, 0, 1},
        {"whole words find the longer word", L"needles", Options(false, true, false, false), 200, 0, 3},
        {"match case", L"Needle", Options(true, false, true, false), 0, 0, 3},
        {"the only match selected: wrap finds it again", L"Needles", Options(true, false, true, false), 0, 3, 3},
    };
    TempDir dir;
    const std::string text = Haystack();
    const std::string path = dir.File("hay.txt");
    WriteBytes(path, text);
    const std::vector<ULONGLONG> starts = LineStarts(text);
    MessageBoxCatcher boxes;
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        Viewer viewer(300, 200);
        ViewState* s = viewer.state();
        ASSERT_NE(viewer.Load(path), 0);
        while (TopLineOf(s) < static_cast<ULONGLONG>(c.topLine)) {
            viewer.Key(VK_NEXT);
            viewer.Paint();
        }
        if (c.selectedAt > 0) {
            const ULONGLONG at = Occurrence(text, c.selectedAt);
            SetSelection(s, at, at + 6);
        }
        const ULONGLONG topBefore = TopLineOf(s);
        const ULONGLONG anchor = s->selectionAnchor, end = s->selectionEnd;
        boxes.Clear();
        const FindResult result = FindAndShow(s, c.pattern, c.options);
        if (c.expected == 0) {
            EXPECT_EQ(result, FindResult::NotFound);
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].caption, "Find");
            EXPECT_EQ(boxes.boxes()[0].text, "Cannot find \"" + std::string(c.pattern, c.pattern + lstrlenW(c.pattern)) + "\".");
            EXPECT_EQ(boxes.boxes()[0].owner, viewer.window());
            EXPECT_EQ(s->selectionAnchor, anchor);
            EXPECT_EQ(s->selectionEnd, end);
            EXPECT_EQ(TopLineOf(s), topBefore);
            continue;
        }
        ASSERT_EQ(result, FindResult::Found);
        EXPECT_TRUE(boxes.boxes().empty());
        const ULONGLONG at = Occurrence(text, c.expected);
        ExpectShown(viewer, starts, topBefore, at, at + lstrlenW(c.pattern));
    }
}

// One match, placed at every offset around the points where the search refills its window and the
// viewer's buffer slides; found both ways, whatever the window's size.
TEST(Find, AMatchAcrossRefillsAndSlidesIsFoundBothWays)
{
    struct Case {
        DWORD window;       // the search's window
        ULONGLONG around;   // offsets around this one
        ULONGLONG size;     // of the file
        int pattern;        // characters of the pattern
    };
    // Forward the first refill comes a window after the start, backward a window before the end.
    const Case cases[] = {
        {4096, 4096, 9000, 10},      {4096, 9000 - 4096, 9000, 10},    {4096, 4096, 9000, 255},
        {4096, 9000 - 4096, 9000, 255}, {65536, 65536, 70000, 255},  {65536, 70000 - 65536, 70000, 255},
        {65536, HalfSize, 70000, 20},   {65536, BufferSize, 70000, 20},
    };
    TempDir dir;
    const std::string path = dir.File("refill.txt");
    MessageBoxCatcher boxes;
    Viewer viewer(300, 200);
    ViewState* s = viewer.state();
    for (const Case& c : cases) {
        searchWindow = c.window;
        std::wstring pattern;
        for (int i = 0; i < c.pattern; ++i)
            pattern += static_cast<wchar_t>('A' + i % 26);
        std::string filler;
        for (int i = 0; filler.size() < c.size; ++i)
            filler += "filler line " + std::to_string(i) + "\n";
        filler.resize(static_cast<size_t>(c.size) - 1);
        filler += "\n";
        const ULONGLONG lowest = c.around > static_cast<ULONGLONG>(c.pattern) + 12 ? c.around - c.pattern - 12 : 0;
        for (ULONGLONG at = lowest; at <= c.around + 12; at += (c.pattern > 40 ? 7 : 1)) {
            SCOPED_TRACE(::testing::Message() << "window " << c.window << ", pattern " << c.pattern << " at " << at);
            std::string text = filler;
            text.replace(static_cast<size_t>(at), pattern.size(), std::string(pattern.begin(), pattern.end()));
            WriteBytes(path, text);
            ASSERT_NE(viewer.Load(path), 0);
            const std::vector<ULONGLONG> starts = LineStarts(text);
            for (bool up : {false, true}) {
                SetSelection(s, 0, 0);
                if (up) {
                    viewer.Key(VK_END);
                    PumpMessages();
                    viewer.Paint();
                }
                const ULONGLONG topBefore = TopLineOf(s);
                ASSERT_EQ(FindAndShow(s, pattern.c_str(), Options(true, false, false, up)), FindResult::Found)
                    << (up ? "up" : "down");
                ExpectShown(viewer, starts, topBefore, at, at + pattern.size());
            }
        }
    }
    searchWindow = ReadAhead::Size;
    EXPECT_TRUE(boxes.boxes().empty());
}

struct TextCase {
    const char* name;
    std::string bytes;
    const wchar_t* pattern;
    FindOptions options;
    long long expected;     // offset of the match; -1 for none
    bool utf16 = false;
};

TEST(Find, EdgesOfTheFileUpperHalfLettersAndTheEncodings)
{
    const std::wstring greek = L"\x0395\x03BB\x03BB\x03AC\x03B4\x03B1";  // Ελλάδα
    const std::wstring latin16 = L"\x00C9" L"T\x00E9 " + greek;
    const std::string greek8 = Utf8(L"\x03B1\x03B2 " + greek + L" \x03B3\n" + L"\x00C9" L"cole " + greek + L"\n");
    const std::string greek16 = std::string("\xFF\xFE", 2) + Utf16Le(L"ab " + greek + L" cd\n" + L"\x00E9" L"t\x00C9 " + greek + L"\n");
    const std::string tail = std::string(20000, 'x') + "\nno final line feed: the end";
    std::string longLine(255, 'q');
    const std::string longText = "start\n" + std::string(300, 'z') + "\n" + longLine + "q\n";
    std::wstring longPattern(longLine.begin(), longLine.end());
    const bool westernAnsi = GetACP() == 1252;
    const std::string ansi = "ecole \xC9" "COLE \xE9" "cole \xC9" "cole\n";
    std::vector<TextCase> cases = {
        {"the last bytes, no final line feed", tail, L"the end", Options(true, false, false, false),
         static_cast<long long>(tail.size() - 7)},
        {"the last bytes backward", tail, L"the end", Options(true, false, true, true), static_cast<long long>(tail.size() - 7)},
        {"a pattern longer than the file", "short\n", L"a pattern longer than the file", Options(false, false, true, false), -1},
        {"a 255-character pattern", longText, longPattern.c_str(), Options(true, false, false, false), 307},
        {"a 255-character pattern, up", longText, longPattern.c_str(), Options(false, false, true, true), 308},
        {"UTF-8, match case", greek8, greek.c_str(), Options(true, false, false, false),
         static_cast<long long>(greek8.find(Utf8(greek)))},
        {"UTF-8, no match case, a Latin-1 capital", greek8, L"\x00E9" L"COLE", Options(false, false, false, false),
         static_cast<long long>(greek8.find("\xC3\x89" "cole"))},
        {"UTF-8, match case, a Latin-1 capital", greek8, L"\x00E9" L"cole", Options(true, false, true, false), -1},
        {"UTF-8, whole word, upward", greek8, greek.c_str(), Options(false, true, true, true),
         static_cast<long long>(greek8.rfind(Utf8(greek)))},
        {"UTF-16, match case", greek16, greek.c_str(), Options(true, false, false, false), 8, true},
        {"UTF-16, no match case", greek16, latin16.c_str(), Options(false, false, false, false),
         static_cast<long long>(greek16.find(Utf16Le(L"\x00E9" L"t"))), true},
        {"UTF-16, no match on an odd offset",
         std::string("\xFF\xFE", 2) + Utf16Le(std::wstring{wchar_t(0x4100), wchar_t(0x4200), wchar_t(0)}), L"AB",
         Options(false, false, true, false), -1, true},
    };
    if (westernAnsi) {
        cases.push_back({"ANSI, upper half, no match case", ansi, L"\x00E9" L"COLE", Options(false, false, false, false), 6});
        cases.push_back({"ANSI, upper half, match case", ansi, L"\x00C9" L"cole", Options(true, false, false, false),
                         static_cast<long long>(ansi.rfind("\xC9" "cole"))});
        cases.push_back({"ANSI, upper half, whole words", ansi, L"\x00E9" L"cole", Options(false, true, true, true),
                         static_cast<long long>(ansi.rfind("\xC9" "cole"))});
    }
    TempDir dir;
    MessageBoxCatcher boxes;
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("case.txt");
        WriteBytes(path, c.bytes);
        Viewer viewer(300, 200);
        ViewState* s = viewer.state();
        ASSERT_NE(viewer.Load(path), 0);
        boxes.Clear();
        const FindResult result = FindAndShow(s, c.pattern, c.options);
        if (c.expected < 0) {
            EXPECT_EQ(result, FindResult::NotFound);
            EXPECT_EQ(boxes.boxes().size(), 1u);
            EXPECT_FALSE(HasSelection(s));
            continue;
        }
        ASSERT_EQ(result, FindResult::Found);
        const ULONGLONG length = c.utf16 ? 2 * lstrlenW(c.pattern)
                                 : s->encoding == TextEncoding::Utf8 ? Utf8(c.pattern).size() : lstrlenW(c.pattern);
        const ULONGLONG stop = c.expected + length;
        EXPECT_EQ(SelectionStart(s), static_cast<ULONGLONG>(c.expected));
        EXPECT_EQ(SelectionStop(s), stop);
        ExpectShown(viewer, LineStarts(c.bytes, c.utf16), 0, c.expected, stop);
    }
}

// A comment window searches the comment's bytes, not the file's before it.
TEST(Find, ACommentWindowSearchesTheCommentOnly)
{
    TempDir dir;
    const std::string comment = "the comment says hello\nand more\n";
    const std::string file = "hello before the comment\n" + std::string(5000, 'p') + comment;
    const std::string path = dir.File("c.zip");
    WriteBytes(path, file);
    MessageBoxCatcher boxes;
    Viewer viewer(300, 200, true);
    ViewState* s = viewer.state();
    s->fileSize = comment.size();
    ASSERT_NE(viewer.Load(path), 0);
    ASSERT_EQ(FindAndShow(s, L"hello", Options(false, false, true, false)), FindResult::Found);
    EXPECT_EQ(SelectionStart(s), comment.find("hello"));
    EXPECT_EQ(SelectionStop(s), comment.find("hello") + 5);
    EXPECT_EQ(FindAndShow(s, L"before", Options(false, false, true, false)), FindResult::NotFound);
    EXPECT_EQ(FindAndShow(s, L"ppp", Options(false, false, true, true)), FindResult::NotFound);
    EXPECT_EQ(SelectionStart(s), comment.find("hello"));
    EXPECT_EQ(boxes.boxes().size(), 2u);
}

}  // namespace
