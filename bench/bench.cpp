// tqvbench: times the viewer's own operations, driven as a host and a user drive them, on generated
// files, and in the same run the limit for the same work: one handle, 64 KB reads and a byte scan
// for line feeds over the same bytes.
//   tqvbench [--dir FOLDER] [--runs N] [--budget SECONDS] [--only TEXT]
// The files go to FOLDER (default: the folder of the program) and are deleted at the end; the
// settings file beside the loaded library is the benchmark's own.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "include/tqv32.h"
#include "res/resource.h"
#include "search/search.h"
#include "selection/selection.h"
#include "window/progress.h"
#include "window/window.h"

namespace {

constexpr ULONGLONG KiB = 1024;
constexpr ULONGLONG MiB = 1024 * KiB;
constexpr ULONGLONG GiB = 1024 * MiB;
constexpr DWORD LimitChunk = 64 * 1024;
constexpr int Presses = 100;
constexpr int LongestLine = 200;
constexpr char ViewerRectangle[] = "40 40 840 640";

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The process's private bytes as the system counts them for it; where the system does not keep that
// count (Wine reports 0), the committed private pages of the address space.
bool privateUsageCounted = false;

SIZE_T PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX counters;
    std::memset(&counters, 0, sizeof counters);
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof counters) &&
        counters.PrivateUsage != 0) {
        privateUsageCounted = true;
        return counters.PrivateUsage;
    }
    privateUsageCounted = false;
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region;
    const BYTE* at = nullptr;
    while (VirtualQuery(at, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            total += region.RegionSize;
        const BYTE* next = static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize;
        if (next <= at)
            break;
        at = next;
    }
    return total;
}

class Random {
public:
    explicit Random(unsigned seed) : state_(seed | 1) {}
    unsigned Next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    unsigned state_;
};

// Mixed text: mostly letters and digits, with blanks, tabs, hyphens and bytes of the upper half of
// the code page; lines of 0 ... LongestLine characters, every eighth ending in CR LF. Without lines,
// one line with no line feed at all.
class MixedText {
public:
    MixedText(unsigned seed, bool lines) : random_(seed), lines_(lines) {}

    void Fill(char* out, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            if (!lines_) {
                out[i] = Character();
            } else if (lineLeft_ > 0) {
                out[i] = Character();
                if (--lineLeft_ == 0 && ++lineNumber_ % 8 == 0)
                    lineLeft_ = -1;
            } else if (lineLeft_ == -1) {
                out[i] = '\r';
                lineLeft_ = 0;
            } else {
                out[i] = '\n';
                lineLeft_ = static_cast<int>(random_.Next() % (LongestLine + 1));
            }
        }
    }

private:
    char Character()
    {
        static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,;:()";
        const unsigned pick = random_.Next() % 100;
        if (pick < 14)
            return ' ';
        if (pick < 17)
            return '\t';
        if (pick < 19)
            return '-';
        if (pick < 21)
            return static_cast<char>(0xC0 + random_.Next() % 0x3F);
        return letters[random_.Next() % (sizeof letters - 1)];
    }

    Random random_;
    bool lines_;
    int lineLeft_ = 0;
    unsigned lineNumber_ = 0;
};

// `size` bytes of mixed text. With `block` set, one block of that many bytes, ending in a line feed,
// is written over and over: the file is as large, and its bytes as real, without generating them all.
bool WriteMixedText(const std::string& path, ULONGLONG size, unsigned seed, bool lines, size_t block = 0)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    MixedText text(seed, lines);
    std::vector<char> chunk(block != 0 ? block : MiB);
    if (block != 0) {
        text.Fill(chunk.data(), chunk.size());
        chunk.back() = '\n';
    }
    ULONGLONG written = 0;
    bool ok = true;
    while (ok && written < size) {
        const DWORD count = static_cast<DWORD>(std::min<ULONGLONG>(chunk.size(), size - written));
        if (block == 0)
            text.Fill(chunk.data(), count);
        DWORD done = 0;
        ok = WriteFile(file, chunk.data(), count, &done, nullptr) && done == count;
        written += done;
    }
    CloseHandle(file);
    return ok;
}

// Text of many scripts: words of Greek, Cyrillic or CJK (each word in one script), between blanks,
// tabs and hyphens, lines of 0 ... LongestLine characters; mostly characters of two and three bytes
// in UTF-8. `size` bytes in UTF-8, or in UTF-16 LE after its mark (the last character may be cut).
bool WriteWideText(const std::string& path, ULONGLONG size, unsigned seed, bool utf16)
{
    static const wchar_t* const scripts[] = {
        L"\u03b1\u03b2\u03b3\u03b4\u03b5\u03b6\u03b7\u03b8\u03b9\u03ba\u03bb\u03bc\u03bd\u03bf\u03c0\u03c1\u03c3\u03c4\u03c9",
        L"\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u043a\u043b\u043c\u043d\u043e\u043f\u0440\u0441\u0442\u044f",
        L"\u6f22\u5b57\u6587\u672c\u4e2d\u65e5\u6c34\u706b\u5c71\u5ddd\u3042\u3044\u4eba\u5927\u5c0f\u4e0a\u4e0b",
    };
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    Random random(seed);
    std::vector<wchar_t> wide(MiB / 2);
    std::vector<char> bytes(MiB * 2);
    ULONGLONG written = 0;
    bool ok = true;
    if (utf16) {
        DWORD done = 0;
        ok = WriteFile(file, "\xFF\xFE", 2, &done, nullptr) && done == 2;
        written = done;
    }
    int lineLeft = 0;
    int wordLeft = 0;
    const wchar_t* script = scripts[0];
    size_t scriptLength = 1;
    while (ok && written < size) {
        for (wchar_t& c : wide) {
            if (lineLeft == 0) {
                c = L'\n';
                lineLeft = static_cast<int>(random.Next() % (LongestLine + 1));
                continue;
            }
            --lineLeft;
            if (wordLeft == 0) {
                const unsigned pick = random.Next() % 100;
                c = pick < 80 ? L' ' : pick < 90 ? L'\t' : L'-';
                wordLeft = 1 + static_cast<int>(random.Next() % 8);
                script = scripts[random.Next() % (sizeof scripts / sizeof scripts[0])];
                scriptLength = wcslen(script);
                continue;
            }
            --wordLeft;
            c = script[random.Next() % scriptLength];
        }
        DWORD count;
        if (utf16) {
            count = static_cast<DWORD>(wide.size() * 2);
            std::memcpy(bytes.data(), wide.data(), count);
        } else {
            count = static_cast<DWORD>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                                           bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr));
        }
        count = static_cast<DWORD>(std::min<ULONGLONG>(count, size - written));
        DWORD done = 0;
        ok = WriteFile(file, bytes.data(), count, &done, nullptr) && done == count;
        written += done;
    }
    CloseHandle(file);
    return ok;
}

