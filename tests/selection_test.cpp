// The mouse and the clipboard: the wheel, selecting by presses and drags, the selection's paint,
// copying, and the context menu, through real messages to real windows.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "filewindow/filewindow.h"
#include "harness.h"
#include "layout/layout.h"
#include "res/resource.h"
#include "selection/selection.h"

using namespace testing_support;

namespace {

// A fixed-pitch bitmap face: every character one width, ink exactly black, so cells and pixels can
// be worked out without the library.
constexpr FontChoice Mono = {"Courier", -13, FIXED_PITCH | FF_MODERN};
const COLORREF White = RGB(255, 255, 255);
const COLORREF Red = RGB(255, 0, 0);

// The keyboard state with these keys held, as the key handler reads it; given back at the end.
class HeldKeys {
public:
    explicit HeldKeys(std::initializer_list<int> keys)
    {
        GetKeyboardState(saved_);
        BYTE held[256];
        memcpy(held, saved_, sizeof held);
        for (int key : keys)
            held[key] = 0x80;
        SetKeyboardState(held);
    }
    ~HeldKeys() { SetKeyboardState(saved_); }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    BYTE saved_[256];
};

// A wheel setting of the system for one test, put back after it.
class WheelSetting {
public:
    WheelSetting(UINT get, UINT set, UINT value) : set_(set)
    {
        SystemParametersInfoA(get, 0, &saved_, 0);
        SystemParametersInfoA(set_, value, nullptr, 0);
    }
    ~WheelSetting() { SystemParametersInfoA(set_, saved_, nullptr, 0); }
    WheelSetting(const WheelSetting&) = delete;
    WheelSetting& operator=(const WheelSetting&) = delete;

private:
    UINT set_;
    UINT saved_ = 0;
};

std::wstring ClipboardText()
{
    std::wstring text;
    if (!OpenClipboard(nullptr))
        return L"<clipboard not opened>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

std::string ClipboardBytes(UINT format)
{
    std::string text;
    if (!OpenClipboard(nullptr))
        return "<clipboard not opened>";
    if (HANDLE data = GetClipboardData(format)) {
        text = static_cast<const char*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

void PutClipboardText(const std::wstring& text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(data), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(data);
    SetClipboardData(CF_UNICODETEXT, data);
    CloseClipboard();
}

// Line feeds without a carriage return before them become CR LF, as a copy gives them.
std::wstring WithCrLf(const std::wstring& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r'))
            out += L'\r';
        out += text[i] == 0 ? L' ' : text[i];
    }
    return out;
}

enum class Form { Ansi, Utf8, Utf16Le };

// A file's bytes in a form, and where each character of each line starts.
struct Encoded {
    std::string bytes;
    std::vector<std::vector<size_t>> starts;  // line, character: offset; one more per line for its end
};

Encoded Encode(const std::vector<std::wstring>& lines, Form form)
{
    Encoded out;
    if (form == Form::Utf16Le)
        out.bytes = "\xFF\xFE";
    for (const std::wstring& line : lines) {
        out.starts.emplace_back();
        for (wchar_t c : line + L"\n") {
            out.starts.back().push_back(out.bytes.size());
            if (form == Form::Utf16Le) {
                out.bytes += static_cast<char>(c & 0xFF);
                out.bytes += static_cast<char>(c >> 8);
            } else {
                char bytes[8];
                const int n = form == Form::Utf8
                                  ? WideCharToMultiByte(CP_UTF8, 0, &c, 1, bytes, sizeof bytes, nullptr, nullptr)
                                  : WideCharToMultiByte(CP_ACP, 0, &c, 1, bytes, sizeof bytes, nullptr, nullptr);
                out.bytes.append(bytes, n);
            }
        }
    }
    return out;
}

std::wstring Decode(const std::string& bytes, Form form)
{
    if (form == Form::Utf16Le) {
        std::wstring text;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text += static_cast<wchar_t>(static_cast<BYTE>(bytes[i]) | static_cast<BYTE>(bytes[i + 1]) << 8);
        return text;
    }
    const UINT page = form == Form::Utf8 ? CP_UTF8 : CP_ACP;
    const int n = MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], n);
    return text;
}

// Where each character of a row starts, in pixels from the client's left, worked out from one width
// and the tab stops; the entry after the last is where the row's text ends.
std::vector<int> CellEdges(const std::wstring& row, int shift = 0)
{
    const int width = CharWidth('a');
    const int origin = shift * avgCharWidth;
    std::vector<int> edges;
    int x = origin + 3;
    for (wchar_t c : row) {
        edges.push_back(x);
        if (c == L'\t') {
            for (int i = 0; i < TabStopCount; ++i)
                if (origin + 8 * avgCharWidth * i > x) {
                    x = origin + 8 * avgCharWidth * i;
                    break;
                }
        } else {
            x += width;
        }
    }
    edges.push_back(x);
    return edges;
}

// Counts the paints a window gets.
class PaintCounter {
public:
    explicit PaintCounter(HWND window) : window_(window)
    {
        counter_ = this;
        original_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaintCounter::Proc)));
    }
    ~PaintCounter()
    {
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
        counter_ = nullptr;
    }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;
    int paints = 0;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_PAINT && counter_ != nullptr)
            ++counter_->paints;
        return CallWindowProcA(counter_->original_, window, message, wParam, lParam);
    }
    static PaintCounter* counter_;
    HWND window_;
    WNDPROC original_;
};
PaintCounter* PaintCounter::counter_ = nullptr;

