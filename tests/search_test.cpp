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
#include "window/window.h"

using namespace testing_support;

namespace {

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
        // Every start from wholly before the point to wholly after it; a long pattern by steps.
        const ULONGLONG lowest = c.around > static_cast<ULONGLONG>(c.pattern) + 6 ? c.around - c.pattern - 6 : 0;
        const int step = std::max(1, c.pattern / 8);
        for (ULONGLONG at = lowest; at <= c.around + 6; at += step) {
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

// Wrap off, a match out of sight to the right shifts the text so that it starts a third across the
// window; one in sight does not move it; one out of sight to the left shifts back.
TEST(Find, TheTextShiftsSidewaysToShowAMatch)
{
    TempDir dir;
    const std::string text = "short\n" + std::string(100, 'x') + "TARGET\nmore\n";
    const std::string path = dir.File("wide.txt");
    WriteBytes(path, text);
    MessageBoxCatcher boxes;
    Viewer viewer(300, 200);
    ViewState* s = viewer.state();
    ASSERT_NE(viewer.Load(path), 0);
    const int x = 100 * CharWidth('x') + 3;
    const int third = s->clientWidth / 3;
    ASSERT_GT(x, s->clientWidth) << "the match would be in sight";
    ASSERT_EQ(FindAndShow(s, L"TARGET", Options(true, false, true, false)), FindResult::Found);
    EXPECT_EQ(TopLineOf(s), 0u);
    const int drawn = x + s->columnShift * avgCharWidth;
    EXPECT_GE(drawn, third - avgCharWidth);
    EXPECT_LE(drawn, third + avgCharWidth);
    EXPECT_EQ(GetScrollPos(viewer.window(), SB_HORZ), -s->columnShift);
    viewer.Paint();
    const int shift = s->columnShift;
    ASSERT_EQ(FindAndShow(s, L"TARGET", Options(true, false, true, false)), FindResult::Found);
    EXPECT_EQ(s->columnShift, shift) << "a match in sight moved the text";
    ASSERT_EQ(FindAndShow(s, L"short", Options(true, false, true, true)), FindResult::Found);
    EXPECT_EQ(s->columnShift, 0);
    EXPECT_TRUE(boxes.boxes().empty());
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

namespace {

// The boxes that were message boxes (the dialogs are caught too, with no text).
std::vector<CaughtBox> Messages(const MessageBoxCatcher& boxes)
{
    std::vector<CaughtBox> messages;
    for (const CaughtBox& box : boxes.boxes())
        if (!box.text.empty())
            messages.push_back(box);
    return messages;
}

// A key with Ctrl and Shift held as said, as the thread's key state shows them.
void Press(Viewer& viewer, WPARAM key, bool control, bool shift)
{
    BYTE keys[256], saved[256];
    GetKeyboardState(saved);
    std::copy(saved, saved + 256, keys);
    keys[VK_CONTROL] = control ? 0x80 : 0;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    viewer.Key(key);
    SetKeyboardState(saved);
}

HWND FindDialog()
{
    return FindWindowA("#32770", "Find");
}

struct FindDialogSeen {
    std::wstring text;
    DWORD selection = 0;        // EM_GETSEL
    UINT matchCase = 0, wholeWords = 0, wrapAround = 0, up = 0, down = 0;
    BOOL findEnabled = FALSE;
    LRESULT limit = 0;
    HWND owner = nullptr;
    RECT place{};
};

FindDialogSeen Look(HWND dialog)
{
    FindDialogSeen seen;
    WCHAR text[300] = L"";
    GetDlgItemTextW(dialog, IDC_FINDTEXT, text, 300);
    seen.text = text;
    seen.selection = static_cast<DWORD>(SendDlgItemMessageW(dialog, IDC_FINDTEXT, EM_GETSEL, 0, 0));
    seen.matchCase = IsDlgButtonChecked(dialog, IDC_MATCHCASE);
    seen.wholeWords = IsDlgButtonChecked(dialog, IDC_WHOLEWORDS);
    seen.wrapAround = IsDlgButtonChecked(dialog, IDC_WRAPAROUND);
    seen.up = IsDlgButtonChecked(dialog, IDC_FINDUP);
    seen.down = IsDlgButtonChecked(dialog, IDC_FINDDOWN);
    seen.findEnabled = IsWindowEnabled(GetDlgItem(dialog, IDOK));
    seen.limit = SendDlgItemMessageW(dialog, IDC_FINDTEXT, EM_GETLIMITTEXT, 0, 0);
    seen.owner = GetWindow(dialog, GW_OWNER);
    GetWindowRect(dialog, &seen.place);
    return seen;
}

// The dialog as it first shows, and what each way of asking for a search finds; the last text and
// options come back at the next opening. (The first test to open the dialog: no search is known yet.)
TEST(FindDialog, DefaultsKeysCommandsAndTheLastSearchRemembered)
{
    TempDir dir;
    const std::string text = Haystack();
    const std::string path = dir.File("hay.txt");
    WriteBytes(path, text);
    MessageBoxCatcher boxes;
    // Wider than the dialog, so that centring it keeps it on the screen.
    Viewer viewer(600, 300);
    ViewState* s = viewer.state();
    ASSERT_NE(viewer.Load(path), 0);
    FindDialogSeen seen;
    const auto answer = [&](const wchar_t* pattern, bool matchCase, bool up, int button) {
        return [&seen, pattern, matchCase, up, button] {
            HWND dialog = FindDialog();
            seen = Look(dialog);
            if (pattern != nullptr)
                SetDlgItemTextW(dialog, IDC_FINDTEXT, pattern);
            CheckDlgButton(dialog, IDC_MATCHCASE, matchCase ? BST_CHECKED : BST_UNCHECKED);
            CheckRadioButton(dialog, IDC_FINDUP, IDC_FINDDOWN, up ? IDC_FINDUP : IDC_FINDDOWN);
            PostMessageA(dialog, WM_COMMAND, button, 0);
        };
    };
    const auto expectSelected = [&](int occurrence, const char* after) {
        const ULONGLONG at = Occurrence(text, occurrence);
        EXPECT_EQ(SelectionStart(s), at) << after;
        EXPECT_EQ(SelectionStop(s), at + 6) << after;
        viewer.Paint();
    };
    {
        // F3 before any search asks for one.
        AtMessageBox probe(answer(L"needle", false, false, IDOK));
        Press(viewer, VK_F3, false, false);
        ASSERT_TRUE(probe.ran());
    }
    EXPECT_EQ(seen.text, L"");
    EXPECT_FALSE(seen.findEnabled);
    EXPECT_EQ(seen.matchCase, static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(seen.wholeWords, static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(seen.wrapAround, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(seen.down, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(seen.limit, MaxFindText);
    EXPECT_EQ(seen.owner, viewer.window());
    RECT over;
    GetWindowRect(viewer.window(), &over);
    EXPECT_LE(std::abs((seen.place.left + seen.place.right) - (over.left + over.right)), 2) << "not centred across";
    EXPECT_LE(std::abs((seen.place.top + seen.place.bottom) - (over.top + over.bottom)), 2) << "not centred down";
    expectSelected(1, "F3 through the dialog");
    {
        AtMessageBox probe([] {});
        Press(viewer, VK_F3, false, false);
        expectSelected(2, "F3");
        Press(viewer, VK_F3, false, true);
        expectSelected(1, "Shift+F3");
        SendMessageA(viewer.window(), WM_COMMAND, CMD_FINDNEXT, 0);
        expectSelected(2, "Find Next");
        SendMessageA(viewer.window(), WM_COMMAND, CMD_FINDPREVIOUS, 0);
        expectSelected(1, "Find Previous");
        EXPECT_FALSE(probe.ran()) << "a dialog came up for a repeated search";
    }
    {
        // Ctrl+F: the last text, selected; match case and upward from the first occurrence.
        AtMessageBox probe(answer(L"NEEDLE", true, true, IDOK));
        Press(viewer, 'F', true, false);
        ASSERT_TRUE(probe.ran());
    }
    EXPECT_EQ(seen.text, L"needle");
    EXPECT_EQ(LOWORD(seen.selection), 0u);
    EXPECT_EQ(HIWORD(seen.selection), 6u);
    EXPECT_TRUE(seen.findEnabled);
    expectSelected(2, "Ctrl+F, match case, up, wrapping");
    {
        // The command: the options as last chosen; Cancel changes nothing.
        AtMessageBox probe(answer(nullptr, true, true, IDCANCEL));
        SendMessageA(viewer.window(), WM_COMMAND, CMD_FIND, 0);
        ASSERT_TRUE(probe.ran());
    }
    EXPECT_EQ(seen.text, L"NEEDLE");
    EXPECT_EQ(seen.matchCase, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(seen.up, static_cast<UINT>(BST_CHECKED));
    expectSelected(2, "Cancel");
    // A pattern found nowhere: the message, owned by the viewer; the selection stays.
    {
        AtMessageBox probe(answer(L"absent words", false, false, IDOK));
        SendMessageA(viewer.window(), WM_COMMAND, CMD_FIND, 0);
    }
    const std::vector<CaughtBox> messages = Messages(boxes);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Find");
    EXPECT_EQ(messages[0].text, "Cannot find \"absent words\".");
    EXPECT_EQ(messages[0].owner, viewer.window());
    expectSelected(2, "not found");
    EXPECT_EQ(FindDialog(), nullptr);
}

// While the dialog is up the viewer's own messages still come: a second Find is not opened over
// the first, and a viewer destroyed meanwhile ends the dialog and the action without touching it.
TEST(FindDialog, OneAtATimeAndAViewerDestroyedUnderIt)
{
    TempDir dir;
    const std::string path = dir.File("hay.txt");
    WriteBytes(path, Haystack());
    MessageBoxCatcher boxes;
    static HWND viewerUnderTest = nullptr;
    // Twice: the first dialog a process makes leaves the system's own objects behind, once; the
    // second may not cost a GDI object.
    int headroom = 0;
    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            headroom = GdiHeadroom();
        boxes.Clear();
        Viewer viewer(600, 300);
        ASSERT_NE(viewer.Load(path), 0);
        viewerUnderTest = viewer.window();
        AtMessageBox probe([] {
            PostMessageA(viewerUnderTest, WM_COMMAND, CMD_FIND, 0);
            PostMessageA(viewerUnderTest, WM_KEYDOWN, VK_F3, 0);
            PostMessageA(FindDialog(), WM_COMMAND, IDCANCEL, 0);
        });
        SendMessageA(viewer.window(), WM_COMMAND, CMD_FIND, 0);
        ASSERT_TRUE(probe.ran());
        PumpMessages();
        size_t dialogs = 0;
        for (const CaughtBox& box : boxes.boxes())
            dialogs += box.caption == "Find" ? 1 : 0;
        EXPECT_EQ(dialogs, 1u);
        EXPECT_EQ(viewer.state()->dialogUp, 0);
    }
    EXPECT_EQ(GdiHeadroom(), headroom);
    {
        Viewer viewer(600, 300);
        ASSERT_NE(viewer.Load(path), 0);
        viewerUnderTest = viewer.window();
        AtMessageBox probe([] { DestroyWindow(viewerUnderTest); });
        SendMessageA(viewer.window(), WM_COMMAND, CMD_GOTO, 0);
        ASSERT_TRUE(probe.ran());
        EXPECT_FALSE(IsWindow(viewerUnderTest));
        EXPECT_EQ(FindWindowA("#32770", "Go To"), nullptr);
    }
    for (const CaughtBox& box : boxes.boxes())
        EXPECT_TRUE(box.text.empty()) << "a message: " << box.text;
}

// -- Progress and faults ----------------------------------------------------------------------

class Progress : public ::testing::Test {
protected:
    void SetUp() override
    {
        progressDelay = 0;
        text_ = RandomText(7, 2000000, 80) + "\nthe end\n";
        path_ = dir_.File("two.txt");
        WriteBytes(path_, text_);
    }
    void TearDown() override
    {
        progressDelay = 500;
    }
    TempDir dir_;
    std::string text_;
    std::string path_;
};

TEST_F(Progress, EscAndCancelStopAFindWithViewAndSelectionAsTheyWere)
{
    enum class Stop { Esc, Cancel, None };
    const Stop stops[] = {Stop::Esc, Stop::Cancel, Stop::None};
    MessageBoxCatcher boxes;
    for (Stop stop : stops) {
        SCOPED_TRACE(static_cast<int>(stop));
        Viewer viewer(300, 200);
        ViewState* s = viewer.state();
        ASSERT_NE(viewer.Load(path_), 0);
        viewer.Key(VK_NEXT);
        viewer.Paint();
        SetSelection(s, 10, 20);
        const DWORD block = s->block, lineInBlock = s->lineInBlock;
        boxes.Clear();
        void (*whenUp)(HWND) = nullptr;
        switch (stop) {
        case Stop::Esc: whenUp = [](HWND cancel) { PostMessageA(cancel, WM_KEYDOWN, VK_ESCAPE, 0); }; break;
        case Stop::Cancel: whenUp = [](HWND cancel) { PostMessageA(cancel, BM_CLICK, 0, 0); }; break;
        case Stop::None: break;
        }
        ProgressWatch watch(whenUp);
        const FindResult result = FindAndShow(s, L"absent from the text", Options(false, false, true, false));
        EXPECT_EQ(watch.shown(), 1);
        EXPECT_EQ(watch.text(), "Searching...");
        EXPECT_EQ(FindWindowA(ProgressClass, nullptr), nullptr);
        EXPECT_EQ(s->operation, nullptr);
        EXPECT_EQ(s->selectionAnchor, 10u);
        EXPECT_EQ(s->selectionEnd, 20u);
        EXPECT_EQ(s->block, block);
        EXPECT_EQ(s->lineInBlock, lineInBlock);
        EXPECT_EQ(result, stop == Stop::None ? FindResult::NotFound : FindResult::Stopped);
        EXPECT_EQ(Messages(boxes).size(), stop == Stop::None ? 1u : 0u);
    }
}

// The file deleted, truncated or grown while the progress window of a Find or a Go To is up: at most one
// message, no hang, and the viewer goes on inside the file.
TEST_F(Progress, FaultsDuringAFindOrAGoTo)
{
    struct Case {
        const char* name;
        void (*fault)(HWND);
        bool goTo;  // during a Go To, else a Find
    };
    static std::string faulted;
    const auto deleted = [](HWND) { DeleteFileA(faulted.c_str()); };
    const Case cases[] = {
        {"deleted", deleted, false},
        {"deleted during Go To", deleted, true},
        {"truncated",
         [](HWND) {
             // Shared as the viewer shares it: the viewer holds the file while the search runs.
             HANDLE file = CreateFileA(faulted.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
             SetFilePointer(file, 1000, nullptr, FILE_BEGIN);
             SetEndOfFile(file);
             CloseHandle(file);
         },
         false},
        {"grown", [](HWND) { WritePieces(faulted, {{ReadBytes(faulted).size(), std::string(100000, 'g') + "\n"}}); },
         false},
        {"grown during Go To",
         [](HWND) { WritePieces(faulted, {{ReadBytes(faulted).size(), std::string(100000, 'g') + "\n"}}); }, true},
    };
    MessageBoxCatcher boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        faulted = dir_.File("fault-" + std::to_string(&c - cases) + ".txt");
        WriteBytes(faulted, text_);
        Viewer viewer(300, 200);
        ViewState* s = viewer.state();
        ASSERT_NE(viewer.Load(faulted), 0);
        boxes.Clear();
        {
            ProgressWatch watch(c.fault);
            UserAction action(s);
            if (c.goTo)
                GoTo(s, ParseGoTo("99%"));
            else
                FindAndShow(s, L"absent from the text", Options(false, false, true, false));
            EXPECT_EQ(watch.shown(), 1);
        }
        EXPECT_LE(Messages(boxes).size(), 1u);
        EXPECT_EQ(s->operation, nullptr);
        Invariants inv(ReadBytes(faulted));
        for (WPARAM key : {WPARAM{VK_NEXT}, WPARAM{VK_DOWN}, WPARAM{VK_END}, WPARAM{VK_HOME}}) {
            boxes.Clear();
            viewer.Key(key);
            PumpMessages();
            viewer.Paint();
            EXPECT_LE(Messages(boxes).size(), 1u) << "key " << key;
            EXPECT_LT(s->block, BlockCapacity);
            EXPECT_LE(s->thumb, static_cast<DWORD>(s->scrollMax));
        }
        if (std::string(c.name).find("deleted") == std::string::npos) {
            inv.Reloaded();
            EXPECT_TRUE(inv.Check(s));
        }
    }
}

}  // namespace