volatile DWORD lineFeedsSeen = 0;

// The limit: the first `bytes` bytes through one handle in 64 KB reads, each byte looked at.
double ReadLimit(const std::string& path, ULONGLONG bytes)
{
    static std::vector<BYTE> chunk(LimitChunk);
    const double start = Now();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    DWORD lineFeeds = 0;
    ULONGLONG done = 0;
    while (done < bytes) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<ULONGLONG>(LimitChunk, bytes - done));
        if (!ReadFile(file, chunk.data(), want, &got, nullptr) || got == 0)
            break;
        for (DWORD i = 0; i < got; ++i)
            lineFeeds += chunk[i] == '\n';
        done += got;
    }
    CloseHandle(file);
    const double seconds = Now() - start;
    lineFeedsSeen = lineFeeds;
    return seconds;
}

template <class Function>
Function Export(HMODULE library, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

void Pump()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

struct Library {
    TQV_BrowseFile browseFile = nullptr;
    TQV_DispFile dispFile = nullptr;
    std::string settings;  // the settings file beside the loaded library
};

// The viewer's code linked into this program, for rows that set what no host can.
Library Linked()
{
    Library linked;
    linked.browseFile = BrowseFile;
    linked.dispFile = DispFile;
    linked.settings = settingsPath;
    return linked;
}

bool LoadViewerLibrary(Library* library)
{
    HMODULE module = LoadLibraryA(TQV_LIBRARY_FILE);
    if (module == nullptr)
        return false;
    library->browseFile = Export<TQV_BrowseFile>(module, "BrowseFile");
    library->dispFile = Export<TQV_DispFile>(module, "DispFile");
    char name[MAX_PATH];
    DWORD length = GetModuleFileNameA(module, name, sizeof name);
    if (library->browseFile == nullptr || library->dispFile == nullptr || length == 0 || length >= sizeof name)
        return false;
    std::string path(name, length);
    library->settings = path.substr(0, path.find_last_of('\\') + 1) + "TQ32.INI";
    return true;
}

// New viewers take their placement and word wrap from the settings file; the font keeps its default.
void UseSettings(const Library& library, bool wordWrap, const char* rectangle = ViewerRectangle)
{
    WritePrivateProfileStringA("TQView", "viewerrect", rectangle, library.settings.c_str());
    WritePrivateProfileStringA("TQView", "wordwrap", wordWrap ? "1" : "0", library.settings.c_str());
}

bool WordWrapShown(HWND window)
{
    const UINT state = GetMenuState(GetMenu(window), CMD_WORDWRAP, MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && (state & MF_CHECKED) != 0;
}

// A viewer opened without word wrap and, for wrap on, switched by its menu command as a user does.
HWND OpenViewer(const Library& library, const std::string& path, bool wordWrap)
{
    UseSettings(library, false);
    HWND window = library.browseFile(nullptr);
    if (window == nullptr)
        return nullptr;
    library.dispFile(window, path.c_str());
    UpdateWindow(window);
    Pump();
    if (wordWrap) {
        SendMessageA(window, WM_COMMAND, CMD_WORDWRAP, 0);
        UpdateWindow(window);
        Pump();
    }
    if (WordWrapShown(window) != wordWrap) {
        std::fprintf(stderr, "tqvbench: the viewer did not switch word wrap %s\n", wordWrap ? "on" : "off");
        std::exit(4);
    }
    return window;
}

void CloseViewer(HWND window)
{
    DestroyWindow(window);
    Pump();
}

int ScrollMax(HWND window)
{
    int low = 0, high = 0;
    GetScrollRange(window, SB_VERT, &low, &high);
    return high;
}

void Key(HWND window, WPARAM key)
{
    SendMessageA(window, WM_KEYDOWN, key, 0);
    UpdateWindow(window);
}

void ReleaseThumb(HWND window, int position)
{
    SendMessageA(window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), 0);
    UpdateWindow(window);
}

void Home(HWND window)
{
    Key(window, VK_HOME);
    Pump();
}


// The anchors: a window of the bench's own with the viewer's styles, menu bar, client size and font,
// that paints the same lines as simply as a page can be painted (FillRect and TabbedTextOutA per
// row), alone or with one redraw of its vertical bar at a new position.
constexpr DWORD ViewerStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_VSCROLL |
                              WS_HSCROLL | WS_VISIBLE;
constexpr char MinimalClass[] = "TQVBENCHPAGE";
constexpr int MinimalLeft = 900;  // beside the viewer, so neither covers the other
constexpr int AnchorSamples = 41;

struct MinimalPage {
    std::vector<std::string> lines;  // the file's lines as the viewer shows them
    size_t top = 0;                  // the line in the first row
    int rows = 0;
    int lineHeight = 0;
    int tabStops[10] = {};
    HFONT font = nullptr;
    bool moveThumb = false;          // each paint sets the vertical position to a new value, redrawn
    int thumb = 0;
    int thumbStep = 1;
};
MinimalPage minimal;

LRESULT CALLBACK MinimalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (minimal.moveThumb) {
        minimal.thumb = (minimal.thumb + minimal.thumbStep) % 4001;
        SetScrollPos(window, SB_VERT, minimal.thumb, TRUE);
    }
    HGDIOBJ previous = SelectObject(dc, minimal.font);
    SetBkMode(dc, TRANSPARENT);
    RECT client;
    GetClientRect(window, &client);
    for (int row = 0; row < minimal.rows; ++row) {
        const std::string& line = minimal.lines[(minimal.top + row) % minimal.lines.size()];
        const RECT band = {0, row * minimal.lineHeight, client.right, (row + 1) * minimal.lineHeight};
        FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        TabbedTextOutA(dc, 3, row * minimal.lineHeight, line.data(), static_cast<int>(line.size()), 10,
                       minimal.tabStops, 0);
    }
    SelectObject(dc, previous);
    EndPaint(window, &paint);
    return 0;
}