// One file in one in-process viewer, in the fixed-pitch face, rows whole rows high.
class View {
public:
    View(const std::string& bytes, int columns, int rows, bool wrap = false) : font_(Mono)
    {
        const int width = columns * CharWidth('a') + 3;
        height_ = rows * RowHeight();
        path_ = dir_.File("view.txt");
        WriteBytes(path_, bytes);
        viewer_ = std::make_unique<Viewer>(width, height_);
        if (wrap) {
            SendMessageA(window(), WM_COMMAND, CMD_WORDWRAP, 0);
            viewer_->SetClientSize(width, height_);
        }
        loaded_ = viewer_->Load(path_) != 0 && state()->linesPerPage == rows;
    }
    static int RowHeight()
    {
        HDC dc = GetDC(nullptr);
        HFONT font = CreateFontIndirectA(&viewFont);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICA metrics;
        GetTextMetricsA(dc, &metrics);
        DeleteObject(SelectObject(dc, old));
        ReleaseDC(nullptr, dc);
        return metrics.tmHeight + 1;
    }
    bool loaded() const { return loaded_; }
    HWND window() const { return viewer_->window(); }
    ViewState* state() const { return viewer_->state(); }
    Viewer& viewer() { return *viewer_; }
    const std::string& path() const { return path_; }
    int height() const { return height_; }
    DWORD TopLine() const { return state()->block * state()->blockLength + state()->lineInBlock; }

    LRESULT Send(UINT message, WPARAM wParam, POINT at)
    {
        return SendMessageA(window(), message, wParam, MAKELPARAM(at.x, at.y));
    }
    void Press(POINT at, WPARAM keys = MK_LBUTTON) { Send(WM_LBUTTONDOWN, keys, at); }
    void Move(POINT at) { Send(WM_MOUSEMOVE, MK_LBUTTON, at); }
    void Release(POINT at) { Send(WM_LBUTTONUP, 0, at); }
    void Drag(POINT from, POINT to)
    {
        Press(from);
        Move(to);
        Release(to);
        viewer_->Paint();
    }
    LRESULT Wheel(int delta, WORD keys = 0, UINT message = WM_MOUSEWHEEL)
    {
        const LRESULT result = SendMessageA(window(), message, MAKEWPARAM(keys, static_cast<WORD>(delta)), 0);
        viewer_->Paint();
        return result;
    }
    LRESULT Key(WPARAM key, std::initializer_list<int> held = {})
    {
        HeldKeys keys(held);
        return SendMessageA(window(), WM_KEYDOWN, key, 0);
    }
    std::wstring Copy()
    {
        Key('C', {VK_CONTROL});
        return ClipboardText();
    }

private:
    TempDir dir_;
    ScopedViewFont font_;
    std::string path_;
    std::unique_ptr<Viewer> viewer_;
    int height_ = 0;
    bool loaded_ = false;
};

// A point inside the cell of a character, nearer its left edge.
POINT AtCell(const std::vector<int>& edges, int column, int row)
{
    const int left = edges[static_cast<size_t>(column)];
    const int right = edges[static_cast<size_t>(column) + 1];
    return {left + (right - left) / 4, row * View::RowHeight() + View::RowHeight() / 2};
}

// ---------------------------------------------------------------------------------------------
// The wheel

std::string Lines(int count)
{
    return NumberedLines(count, 20);
}