// The viewer's default font and its row height and tab stops.
void PrepareMinimalPage(const std::string& path)
{
    LOGFONTA font{};
    font.lfHeight = -11;
    font.lfWeight = 400;
    font.lfOutPrecision = 1;
    font.lfClipPrecision = 2;
    font.lfQuality = 1;
    font.lfPitchAndFamily = 34;
    std::strcpy(font.lfFaceName, "MS Sans Serif");
    minimal.font = CreateFontIndirectA(&font);
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, minimal.font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(screen, &metrics);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    minimal.lineHeight = metrics.tmHeight + 1;
    for (int i = 0; i < 10; ++i)
        minimal.tabStops[i] = i * 8 * metrics.tmAveCharWidth;
    // The lines as a row shows them: no CR or LF, NULs as blanks, at most 1,000 characters.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::vector<char> bytes(MiB);
    DWORD got = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(file);
    std::string line;
    for (DWORD i = 0; i < got; ++i) {
        const char c = bytes[i];
        if (c == '\n') {
            minimal.lines.push_back(line);
            line.clear();
        } else if (c != '\r' && line.size() < 1000) {
            line += c == 0 ? ' ' : c;
        }
    }
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MinimalProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = MinimalClass;
    RegisterClassA(&windowClass);
}

// The viewer's menu bar: one popup of three items.
HMENU MinimalMenu()
{
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, CMD_WORDWRAP, "&WordWrap ");
    AppendMenuA(popup, MF_STRING, CMD_FONTS, "&Fonts...");
    AppendMenuA(popup, MF_STRING, CMD_EXIT, "E&xit     ");
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&Settings");
    return bar;
}

HWND OpenMinimal(const RECT& outer)
{
    return CreateWindowExA(0, MinimalClass, "Morvanet for Win32 - bench-1m.txt", ViewerStyle, MinimalLeft, outer.top,
                           outer.right - outer.left, outer.bottom - outer.top, nullptr, MinimalMenu(),
                           GetModuleHandleA(nullptr), nullptr);
}

double TimeRepaint(HWND window)
{
    const double start = Now();
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    return Now() - start;
}

double TimeKey(HWND window, WPARAM key)
{
    const double start = Now();
    Key(window, key);
    return Now() - start;
}

struct TestFile {
    const char* label;
    std::string path;
    ULONGLONG size;
    const char* what;
};

struct Row {
    std::string operation;
    std::string file;
    bool wordWrap;
    double seconds;
    int runs;
    double limit;          // below 0 where no limit applies
    SIZE_T memoryBefore;   // 0 where not taken
    SIZE_T memoryAfter;
};

// Runs of one row: as many as asked, but no new run once the row's runs so far would not fit in
// the budget again; the first run is always made.
class Runs {
public:
    Runs(int most, double budget) : most_(most), budget_(budget), start_(Now()) {}
    bool More() const
    {
        if (done_ == 0)
            return true;
        const double spent = Now() - start_;
        return done_ < most_ && spent + spent / done_ <= budget_;
    }
    void Done() { ++done_; }
    int done() const { return done_; }

private:
    int most_;
    double budget_;
    double start_;
    int done_ = 0;
};

class Bench {
public:
    Bench(const Library& library, int runs, double budget, std::string only)
        : library_(library), runs_(runs), budget_(budget), only_(std::move(only))
    {
    }