TEST(Wheel, NotchesMoveTheLinesTheSystemSays)
{
    struct Case {
        const char* name;
        UINT lines;
        std::vector<int> deltas;
        DWORD startLine;
        DWORD topLine;
    };
    const Case cases[] = {
        {"a notch, 3 lines", 3, {-120}, 0, 3},
        {"four quarter notches, 3 lines", 3, {-30, -30, -30, -30}, 0, 3},
        {"three quarter notches leave a quarter", 3, {-30, -30, -30}, 0, 2},
        {"a notch, 7 lines", 7, {-120}, 0, 7},
        {"a notch and back", 3, {-120, 120}, 0, 0},
        {"up from line 40", 3, {240}, 40, 34},
        {"up past the top", 3, {600}, 10, 0},
        {"down into the next block", 3, {-120}, 48, 51},
        {"a page", WHEEL_PAGESCROLL, {-120}, 0, 9},
        {"a page up", WHEEL_PAGESCROLL, {120}, 30, 21},
        {"no lines", 0, {-120}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WheelSetting lines(SPI_GETWHEELSCROLLLINES, SPI_SETWHEELSCROLLLINES, c.lines);
        View view(Lines(200), 30, 10);
        ASSERT_TRUE(view.loaded());
        for (DWORD i = 0; i < c.startLine; ++i) {
            view.Key(VK_DOWN);
            view.viewer().Paint();
        }
        for (int delta : c.deltas)
            EXPECT_EQ(view.Wheel(delta), 0);
        EXPECT_EQ(view.TopLine(), c.topLine);
        EXPECT_EQ(view.viewer().TopOffset(), c.topLine * 20);
    }
}

// However many lines a message moves, the window is painted once, and at the end nothing moves.
TEST(Wheel, OneRepaintPerMessageAndNothingAtTheEnd)
{
    WheelSetting lines(SPI_GETWHEELSCROLLLINES, SPI_SETWHEELSCROLLLINES, 3);
    View view(Lines(25), 30, 10);
    ASSERT_TRUE(view.loaded());
    {
        PaintCounter counter(view.window());
        SendMessageA(view.window(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-360)), 0);
        EXPECT_EQ(counter.paints, 1);
        EXPECT_EQ(view.TopLine(), 9u);
        EXPECT_FALSE(view.viewer().NeedsPaint());
    }
    // Lines 15 ... 24 on the page: the end is there, so down moves nothing and paints nothing.
    view.Wheel(-120);
    view.Wheel(-120);
    EXPECT_EQ(view.TopLine(), 15u);
    PaintCounter counter(view.window());
    const DWORD thumb = view.state()->thumb;
    SendMessageA(view.window(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(view.TopLine(), 15u);
    EXPECT_EQ(view.state()->thumb, thumb);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_FALSE(view.viewer().NeedsPaint());
}

// Sideways: the tilt and Shift with the wheel, by the system's characters, within 0 ... 160, and
// only while lines do not wrap.
TEST(Wheel, SidewaysShiftsWithinTheRangeAndOnlyUnwrapped)
{
    WheelSetting chars(SPI_GETWHEELSCROLLCHARS, SPI_SETWHEELSCROLLCHARS, 3);
    View view(Lines(50), 30, 10);
    ASSERT_TRUE(view.loaded());
    EXPECT_EQ(view.Wheel(120, 0, WM_MOUSEHWHEEL), 0);
    EXPECT_EQ(view.state()->columnShift, -3);
    view.Wheel(-120, MK_SHIFT);
    EXPECT_EQ(view.state()->columnShift, -6);
    view.Wheel(120, MK_SHIFT);
    EXPECT_EQ(view.state()->columnShift, -3);
    EXPECT_EQ(view.TopLine(), 0u) << "Shift turns the wheel sideways only";
    view.Wheel(-240, 0, WM_MOUSEHWHEEL);
    EXPECT_EQ(view.state()->columnShift, 0);
    view.Wheel(-120, 0, WM_MOUSEHWHEEL);
    EXPECT_EQ(view.state()->columnShift, 0);
    for (int i = 0; i < 60; ++i)
        view.Wheel(120, 0, WM_MOUSEHWHEEL);
    EXPECT_EQ(view.state()->columnShift, -MaxColumnShift);
    EXPECT_EQ(GetScrollPos(view.window(), SB_HORZ), MaxColumnShift);

    View wrapped(Lines(50), 30, 10, true);
    ASSERT_TRUE(wrapped.loaded());
    wrapped.Wheel(120, 0, WM_MOUSEHWHEEL);
    wrapped.Wheel(-120, MK_SHIFT);
    EXPECT_EQ(wrapped.state()->columnShift, 0);
}

// The block table as the wheel leaves it is the one Down and Up presses leave, past the table's
// thinning too.
TEST(Wheel, MovesAsDownAndUpPressesDoPastTheTablesThinning)
{
    WheelSetting lines(SPI_GETWHEELSCROLLLINES, SPI_SETWHEELSCROLLLINES, 3);
    const std::string text(1000000, '\n');
    View wheel(text, 30, 20);
    View keys(text, 30, 20);
    ASSERT_TRUE(wheel.loaded());
    ASSERT_TRUE(keys.loaded());
    for (View* view : {&wheel, &keys}) {
        ShowWindow(view->window(), SW_HIDE);
        // Line 614,249, a few pages before the table's end.
        view->viewer().VScroll(SB_THUMBPOSITION, 2457);
        view->viewer().Paint();
    }
    ASSERT_EQ(wheel.TopLine(), 614249u);
    struct Leg {
        int notches;  // down when negative
    };
    for (Leg leg : {Leg{-60}, Leg{25}, Leg{-10}}) {
        for (int i = 0; i < (leg.notches < 0 ? -leg.notches : leg.notches); ++i)
            wheel.Wheel(leg.notches < 0 ? -120 : 120);
        for (int i = 0; i < 3 * (leg.notches < 0 ? -leg.notches : leg.notches); ++i) {
            keys.Key(leg.notches < 0 ? VK_DOWN : VK_UP);
            keys.viewer().Paint();
        }
        SCOPED_TRACE(::testing::Message() << "after " << leg.notches << " notches");
        ASSERT_EQ(wheel.state()->blockLength, keys.state()->blockLength);
        ASSERT_EQ(wheel.state()->block, keys.state()->block);
        ASSERT_EQ(wheel.state()->lineInBlock, keys.state()->lineInBlock);
        for (DWORD k = 0; k < BlockCapacity; ++k)
            ASSERT_EQ(wheel.state()->blockStarts[k], keys.state()->blockStarts[k]) << "entry " << k;
    }
    EXPECT_EQ(wheel.state()->blockLength, 2 * LinesPerBlock) << "the table thinned on the way";
    EXPECT_EQ(wheel.TopLine(), 614249u + 180 - 75 + 30);
}

// ---------------------------------------------------------------------------------------------
// Selecting with the mouse, and copying

struct DragCase {
    const char* name;
    std::vector<std::wstring> lines;
    Form form;
    bool wrap;
    int columns;      // of the window
    int fromRow, fromColumn, toRow, toColumn;
};

// A drag from a row's middle to three rows below selects exactly the characters between: the
// clipboard holds them, with CR LF line ends.
TEST(Selection, DragSelectsExactlyTheCharactersBetween)
{
    const std::wstring longLine(1200, L'x');
    std::wstring numbered = longLine;
    for (size_t i = 0; i < numbered.size(); ++i)
        numbered[i] = static_cast<wchar_t>(L'a' + i % 26);
    const DragCase cases[] = {
        {"plain", {L"first line here", L"second line", L"third", L"fourth line", L"fifth"}, Form::Ansi, false, 30,
         0, 6, 3, 4},
        {"tabs", {L"a\tb\tc", L"\tindented text", L"x\ty", L"ab\tcd\tef", L"end"}, Form::Ansi, false, 60, 1, 3, 3, 4},
        {"from a 1,200-character line", {L"short", numbered, L"next", L"and next", L"last line"}, Form::Ansi, false,
         40, 1, 20, 4, 3},
        {"UTF-8", {L"gr\u00fc\u00dfe aus K\u00f6ln", L"\u00e4\u00f6\u00fc\u00c4\u00d6\u00dc", L"caf\u00e9", L"na\u00efve r\u00e9sum\u00e9"},
         Form::Utf8, false, 30, 0, 3, 3, 5},
        {"UTF-16", {L"\u00e9t\u00e9 ici", L"plain ascii", L"\u00fcber", L"\u00bfqu\u00e9?"}, Form::Utf16Le, false, 30,
         0, 2, 3, 3},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Encoded file = Encode(c.lines, c.form);
        View view(file.bytes, c.columns, 8, c.wrap);
        ASSERT_TRUE(view.loaded());
        const auto fromEdges = CellEdges(c.lines[static_cast<size_t>(c.fromRow)]);
        const auto toEdges = CellEdges(c.lines[static_cast<size_t>(c.toRow)]);
        view.Drag(AtCell(fromEdges, c.fromColumn, c.fromRow), AtCell(toEdges, c.toColumn, c.toRow));
        const size_t from = file.starts[static_cast<size_t>(c.fromRow)][static_cast<size_t>(c.fromColumn)];
        const size_t to = file.starts[static_cast<size_t>(c.toRow)][static_cast<size_t>(c.toColumn)];
        EXPECT_EQ(SelectionStart(view.state()), from);
        EXPECT_EQ(SelectionStop(view.state()), to);
        const std::wstring expected = WithCrLf(Decode(file.bytes.substr(from, to - from), c.form));
        EXPECT_EQ(view.Copy(), expected);
    }
}

// With wrap on the rows are the display lines: the drag selects by them.
TEST(Selection, DragOverWrappedRows)
{
    ScopedViewFont font(Mono);
    const std::string text = "one two three four five six seven eight nine ten eleven twelve\nshort\n";
    View view(text, 12, 8, true);
    ASSERT_TRUE(view.loaded());
    std::vector<DWORD> starts;
    {
        ViewFontDC dc(Screen);
        starts = ReferenceLineStarts(text, true, view.state()->clientWidth, dc.dc());
    }
    ASSERT_GE(starts.size(), 5u);
    auto rowText = [&](int row) {
        const size_t end = static_cast<size_t>(row) + 1 < starts.size() ? starts[row + 1] : text.size();
        std::string bytes = text.substr(starts[row], end - starts[row]);
        return std::wstring(bytes.begin(), bytes.end());
    };
    for (int fromRow : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "from row " << fromRow);
        const int toRow = fromRow + 3;
        view.Drag(AtCell(CellEdges(rowText(fromRow)), 2, fromRow), AtCell(CellEdges(rowText(toRow)), 1, toRow));
        const size_t from = starts[fromRow] + 2;
        const size_t to = starts[toRow] + 1;
        std::string bytes = text.substr(from, to - from);
        EXPECT_EQ(view.Copy(), WithCrLf(std::wstring(bytes.begin(), bytes.end())));
    }
}

// Across a slide of the buffer (offset 12,288) and across the start of a block (line 50): the
// page is scrolled there first, and the drag still selects exactly.
TEST(Selection, DragAcrossASlideAndABlockStart)
{
    const std::string text = NumberedLines(400, 40);
    struct Case {
        const char* name;
        DWORD topLine;
    };
    for (const Case& c : {Case{"a block start", 48}, Case{"a buffer slide", 305}}) {
        SCOPED_TRACE(c.name);
        View view(text, 45, 8);
        ASSERT_TRUE(view.loaded());
        for (DWORD i = 0; i < c.topLine; ++i) {
            view.Key(VK_DOWN);
            view.viewer().Paint();
        }
        ASSERT_EQ(view.TopLine(), c.topLine);
        const std::string row(39, 'x');
        const auto edges = CellEdges(std::wstring(row.begin(), row.end()));
        view.Drag(AtCell(edges, 20, 1), AtCell(edges, 10, 4));
        const size_t from = (c.topLine + 1) * 40 + 20;
        const size_t to = (c.topLine + 4) * 40 + 10;
        std::string bytes = text.substr(from, to - from);
        EXPECT_EQ(view.Copy(), WithCrLf(std::wstring(bytes.begin(), bytes.end())));
    }
}

// Held below the window, the drag scrolls a line at each tick of its timer and goes on selecting;
// released, the ticks do nothing.
TEST(Selection, DragBelowTheWindowScrollsAndSelects)
{
    const std::string text = NumberedLines(100, 20);
    View view(text, 30, 10);
    ASSERT_TRUE(view.loaded());
    const std::string row(19, 'x');
    const auto edges = CellEdges(std::wstring(row.begin(), row.end()));
    view.Press(AtCell(edges, 3, 2));
    POINT below = AtCell(edges, 5, 9);
    below.y = view.height() + 15;
    view.Move(below);
    for (int tick = 0; tick < 4; ++tick)
        SendMessageA(view.window(), WM_TIMER, DragTimer, 0);
    EXPECT_EQ(view.TopLine(), 4u);
    EXPECT_EQ(SelectionStart(view.state()), 2u * 20 + 3);
    EXPECT_EQ(SelectionStop(view.state()), (4u + 9) * 20 + 5);
    view.Release(below);
    SendMessageA(view.window(), WM_TIMER, DragTimer, 0);
    EXPECT_EQ(view.TopLine(), 4u);
    std::string bytes = text.substr(43, 265 - 43);
    EXPECT_EQ(view.Copy(), WithCrLf(std::wstring(bytes.begin(), bytes.end())));

    // Above the window the ticks scroll back and the end follows the top row.
    view.Press(AtCell(edges, 1, 5));
    POINT above = AtCell(edges, 2, 0);
    above.y = -10;
    view.Move(above);
    SendMessageA(view.window(), WM_TIMER, DragTimer, 0);
    SendMessageA(view.window(), WM_TIMER, DragTimer, 0);
    view.Release(above);
    EXPECT_EQ(view.TopLine(), 2u);
    EXPECT_EQ(SelectionStart(view.state()), 2u * 20 + 2);
    EXPECT_EQ(SelectionStop(view.state()), 9u * 20 + 1);
}

// Shift with a press extends from the anchor; a press alone starts again; a double press selects
// the word under it and not its neighbours.
TEST(Selection, ShiftPressExtendsAndDoublePressSelectsAWord)
{
    const std::wstring line = L"alpha beta-gamma\tdelta  epsilon";
    const std::string text = "first row\n" + std::string(line.begin(), line.end()) + "\nlast\n";
    View view(text, 40, 6);
    ASSERT_TRUE(view.loaded());
    const auto first = CellEdges(L"first row");
    const auto edges = CellEdges(line);
    view.Press(AtCell(first, 2, 0));
    view.Release(AtCell(first, 2, 0));
    view.Press(AtCell(edges, 4, 1), MK_LBUTTON | MK_SHIFT);
    view.Release(AtCell(edges, 4, 1));
    EXPECT_EQ(SelectionStart(view.state()), 2u);
    EXPECT_EQ(SelectionStop(view.state()), 14u);
    view.Press(AtCell(first, 6, 0));
    view.Release(AtCell(first, 6, 0));
    EXPECT_FALSE(HasSelection(view.state())) << "a press clears the selection";

    struct Word {
        int column;
        const char* word;
    };
    for (Word w : {Word{7, "beta"}, Word{12, "gamma"}, Word{18, "delta"}, Word{0, "alpha"}, Word{28, "epsilon"}}) {
        SCOPED_TRACE(w.word);
        const POINT at = AtCell(edges, w.column, 1);
        // Posted, so each press carries its own message time, as the system's input does.
        for (int press = 0; press < 2; ++press) {
            PostMessageA(view.window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
            PostMessageA(view.window(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        }
        PumpMessages();
        const size_t start = 10 + line.find(std::wstring(w.word, w.word + strlen(w.word)));
        EXPECT_EQ(SelectionStart(view.state()), start);
        EXPECT_EQ(SelectionStop(view.state()), start + strlen(w.word));
        // Far enough from the word that the next one's first press is a press of its own.
        view.Press(AtCell(first, 8, 0));
        view.Release(AtCell(first, 8, 0));
    }
}

// Ctrl+A then Ctrl+C (and Ctrl+Insert) of a 1 MB file: its whole text, each line end CR LF.
TEST(Selection, SelectAllAndCopyAMegabyte)
{
    const std::string text = RandomText(15, 1 << 20, 120);
    View view(text, 40, 10);
    ASSERT_TRUE(view.loaded());
    view.Key('A', {VK_CONTROL});
    EXPECT_EQ(SelectionStart(view.state()), 0u);
    EXPECT_EQ(SelectionStop(view.state()), text.size());
    const std::wstring expected = WithCrLf(Decode(text, Form::Ansi));
    const std::wstring copied = view.Copy();
    size_t differ = 0;
    while (differ < copied.size() && differ < expected.size() && copied[differ] == expected[differ])
        ++differ;
    EXPECT_EQ(differ, expected.size()) << "the copy (" << copied.size() << " characters) differs from the file's text ("
                                       << expected.size() << ") first at " << differ;
    PutClipboardText(L"before");
    view.Key(VK_INSERT, {VK_CONTROL});
    EXPECT_TRUE(ClipboardText() == expected);
    std::string ansi = ClipboardBytes(CF_TEXT);
    EXPECT_EQ(ansi.size(), expected.size());
    // A NUL is copied as a blank, a lone CR kept.
    View nul(std::string("a\0b\rc\r\nd\n", 9), 20, 4);
    ASSERT_TRUE(nul.loaded());
    nul.Key('A', {VK_CONTROL});
    EXPECT_EQ(nul.Copy(), L"a b\rc\r\nd\r\n");
}

// Line feeds and NULs anywhere in the runs the copy passes over whole: at the start, middle and end
// of 16-byte runs, side by side, and a CR LF split where one read of the file ends and the next
// begins (64 KB).
TEST(Selection, CopyTurnsEveryLineFeedAndNul)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += std::string(static_cast<size_t>(i % 37), static_cast<char>('a' + i % 26)) + (i % 3 == 0 ? "\n" : i % 3 == 1 ? std::string(1, '\0') : "\r\n");
    text += std::string(65535 - text.size(), 'x') + "\r\n\n" + std::string(40, 'y') + std::string("\0\0\n\n", 4);
    std::wstring expected;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            expected += L'\r';
        expected += text[i] == 0 ? L' ' : static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
    }
    View view(text, 40, 10);
    ASSERT_TRUE(view.loaded());
    view.Key('A', {VK_CONTROL});
    EXPECT_TRUE(view.Copy() == expected);
}

// The copy is handed to the clipboard when it is asked for: in either form while the viewer is
// open, and still there, in both, once the viewer has closed; a later copy of another program
// takes its place.
TEST(Selection, CopyOutlivesTheViewer)
{
    const std::string text = "first line\nsecond\xe9 line\n";
    const std::wstring expected = WithCrLf(Decode(text, Form::Ansi));
    {
        View view(text, 30, 4);
        ASSERT_TRUE(view.loaded());
        view.Key('A', {VK_CONTROL});
        EXPECT_EQ(view.Copy(), expected);
        EXPECT_EQ(ClipboardBytes(CF_TEXT), "first line\r\nsecond\xe9 line\r\n");
    }
    EXPECT_EQ(ClipboardText(), expected);
    EXPECT_EQ(ClipboardBytes(CF_TEXT), "first line\r\nsecond\xe9 line\r\n");
    View view(text, 30, 4);
    ASSERT_TRUE(view.loaded());
    view.Key('A', {VK_CONTROL});
    view.Copy();
    PutClipboardText(L"another");
    EXPECT_EQ(ClipboardText(), L"another");
}

// The clipboard is left as it was when nothing can be copied: too large a selection (with its
// message), a file that is gone (said once); a file that shrank copies what remains.
TEST(Selection, CopiesThatCannotBeMade)
{
    MessageBoxCatcher boxes;
    {
        TempDir dir;
        const std::string path = dir.File("large.bin");
        ASSERT_TRUE(MakeSizedFile(path, MaxCopyBytes + 1));
        Viewer viewer(300, 200);
        ASSERT_NE(viewer.Load(path), 0);
        {
            HeldKeys ctrl({VK_CONTROL});
            SendMessageA(viewer.window(), WM_KEYDOWN, 'A', 0);
        }
        PutClipboardText(L"kept");
        {
            HeldKeys ctrl({VK_CONTROL});
            SendMessageA(viewer.window(), WM_KEYDOWN, 'C', 0);
        }
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].caption, "Copy");
        EXPECT_EQ(boxes.boxes()[0].text, "The selection is too large to copy: at most 64 MB can be copied at once.");
        EXPECT_EQ(boxes.boxes()[0].owner, viewer.window());
        EXPECT_EQ(ClipboardText(), L"kept");
    }
    boxes.Clear();
    {
        View view(NumberedLines(50, 20), 30, 5);
        ASSERT_TRUE(view.loaded());
        SetSelection(view.state(), 5, 120);
        ASSERT_TRUE(DeleteFileA(view.path().c_str()));
        PutClipboardText(L"kept");
        view.Copy();
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, "Unable to open " + view.path() + ".");
        EXPECT_EQ(ClipboardText(), L"kept");
    }
    boxes.Clear();
    {
        const std::string text = NumberedLines(50, 20);
        View view(text, 30, 5);
        ASSERT_TRUE(view.loaded());
        SetSelection(view.state(), 300, 10);
        WriteBytes(view.path(), text.substr(0, 150));
        std::string bytes = text.substr(10, 140);
        EXPECT_EQ(view.Copy(), WithCrLf(std::wstring(bytes.begin(), bytes.end())));
        EXPECT_EQ(SelectionStart(view.state()), 10u);
        EXPECT_EQ(SelectionStop(view.state()), 150u);
        EXPECT_TRUE(boxes.boxes().empty());
    }
}