    // BrowseFile, DispFile and the first paint, the window made with the word wrap of the settings.
    // Memory is taken in the first run, before BrowseFile and after the paint.
    void OpenAndPaint(const TestFile& file, bool wordWrap, double limitBytes)
    {
        if (!Wanted("open + first paint", file))
            return;
        std::vector<double> times;
        SIZE_T before = 0, after = 0;
        UseSettings(library_, wordWrap);
        for (Runs runs(runs_, budget_); runs.More(); runs.Done()) {
            // The first run's memory: later windows reuse what the closed ones freed.
            const SIZE_T memory = PrivateBytes();
            const double start = Now();
            HWND window = library_.browseFile(nullptr);
            library_.dispFile(window, file.path.c_str());
            UpdateWindow(window);
            times.push_back(Now() - start);
            if (runs.done() == 0) {
                before = memory;
                after = PrivateBytes();
            }
            if (WordWrapShown(window) != wordWrap) {
                std::fprintf(stderr, "tqvbench: the settings did not give word wrap %s\n", wordWrap ? "on" : "off");
                std::exit(4);
            }
            CloseViewer(window);
        }
        Add({"open + first paint", file.label, wordWrap, Median(times), static_cast<int>(times.size()),
             Limit(file, limitBytes), before, after});
    }

    // Page Down, then Line Up, each pressed 100 times, from the top or from a thumb released at 90 %.
    // The limit of Page Down is the read of the bytes it passed, as the thumb shows them.
    void PageMoves(const TestFile& file, bool wordWrap, bool deep)
    {
        const std::string where = deep ? ", 90 %" : ", top";
        const std::string down = "Page Down x100" + where, up = "Line Up x100" + where;
        if (!Wanted(down, file) && !Wanted(up, file))
            return;
        HWND window = OpenViewer(library_, file.path, wordWrap);
        const int scrollMax = ScrollMax(window);
        std::vector<double> downTimes, upTimes, passed;
        if (deep)
            ReleaseThumb(window, scrollMax * 9 / 10);  // untimed: the walk there is another row's
        for (Runs runs(runs_, budget_); runs.More(); runs.Done()) {
            // Back to the place: from the top by reloading; deep by the thumb again, which the
            // block table recorded on the first way there answers at once.
            if (deep)
                ReleaseThumb(window, scrollMax * 9 / 10);
            else
                Home(window);
            const int from = GetScrollPos(window, SB_VERT);
            double start = Now();
            for (int i = 0; i < Presses; ++i)
                Key(window, VK_NEXT);
            downTimes.push_back(Now() - start);
            passed.push_back(static_cast<double>(GetScrollPos(window, SB_VERT) - from) * file.size / scrollMax);
            start = Now();
            for (int i = 0; i < Presses; ++i)
                Key(window, VK_UP);
            upTimes.push_back(Now() - start);
        }
        CloseViewer(window);
        const int made = static_cast<int>(downTimes.size());
        Add({down, file.label, wordWrap, Median(downTimes), made, Limit(file, Median(passed)), 0, 0});
        Add({up, file.label, wordWrap, Median(upTimes), made, -1, 0, 0});
    }

    // End from the top (the posted scroll message and the paint included), and a thumb released at
    // the middle of the bar from the top. Each run starts from a reload, so the block table is new.
    void LongWalks(const TestFile& file, bool wordWrap, bool withMiddle = true)
    {
        const bool end = Wanted("End", file), middle = withMiddle && Wanted("thumb at middle", file);
        if (!end && !middle)
            return;
        HWND window = OpenViewer(library_, file.path, wordWrap);
        const int scrollMax = ScrollMax(window);
        if (end) {
            std::vector<double> times;
            for (Runs runs(runs_, budget_); runs.More(); runs.Done()) {
                Home(window);
                const double start = Now();
                SendMessageA(window, WM_KEYDOWN, VK_END, 0);
                Pump();
                UpdateWindow(window);
                times.push_back(Now() - start);
            }
            Add({"End", file.label, wordWrap, Median(times), static_cast<int>(times.size()),
                 Limit(file, static_cast<double>(file.size)), 0, 0});
        }
        if (middle) {
            std::vector<double> times;
            for (Runs runs(runs_, budget_); runs.More(); runs.Done()) {
                Home(window);
                const double start = Now();
                ReleaseThumb(window, scrollMax / 2);
                times.push_back(Now() - start);
            }
            const double half = static_cast<double>(file.size) * (scrollMax / 2) / scrollMax;
            Add({"thumb at middle", file.label, wordWrap, Median(times), static_cast<int>(times.size()),
                 Limit(file, half), 0, 0});
        }
        CloseViewer(window);
    }