// ---------------------------------------------------------------------------------------------
// The selection's paint

struct PaintCase {
    const char* name;
    std::vector<std::wstring> lines;
    size_t from, to;
    int shift;
};

// Painted with a selection, the selected characters' cells (and a selected line end's blank) are
// in the highlight colours, glyph for glyph; every other pixel is the page's paint without one.
TEST(Selection, HighlightedCellsAreExactlyTheSelectedCharacters)
{
    ScopedViewFont font(Mono);
    const PaintCase cases[] = {
        {"within a row", {L"abcdefgh", L"second"}, 2, 5, 0},
        {"over a line end", {L"abc", L"defgh", L"ij"}, 1, 6, 0},
        {"tabs", {L"a\tbc\td", L"\tx", L"tail"}, 1, 11, 0},
        {"shifted", {L"0123456789abcdef", L"ghijklmnop"}, 4, 20, -2},
        {"nothing selected", {L"abc", L"def"}, 2, 2, 0},
    };
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    for (const PaintCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Encoded file = Encode(c.lines, Form::Ansi);
        TempDir dir;
        WriteBytes(dir.File("p.txt"), file.bytes);
        Viewer viewer(300, 100);
        ASSERT_NE(viewer.Load(dir.File("p.txt")), 0);
        ViewState* s = viewer.state();
        const int rows = 4;
        const int width = 300;
        s->clientWidth = width;
        s->linesPerPage = rows;
        s->columnShift = c.shift;
        Canvas plain(width, rows * lineHeight, Red);
        PaintPage(s, plain.dc());
        SetSelection(s, c.to, c.from);
        Canvas selected(width, rows * lineHeight, Red);
        PaintPage(s, selected.dc());
        int cellPixels = 0;
        for (size_t row = 0; row < static_cast<size_t>(rows); ++row) {
            std::vector<std::pair<int, int>> cells;
            if (row < c.lines.size()) {
                const auto edges = CellEdges(c.lines[row], c.shift);
                for (size_t k = 0; k < c.lines[row].size(); ++k)
                    if (file.starts[row][k] >= c.from && file.starts[row][k] < c.to)
                        cells.push_back({edges[k], edges[k + 1]});
                const size_t feed = file.starts[row].back();
                if (feed >= c.from && feed < c.to)
                    cells.push_back({edges.back(), edges.back() + avgCharWidth});
            }
            for (int y = static_cast<int>(row) * lineHeight; y < static_cast<int>(row + 1) * lineHeight; ++y)
                for (int x = 0; x < width; ++x) {
                    bool inCell = false;
                    for (const auto& cell : cells)
                        inCell = inCell || (x >= cell.first && x < cell.second);
                    const COLORREF was = plain.Pixel(x, y);
                    const COLORREF is = selected.Pixel(x, y);
                    if (!inCell) {
                        ASSERT_EQ(is, was) << "outside the cells at " << x << "," << y;
                        continue;
                    }
                    ++cellPixels;
                    ASSERT_EQ(is, was == White ? highlight : highlightText) << "in a cell at " << x << "," << y;
                }
        }
        EXPECT_EQ(cellPixels > 0, c.from != c.to);
    }
}