    // One Page Down, one Down, a repaint and open + first paint of a viewer whose client area holds
    // this many rows, each sample taken beside one of the minimal window's, so that both see the
    // same load of the machine.
    void AgainstAnchors(const TestFile& file, int rows)
    {
        const std::string suffix = ", " + std::to_string(rows) + " rows";
        if (!Wanted("anchors" + suffix, file))
            return;
        // The outer rectangle whose client area is this many rows high, from the minimal window's frame.
        RECT outer = {40, 40, 840, 640};
        minimal.rows = rows;
        minimal.top = 0;
        minimal.moveThumb = false;
        HWND probe = OpenMinimal(outer);
        RECT client;
        GetClientRect(probe, &client);
        DestroyWindow(probe);
        Pump();
        outer.bottom += rows * minimal.lineHeight - client.bottom;
        char rectangle[64];
        std::snprintf(rectangle, sizeof rectangle, "%ld %ld %ld %ld", outer.left, outer.top, outer.right, outer.bottom);
        UseSettings(library_, false, rectangle);

        std::vector<double> open, minimalOpen;
        for (int i = 0; i < AnchorSamples / 4; ++i) {
            double start = Now();
            HWND window = library_.browseFile(nullptr);
            library_.dispFile(window, file.path.c_str());
            UpdateWindow(window);
            open.push_back(Now() - start);
            GetClientRect(window, &client);
            CloseViewer(window);
            start = Now();
            HWND page = OpenMinimal(outer);
            UpdateWindow(page);
            minimalOpen.push_back(Now() - start);
            DestroyWindow(page);
            Pump();
        }
        if (client.bottom != rows * minimal.lineHeight) {
            std::printf("| anchors%s: the desktop does not hold a client area of %d rows\n", suffix.c_str(), rows);
            UseSettings(library_, false);
            return;
        }

        HWND window = library_.browseFile(nullptr);
        library_.dispFile(window, file.path.c_str());
        UpdateWindow(window);
        Pump();
        HWND page = OpenMinimal(outer);
        SetScrollRange(page, SB_VERT, 0, ScrollMax(window), FALSE);
        UpdateWindow(page);
        Pump();
        // The minimal thumb moves as far as the viewer's does on a Page Down.
        minimal.thumbStep = std::max<int>(1, (rows - 1) * ScrollMax(window) / static_cast<int>(minimal.lines.size()));
        std::vector<double> pageDown, down, repaint, rowsAlone, withBar;
        const auto anchor = [&] {
            minimal.top += rows - 1;
            minimal.moveThumb = false;
            rowsAlone.push_back(TimeRepaint(page));
            minimal.top += rows - 1;
            minimal.moveThumb = true;
            withBar.push_back(TimeRepaint(page));
        };
        for (int i = 0; i < AnchorSamples; ++i) {
            pageDown.push_back(TimeKey(window, VK_NEXT));
            anchor();
        }
        for (int i = 0; i < AnchorSamples; ++i) {
            down.push_back(TimeKey(window, VK_DOWN));
            anchor();
        }
        for (int i = 0; i < AnchorSamples; ++i) {
            repaint.push_back(TimeRepaint(window));
            anchor();
        }
        CloseViewer(window);
        DestroyWindow(page);
        Pump();
        UseSettings(library_, false);
        const auto add = [&](const std::string& operation, const std::vector<double>& times) {
            Add({operation + suffix, file.label, false, Median(times), static_cast<int>(times.size()), -1, 0, 0});
        };
        add("minimal page", rowsAlone);
        add("minimal page + bar", withBar);
        add("minimal open + paint", minimalOpen);
        add("Page Down", pageDown);
        add("Down", down);
        add("repaint", repaint);
        add("open + first paint", open);
    }

    // End from the top with the progress window shown from the first slide on (delay 0), and with
    // it never shown, in turns in one window. The delay is a value inside the library that no host
    // can set, so these rows drive the viewer's own code linked into this program.
    void EndWithProgress(const TestFile& file)
    {
        const std::string shown = "End, progress shown", hidden = "End, no progress";
        if (!Wanted(shown, file) && !Wanted(hidden, file))
            return;
        HWND window = OpenViewer(Linked(), file.path, false);
        std::vector<double> withWindow, without;
        for (Runs runs(runs_, 2 * budget_); runs.More(); runs.Done()) {
            for (DWORD delay : {0ul, 0xFFFFFFFFul}) {
                progressDelay = delay;
                Home(window);
                const double start = Now();
                SendMessageA(window, WM_KEYDOWN, VK_END, 0);
                Pump();
                UpdateWindow(window);
                (delay == 0 ? withWindow : without).push_back(Now() - start);
            }
        }
        progressDelay = 500;
        CloseViewer(window);
        Add({shown, file.label, false, Median(withWindow), static_cast<int>(withWindow.size()), -1, 0, 0});
        Add({hidden, file.label, false, Median(without), static_cast<int>(without.size()), -1, 0, 0});
    }

    // A hundred notches of the wheel toward the reader, each message painted as it is handled, from
    // the top and from a thumb released at 90 %, in turns in one window, so that both rows see the
    // same machine.
    void WheelNotches(const TestFile& file)
    {
        const std::string top = "wheel x100, top", deep = "wheel x100, 90 %";
        if (!Wanted(top, file) && !Wanted(deep, file))
            return;
        HWND window = OpenViewer(library_, file.path, false);
        const int scrollMax = ScrollMax(window);
        std::vector<double> fromTop, fromDeep;
        for (Runs runs(2 * runs_ + 1, 2 * budget_); runs.More(); runs.Done()) {
            for (bool atDeep : {false, true}) {
                if (atDeep) {
                    ReleaseThumb(window, scrollMax * 9 / 10);
                    Pump();
                } else {
                    Home(window);
                }
                const double start = Now();
                for (int i = 0; i < Presses; ++i) {
                    SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
                    UpdateWindow(window);
                }
                (atDeep ? fromDeep : fromTop).push_back(Now() - start);
            }
        }
        CloseViewer(window);
        // The machine's pace drifts by a fifth from one pair to the next, alike for both of a pair:
        // each pair's ratio cancels it. The 90 % row's limit is the top's time by that ratio.
        std::vector<double> ratios;
        for (size_t i = 0; i < fromTop.size() && i < fromDeep.size(); ++i)
            ratios.push_back(fromDeep[i] / fromTop[i]);
        Add({top, file.label, false, Median(fromTop), static_cast<int>(fromTop.size()), -1, 0, 0});
        Add({deep, file.label, false, Median(fromDeep), static_cast<int>(fromDeep.size()),
             Median(fromDeep) / Median(ratios), 0, 0});
    }

    // Copy of the file's first bytes, selected as the linked viewer's own record holds a selection,
    // against the read of the same bytes.
    void CopySelection(const TestFile& file, ULONGLONG bytes)
    {
        const std::string operation = "copy " + std::to_string(bytes / MiB) + " MB";
        if (!Wanted(operation, file))
            return;
        HWND window = OpenViewer(Linked(), file.path, false);
        std::vector<double> times;
        for (Runs runs(runs_, budget_); runs.More(); runs.Done()) {
            SetSelection(StateOf(window), 0, bytes);
            const double start = Now();
            SendMessageA(window, WM_COMMAND, CMD_COPY, 0);
            times.push_back(Now() - start);
        }
        CloseViewer(window);
        Add({operation, file.label, false, Median(times), static_cast<int>(times.size()),
             Limit(file, static_cast<double>(bytes)), 0, 0});
    }

    // Find from the top for a text the file does not hold (Match case on and off), and for one
    // written at 90 % of it (the search, the walk to its line and the paint); Go To the line at 90 %
    // (the count, the walk and the paint). Each inside one user action, as a key's message is
    // handled. The search runs from a dialog in the library, so these drive its code linked here.
    void FindAndGoTo(const TestFile& file)
    {
        const std::string absent = "Find absent", marked = "Find at 90 %", line = "Go To a line at 90 %";
        if (!Wanted(absent, file) && !Wanted(marked, file) && !Wanted(line, file))
            return;
        HWND window = OpenViewer(Linked(), file.path, false);
        ViewState* state = StateOf(window);
        const ULONGLONG deep = file.size / 10 * 9;
        for (bool matchCase : {true, false}) {
            const std::string operation = absent + (matchCase ? ", match case" : ", no match case");
            if (!Wanted(operation, file))
                continue;
            FindOptions options;
            options.matchCase = matchCase;
            options.wrapAround = false;
            std::vector<double> times;
            for (Runs runs(runs_, budget_); runs.More(); runs.Done()) {
                ULONGLONG start = 0, stop = 0;
                const double begin = Now();
                UserAction action(state);
                if (FindText(state, L"absent phrase", options, &start, &stop) != FindResult::NotFound) {
                    std::fprintf(stderr, "tqvbench: the absent text was found\n");
                    std::exit(5);
                }
                times.push_back(Now() - begin);
            }
            Add({operation, file.label, false, Median(times), static_cast<int>(times.size()),
                 Limit(file, static_cast<double>(file.size)), 0, 0});
        }
        if (Wanted(marked, file)) {
            const char marker[] = "Marker-at-90";
            HANDLE handle = CreateFileA(file.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
            LARGE_INTEGER at;
            at.QuadPart = static_cast<LONGLONG>(deep);
            DWORD written = 0;
            SetFilePointerEx(handle, at, nullptr, FILE_BEGIN);
            WriteFile(handle, marker, sizeof marker - 1, &written, nullptr);
            CloseHandle(handle);
            FindOptions options;
            options.matchCase = true;
            std::vector<double> times;
            for (Runs runs(runs_, budget_); runs.More(); runs.Done()) {
                Home(window);
                SetSelection(state, 0, 0);
                UpdateWindow(window);
                const double begin = Now();
                {
                    UserAction action(state);
                    FindAndShow(state, L"Marker-at-90", options);
                }
                UpdateWindow(window);
                times.push_back(Now() - begin);
                if (SelectionStart(state) != deep) {
                    std::fprintf(stderr, "tqvbench: the text at 90 %% was not found there\n");
                    std::exit(5);
                }
            }
            Add({marked, file.label, false, Median(times), static_cast<int>(times.size()),
                 Limit(file, static_cast<double>(deep)), 0, 0});
        }
        if (Wanted(line, file)) {
            ReadLimit(file.path, deep);
            const ULONGLONG number = lineFeedsSeen + 1;
            std::vector<double> times;
            for (Runs runs(runs_, budget_); runs.More(); runs.Done()) {
                Home(window);
                const double begin = Now();
                {
                    UserAction action(state);
                    GoTo(state, {GoToKind::Line, number});
                }
                UpdateWindow(window);
                times.push_back(Now() - begin);
            }
            Add({line, file.label, false, Median(times), static_cast<int>(times.size()),
                 Limit(file, static_cast<double>(deep)), 0, 0});
        }
        CloseViewer(window);
    }

    const std::vector<Row>& rows() const { return rows_; }

    static void PrintHeader()
    {
        std::printf("| %-30s | %-15s | %-4s | %11s | %-4s | %10s | %9s | %-20s |\n", "operation", "file", "wrap",
                    "median", "runs", "limit", "ratio", "private memory");
        std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(32, '-').c_str(), std::string(17, '-').c_str(),
                    std::string(6, '-').c_str(), std::string(13, '-').c_str(), std::string(6, '-').c_str(),
                    std::string(12, '-').c_str(), std::string(11, '-').c_str(), std::string(22, '-').c_str());
        std::fflush(stdout);
    }

private:
    bool Wanted(const std::string& operation, const TestFile& file) const
    {
        return only_.empty() || (operation + " " + file.label).find(only_) != std::string::npos;
    }

    double Limit(const TestFile& file, double bytes)
    {
        if (bytes <= 0)
            return -1;
        std::vector<double> times;
        for (int run = 0; run < runs_; ++run)
            times.push_back(ReadLimit(file.path, static_cast<ULONGLONG>(bytes)));
        return Median(times);
    }

    void Add(const Row& row)
    {
        rows_.push_back(row);
        PrintRow(row);
    }