// Paints with a selection and drags give back every GDI object they take.
TEST(Selection, NothingLeaks)
{
    View view(NumberedLines(200, 30), 30, 10);
    ASSERT_TRUE(view.loaded());
    const auto edges = CellEdges(std::wstring(29, L'x'));
    view.Drag(AtCell(edges, 3, 1), AtCell(edges, 5, 6));
    const int before = GdiHeadroom();
    for (int i = 0; i < 100; ++i) {
        view.Drag(AtCell(edges, i % 20, 1), AtCell(edges, 5, 2 + i % 7));
        view.Wheel(i % 2 ? 120 : -120);
    }
    EXPECT_GE(GdiHeadroom(), before);
}

// ---------------------------------------------------------------------------------------------
// Keys and the context menu

// The keys of the viewer move as they always did with Shift or Ctrl held, and their message
// still returns what the default processing gives.
TEST(Keys, MovementKeysAreTheSameWithShiftAndCtrl)
{
    const WPARAM keys[] = {VK_PRIOR, VK_NEXT, VK_END, VK_HOME, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN};
    const std::initializer_list<int> modifiers[] = {{}, {VK_SHIFT}, {VK_CONTROL}, {VK_SHIFT, VK_CONTROL}};
    for (WPARAM key : keys) {
        DWORD expectedLine = 0;
        int expectedShift = 0;
        for (size_t m = 0; m < 4; ++m) {
            SCOPED_TRACE(::testing::Message() << "key " << key << " modifiers " << m);
            View view(NumberedLines(300, 20), 30, 10);
            ASSERT_TRUE(view.loaded());
            for (int i = 0; i < 60; ++i) {
                view.Key(VK_DOWN);
                view.viewer().Paint();
            }
            view.Key(VK_RIGHT);
            const LRESULT result = view.Key(key, modifiers[m]);
            PumpMessages();
            view.viewer().Paint();
            EXPECT_EQ(result, DefWindowProcA(view.window(), WM_KEYDOWN, key, 0));
            if (m == 0) {
                expectedLine = view.TopLine();
                expectedShift = view.state()->columnShift;
            }
            EXPECT_EQ(view.TopLine(), expectedLine);
            EXPECT_EQ(view.state()->columnShift, expectedShift);
            EXPECT_FALSE(HasSelection(view.state()));
        }
    }
}