    static void PrintRow(const Row& row)
    {
        char limit[32] = "-", ratio[32] = "-", memory[64] = "-";
        if (row.limit > 0) {
            std::snprintf(limit, sizeof limit, "%.2f ms", row.limit * 1000);
            std::snprintf(ratio, sizeof ratio, "%.2fx", row.seconds / row.limit);
        }
        if (row.memoryBefore != 0)
            std::snprintf(memory, sizeof memory, "%lu -> %lu KB", static_cast<unsigned long>(row.memoryBefore / 1024),
                          static_cast<unsigned long>(row.memoryAfter / 1024));
        std::printf("| %-30s | %-15s | %-4s | %8.2f ms | %4d | %10s | %9s | %-20s |\n", row.operation.c_str(),
                    row.file.c_str(), row.wordWrap ? "on" : "off", row.seconds * 1000, row.runs, limit, ratio, memory);
        std::fflush(stdout);
    }

    const Library& library_;
    int runs_;
    double budget_;
    std::string only_;
    std::vector<Row> rows_;
};

const Row* FindRow(const std::vector<Row>& rows, const std::string& operation, const std::string& file, bool wrap)
{
    for (const Row& row : rows)
        if (row.operation == operation && row.file == file && row.wordWrap == wrap)
            return &row;
    return nullptr;
}

// The targets, as ratios.
void PrintTargets(const std::vector<Row>& rows)
{
    std::printf("\nTargets:\n");
    struct Target {
        std::string what;
        const Row* measured;
        const Row* against;  // null: against the row's own limit
        double most;
    };
    const Target targets[] = {
        {"End, 100 MB text, wrap off, against its limit", FindRow(rows, "End", "100 MB text", false), nullptr, 3.0},
        {"End, 100 MB text, wrap on, against its limit", FindRow(rows, "End", "100 MB text", true), nullptr, 5.0},
        {"open + first paint, 1 GB against 1 KB", FindRow(rows, "open + first paint", "1 GB text", false),
         FindRow(rows, "open + first paint", "1 KB text", false), 1.2},
        {"Page Down x100, 90 % against top, 100 MB", FindRow(rows, "Page Down x100, 90 %", "100 MB text", false),
         FindRow(rows, "Page Down x100, top", "100 MB text", false), 1.3},
        {"End, 4 GB text, wrap off, against its limit", FindRow(rows, "End", "4 GB text", false), nullptr, 2.0},
        {"open + first paint, 4 GB against 1 KB", FindRow(rows, "open + first paint", "4 GB text", false),
         FindRow(rows, "open + first paint", "1 KB text", false), 1.2},
        {"Find absent, match case, 100 MB text, against its limit",
         FindRow(rows, "Find absent, match case", "100 MB text", false), nullptr, 1.5},
        {"Find absent, no match case, 100 MB text, against its limit",
         FindRow(rows, "Find absent, no match case", "100 MB text", false), nullptr, 1.5},
        {"End, 100 MB text, progress shown against not", FindRow(rows, "End, progress shown", "100 MB text", false),
         FindRow(rows, "End, no progress", "100 MB text", false), 1.1},
        {"End, 100 MB UTF-8, wrap off, against the ANSI row", FindRow(rows, "End", "100 MB UTF-8", false),
         FindRow(rows, "End", "100 MB text", false), 1.2},
        {"End, 100 MB UTF-8, wrap on, against the ANSI row", FindRow(rows, "End", "100 MB UTF-8", true),
         FindRow(rows, "End", "100 MB text", true), 2.0},
        {"copy 10 MB, 100 MB text, against its limit", FindRow(rows, "copy 10 MB", "100 MB text", false), nullptr, 2.0},
        {"wheel x100, 90 % against top, 100 MB, by pairs", FindRow(rows, "wheel x100, 90 %", "100 MB text", false),
         nullptr, 1.1},
    };
    std::vector<Target> all(std::begin(targets), std::end(targets));
    // Against the anchors, at each height: at most the minimal page with its one bar redraw and
    // 2.5 times its rows alone; open + first paint at most 1.2 times the minimal window's.
    for (int height : {30, 100}) {
        const std::string suffix = ", " + std::to_string(height) + " rows";
        const Row* alone = FindRow(rows, "minimal page" + suffix, "1 MB text", false);
        const Row* withBar = FindRow(rows, "minimal page + bar" + suffix, "1 MB text", false);
        for (const char* name : {"Page Down", "Down", "repaint"}) {
            const std::string operation = name + suffix;
            const Row* measured = FindRow(rows, operation, "1 MB text", false);
            all.push_back({operation + " against the minimal page + bar", measured, withBar, 1.0});
            all.push_back({operation + " against the minimal page alone", measured, alone, 2.5});
        }
        all.push_back({"open + first paint" + suffix + " against the minimal window's",
                       FindRow(rows, "open + first paint" + suffix, "1 MB text", false),
                       FindRow(rows, "minimal open + paint" + suffix, "1 MB text", false), 1.2});
    }
    for (const Target& target : all) {
        if (target.measured == nullptr || (target.against == nullptr && target.measured->limit <= 0) ||
            (target.against != nullptr && target.against->seconds <= 0)) {
            std::printf("- %s: not measured in this run\n", target.what.c_str());
            continue;
        }
        const double base = target.against != nullptr ? target.against->seconds : target.measured->limit;
        const double ratio = target.measured->seconds / base;
        std::printf("- %s: %.2fx (target at most %.1fx): %s\n", target.what.c_str(), ratio, target.most,
                    ratio <= target.most ? "met" : "NOT met");
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string folder;
    std::string only;
    int runs = 5;
    double budget = 30;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc)
            folder = argv[++i];
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--budget") == 0 && i + 1 < argc)
            budget = std::max(0.0, std::atof(argv[++i]));
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else {
            std::fprintf(stderr, "usage: tqvbench [--dir FOLDER] [--runs N] [--budget SECONDS] [--only TEXT]\n");
            return 1;
        }
    }
    if (folder.empty()) {
        char self[MAX_PATH];
        DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
        folder = std::string(self, length);
        folder.resize(folder.find_last_of('\\'));
    }

    const SIZE_T startMemory = PrivateBytes();
    Library library;
    if (!LoadViewerLibrary(&library)) {
        std::fprintf(stderr, "tqvbench: cannot load %s and its exports (error %lu)\n", TQV_LIBRARY_FILE, GetLastError());
        return 2;
    }
    DeleteFileA(library.settings.c_str());

    TestFile files[] = {
        {"1 KB text", folder + "\\bench-1k.txt", KiB, "mixed text, lines of 0-200 characters, tabs"},
        {"1 MB text", folder + "\\bench-1m.txt", MiB, "the same kind of text"},
        {"100 MB text", folder + "\\bench-100m.txt", 100 * MiB, "the same kind of text"},
        {"100 MB one line", folder + "\\bench-line.txt", 100 * MiB, "mixed text without a line feed"},
        {"1 GB text", folder + "\\bench-1g.txt", GiB, "one 1 MB block of the same kind of text, written 1024 times"},
        {"4 GB text", folder + "\\bench-4g.txt", 4 * GiB, "the same 1 MB block written 4096 times"},
        {"100 MB UTF-8", folder + "\\bench-utf8.txt", 100 * MiB,
         "words of Greek, Cyrillic or CJK in UTF-8 (two and three bytes a character) between blanks, tabs and hyphens, lines of 0-200 characters"},
        {"100 MB UTF-16 LE", folder + "\\bench-utf16.txt", 100 * MiB, "the same characters in UTF-16 LE after its mark"},
    };
    TestFile& small = files[0];
    TestFile& medium = files[1];
    TestFile& large = files[2];
    TestFile& line = files[3];
    TestFile& huge = files[4];
    TestFile& largest = files[5];
    // The viewer's code linked in, for the rows that set its progress delay.
    AttachLibrary(GetModuleHandleA(nullptr));
    TestFile& utf8 = files[6];
    TestFile& utf16 = files[7];

    SYSTEM_INFO system;
    GetSystemInfo(&system);
    SYSTEMTIME today;
    GetLocalTime(&today);
    std::printf("tqvbench %04u-%02u-%02u: %lu cores; median of up to %d runs, fewer where a row's runs would pass "
                "%.0f s\n",
                today.wYear, today.wMonth, today.wDay, static_cast<unsigned long>(system.dwNumberOfProcessors), runs,
                budget);
    std::printf("limit: the same bytes read through one handle in 64 KB ReadFile calls, each byte compared with LF "
                "(median of %d)\n",
                runs);
    std::fflush(stdout);

    const double generating = Now();
    bool made = true;
    unsigned seed = 1;
    for (TestFile& file : files) {
        if (&file == &utf8 || &file == &utf16)
            made = made && WriteWideText(file.path, file.size, seed++, &file == &utf16);
        else
            made = made && WriteMixedText(file.path, file.size, seed++, &file != &line,
                                          &file == &huge || &file == &largest ? MiB : 0);
    }
    if (!made) {
        std::fprintf(stderr, "tqvbench: cannot write the files in %s\n", folder.c_str());
        for (const TestFile& file : files)
            DeleteFileA(file.path.c_str());
        return 3;
    }
    std::printf("files, written in %.1f s:\n", Now() - generating);
    for (const TestFile& file : files)
        std::printf("- %s: %llu bytes, %s\n", file.label, file.size, file.what);
    std::printf("viewer window %s, default font; private memory before BrowseFile and after the first paint, "
                "from %s (at start: %lu KB)\n\n",
                ViewerRectangle,
                privateUsageCounted ? "GetProcessMemoryInfo PrivateUsage"
                                    : "VirtualQuery, committed private pages (PrivateUsage reads 0 here)",
                static_cast<unsigned long>(startMemory / 1024));
    Bench::PrintHeader();

    Bench bench(library, runs, budget, only);
    for (const TestFile* file : {&small, &medium, &large, &huge, &largest})
        bench.OpenAndPaint(*file, false, -1);
    // The first row of a file that is one line is the whole file.
    bench.OpenAndPaint(line, false, static_cast<double>(line.size));
    bench.OpenAndPaint(small, true, -1);
    bench.OpenAndPaint(large, true, -1);
    bench.OpenAndPaint(huge, true, -1);
    for (bool wordWrap : {false, true}) {
        bench.PageMoves(large, wordWrap, false);
        bench.PageMoves(large, wordWrap, true);
    }
    for (bool wordWrap : {false, true})
        for (const TestFile* file : {&medium, &large, &line})
            bench.LongWalks(*file, wordWrap);
    bench.LongWalks(largest, false, false);
    bench.EndWithProgress(large);
    bench.FindAndGoTo(large);
    // The decoding modes: End and a hundred pages, against the ANSI rows of the same size.
    for (bool wordWrap : {false, true}) {
        for (const TestFile* file : {&utf8, &utf16}) {
            bench.LongWalks(*file, wordWrap);
            bench.PageMoves(*file, wordWrap, false);
        }
    }
    bench.WheelNotches(large);
    bench.CopySelection(large, 10 * MiB);
    PrepareMinimalPage(medium.path);
    for (int rows : {30, 100})
        bench.AgainstAnchors(medium, rows);
    PrintTargets(bench.rows());

    for (const TestFile& file : files)
        DeleteFileA(file.path.c_str());
    DeleteFileA(library.settings.c_str());
    return 0;
}