// What the context menu showed: its items, and their states, recorded when it opened; it is
// closed at once.
struct MenuSeen {
    bool opened = false;
    std::vector<std::string> items;  // caption and id of each item, "-" for a separator
    UINT copyState = 0;
    UINT wrapState = 0;
    std::vector<UINT> encodingStates;
    UINT encodingType = 0;
};
MenuSeen* seen = nullptr;
WNDPROC viewerProc = nullptr;

void RecordMenu(HMENU menu, std::vector<std::string>* items)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[64] = "";
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_SUBMENU;
        info.dwTypeData = text;
        info.cch = sizeof text;
        GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
        if (info.fType & MFT_SEPARATOR)
            items->push_back("-");
        else
            items->push_back(std::string(text) + " " + std::to_string(info.hSubMenu != nullptr ? 0 : info.wID));
        if (info.hSubMenu != nullptr)
            RecordMenu(info.hSubMenu, items);
    }
}

LRESULT CALLBACK WatchMenu(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITMENUPOPUP && seen != nullptr && !seen->opened && HIWORD(lParam) == 0) {
        HMENU menu = reinterpret_cast<HMENU>(wParam);
        seen->opened = true;
        RecordMenu(menu, &seen->items);
        seen->copyState = GetMenuState(menu, CMD_COPY, MF_BYCOMMAND);
        seen->wrapState = GetMenuState(menu, CMD_WORDWRAP, MF_BYCOMMAND);
        for (UINT id = CMD_ENCODING_FIRST; id <= CMD_ENCODING_LAST; ++id) {
            MENUITEMINFOA info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_FTYPE | MIIM_STATE;
            GetMenuItemInfoA(menu, id, FALSE, &info);
            seen->encodingStates.push_back(info.fState & MFS_CHECKED);
            if (info.fState & MFS_CHECKED)
                seen->encodingType = info.fType & MFT_RADIOCHECK;
        }
        PostMessageA(window, WM_CANCELMODE, 0, 0);
        EndMenu();
    }
    return CallWindowProcA(viewerProc, window, message, wParam, lParam);
}

MenuSeen OpenMenu(HWND window, const std::function<void()>& open)
{
    MenuSeen record;
    seen = &record;
    viewerProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchMenu)));
    open();
    PumpMessages();
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(viewerProc));
    seen = nullptr;
    return record;
}

TEST(ContextMenu, OpensByMouseAndKeysWithItsItemsAndStates)
{
    View view(Lines(30), 30, 5);
    ASSERT_TRUE(view.loaded());
    SetForegroundWindow(view.window());
    const std::vector<std::string> items = {"&Copy\tCtrl+C 300", "Select &All\tCtrl+A 301", "-",
                                            "&Find...\tCtrl+F 302", "Find &Next\tF3 303",
                                            "Find &Previous\tShift+F3 304", "&Go To...\tCtrl+G 305", "-",
                                            "&Encoding 0", "&ANSI 310", "&OEM 311", "UTF-&8 312",
                                            "UTF-16 &LE 313", "UTF-16 &BE 314", "-", "&Word Wrap 200",
                                            "F&onts... 201"};
    HWND window = view.window();
    struct Opener {
        const char* name;
        std::function<void()> open;
    };
    const Opener openers[] = {
        {"right click", [window] { SendMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(20, 10)); }},
        {"menu key", [window] { SendMessageA(window, WM_KEYDOWN, VK_APPS, 0); }},
        {"Shift+F10", [window] {
             HeldKeys shift({VK_SHIFT});
             SendMessageA(window, WM_SYSKEYDOWN, VK_F10, 0);
         }},
    };
    for (const Opener& opener : openers) {
        SCOPED_TRACE(opener.name);
        const MenuSeen menu = OpenMenu(window, opener.open);
        ASSERT_TRUE(menu.opened);
        EXPECT_EQ(menu.items, items);
        EXPECT_TRUE(menu.copyState & MF_GRAYED) << "no selection";
        EXPECT_FALSE(menu.wrapState & MF_CHECKED);
        EXPECT_EQ(menu.encodingStates, (std::vector<UINT>{MFS_CHECKED, 0, 0, 0, 0}));
        EXPECT_EQ(menu.encodingType, static_cast<UINT>(MFT_RADIOCHECK));
    }
    // The commands of the menu, as WM_COMMAND: an encoding, select all, word wrap.
    SendMessageA(window, WM_COMMAND, CMD_ENCODING_UTF8, 0);
    EXPECT_EQ(view.state()->encoding, TextEncoding::Utf8);
    SendMessageA(window, WM_COMMAND, CMD_SELECTALL, 0);
    EXPECT_EQ(SelectionStop(view.state()), view.state()->fileSize);
    SendMessageA(window, WM_COMMAND, CMD_WORDWRAP, 0);
    PumpMessages();
    const MenuSeen after = OpenMenu(window, [window] { SendMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(5, 5)); });
    ASSERT_TRUE(after.opened);
    EXPECT_FALSE(after.copyState & MF_GRAYED);
    EXPECT_TRUE(after.wrapState & MF_CHECKED);
    EXPECT_EQ(after.encodingStates, (std::vector<UINT>{0, 0, MFS_CHECKED, 0, 0}));
    PutClipboardText(L"none");
    SendMessageA(window, WM_COMMAND, CMD_COPY, 0);
    const std::string text = Lines(30);
    EXPECT_EQ(ClipboardText(), WithCrLf(std::wstring(text.begin(), text.end())));
}

}  // namespace
