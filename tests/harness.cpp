/*
 * Gives the tests a window to drive, files to load and independent references to compare with.
 * Viewer creates the real window, sends it messages directly and keeps it validated, so a test
 * sees just the repaints its own step caused. Canvas, Shot and ReferenceLineStarts supply pixels
 * and line starts worked out apart from the view. The message box catcher and the two watchers are
 * thread hooks whose callbacks carry no user data, so they reach their object through a static
 * pointer or a thread-local list, and one of each kind can be active at a time. LoadedLibrary
 * instead loads a copy of the library from its own folder and must close that copy's windows
 * before unloading it.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "filewindow/filewindow.h"
#include "layout/layout.h"
#include "res/resource.h"
#include "vxctl/vxctl32.h"
#include "window/progress.h"
#include "window/window.h"

namespace testing_support {

namespace {

// Deletes depth first, because RemoveDirectoryA removes only an empty directory. Failures are not
// reported; whatever cannot be deleted stays, together with its parent folders.
void RemoveTree(const std::string& path)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            // Without this skip the recursion would re-enter the same folder through "." and climb
            // into the parent through "..".
            if (name == "." || name == "..")
                continue;
            std::string full = path + "\\" + name;
            // DeleteFileA refuses a read-only file, so the attributes are reset first. The
            // directory test below uses the attributes that the search returned, which this call
            // does not alter.
            SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full);
            else
                DeleteFileA(full.c_str());
        } while (FindNextFileA(search, &found));
        // The search handle keeps the directory open, so it is closed before the directory is
        // removed.
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}

// The hook procedure has no parameter for an object, so it records here. The hook is installed for
// one thread and runs on that thread, which makes a thread-local list enough without a lock.
thread_local std::vector<CaughtBox> caughtBoxes;

// HCBT_ACTIVATE comes when the dialog is about to be activated, with its controls already created,
// so the text and icon can be read. OK is posted, not sent: the box's own message loop then
// handles it after the activation has finished.
LRESULT CALLBACK CatchBoxes(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        char className[16] = {};
        GetClassNameA(box, className, sizeof className);
        if (lstrcmpA(className, "#32770") == 0) {
            char caption[512] = {};
            GetWindowTextA(box, caption, sizeof caption);
            // A text longer than 4095 characters is cut; the resize below trims the buffer to what
            // was copied, or to nothing when the dialog has no such control.
            std::string text(4096, '\0');
            // The message box's text is its static control 0xFFFF.
            text.resize(GetDlgItemTextA(box, 0xFFFF, &text[0], static_cast<int>(text.size())));
            HWND owner = GetWindow(box, GW_OWNER);
            // The icon control is 0x14 on Windows and 0x440 under Wine; the error icon is the shared IDI_HAND.
            HWND iconControl = GetDlgItem(box, 0x0014);
            if (iconControl == nullptr)
                iconControl = GetDlgItem(box, 0x0440);
            const HICON shown = iconControl != nullptr
                                    ? reinterpret_cast<HICON>(SendMessageA(iconControl, STM_GETICON, 0, 0))
                                    : nullptr;
            // Only the error icon is told apart. A box with another icon, or with none, is
            // recorded with 0.
            UINT icon = shown != nullptr && shown == LoadIconA(nullptr, IDI_HAND) ? MB_ICONERROR : 0;
            caughtBoxes.push_back({caption, text, owner, icon});
            // Only message boxes are closed here; other dialogs are the test's own to drive.
            if (GetDlgItem(box, 0xFFFF) != nullptr)
                PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The bytes after which the reference wrapping may end a line. The break byte itself stays on the
// line it ends.
bool IsBreak(BYTE byte)
{
    return byte == ' ' || byte == '-' || byte == '\t' || byte == 0;
}

// Carries the module to look for into the enumeration callback and the matching windows out of it.
struct OwnWindows {
    HMODULE module;
    std::vector<HWND> windows;
};

// Matches by the module that registered the window's class. It only collects, so that no window is
// destroyed while the enumeration runs; returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectOwnWindow(HWND window, LPARAM data)
{
    auto* own = reinterpret_cast<OwnWindows*>(data);
    if (reinterpret_cast<HMODULE>(GetClassLongPtrA(window, GCLP_HMODULE)) == own->module)
        own->windows.push_back(window);
    return TRUE;
}

}  // namespace

// The folder of the running test program, without a trailing backslash; callers add their own.
std::string ProgramFolder()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, length);
    return folder.substr(0, folder.rfind('\\'));
}

// GetTempPathA returns a path that ends in a backslash, so the name follows it directly. The
// process id separates test programs running at once, and the counter separates folders within
// one: the first ends in "-1", the next in "-2".
TempDir::TempDir()
{
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    static unsigned counter = 0;
    char name[MAX_PATH];
    wsprintfA(name, "%stqvtest-%lu-%u", base, GetCurrentProcessId(), ++counter);
    path_ = name;
    CreateDirectoryA(path_.c_str(), nullptr);
}

TempDir::~TempDir()
{
    RemoveTree(path_);
}

// Replaces the file and writes it in chunks of at most 16 MiB (1 << 24). A failed ASSERT leaves
// only this function; the calling test goes on with the failure recorded.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    size_t at = 0;
    while (at < bytes.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 1 << 24));
        WriteFile(file, bytes.data() + at, chunk, &written, nullptr);
        at += written;
        // A write that moves nothing would repeat for ever; leaving the loop lets the length check
        // below report it.
        if (written == 0)
            break;
    }
    CloseHandle(file);
    ASSERT_EQ(at, bytes.size()) << path;
}

// A missing file and an empty one both give an empty string. Sharing for writing lets it read a
// file that another handle has open for writing.
std::string ReadBytes(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD got = 0;
    if (!bytes.empty())
        ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(file);
    bytes.resize(got);
    return bytes;
}

// The file is marked sparse before it is extended, so that the range up to its end need not take
// disk space. The result depends on the size alone; the answer to the sparse request is not looked
// at.
bool MakeSizedFile(const std::string& path, ULONGLONG size)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD returned = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    bool ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return ok;
}

// Overwrites parts of an existing file and leaves the rest as it is. The wide sharing flags let it
// change a file that is open elsewhere. After the first failure the && chain skips the remaining
// pieces, and a short write counts as a failure.
bool WritePieces(const std::string& path, const std::vector<Piece>& pieces)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    for (const Piece& piece : pieces) {
        LARGE_INTEGER to;
        to.QuadPart = static_cast<LONGLONG>(piece.at);
        DWORD written = 0;
        ok = ok && SetFilePointerEx(file, to, nullptr, FILE_BEGIN) &&
             WriteFile(file, piece.bytes.data(), static_cast<DWORD>(piece.bytes.size()), &written, nullptr) &&
             written == piece.bytes.size();
    }
    CloseHandle(file);
    return ok;
}

// The order matters: WritePieces opens only an existing file, and MakeSizedFile creates it.
bool MakeSparseFile(const std::string& path, ULONGLONG size, const std::vector<Piece>& pieces)
{
    return MakeSizedFile(path, size) && WritePieces(path, pieces);
}

// The same seed gives the same text, since the standard fixes the output of mt19937 and only % is
// applied to it. Line lengths run from 0 to maxLine, so empty lines occur.
std::string RandomText(unsigned seed, size_t bytes, int maxLine, bool crlf)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,;:()";
    std::mt19937 random(seed);
    std::string text;
    text.reserve(bytes);
    while (text.size() < bytes) {
        int length = static_cast<int>(random() % (maxLine + 1));
        for (int i = 0; i < length && text.size() < bytes; ++i) {
            // Out of 100 picks, 14 are spaces, 2 hyphens, 2 tabs, 2 bytes from 0xC0 to 0xFE and 80
            // letters, digits or punctuation. This gives the wrapping break points, tab stops and
            // bytes that are negative as a signed char.
            unsigned pick = random() % 100;
            if (pick < 14)
                text += ' ';
            else if (pick < 16)
                text += '-';
            else if (pick < 18)
                text += '\t';
            else if (pick < 20)
                text += static_cast<char>(0xC0 + random() % 0x3F);
            else
                text += letters[random() % (sizeof letters - 1)];
        }
        if (text.size() < bytes) {
            if (crlf)
                text += '\r';
            text += '\n';
        }
    }
    // With crlf the text can be one byte too long: at bytes - 1 both '\r' and '\n' are added. The
    // cut then leaves a lone '\r' at the end.
    text.resize(bytes);
    return text;
}

// Line k, counted from 0, starts at byte 2k, so a test can work out any offset; 3000000 lines make
// 6000000 bytes.
std::string OneByteLines(size_t count)
{
    std::string text;
    text.reserve(2 * count);
    for (size_t i = 0; i < count; ++i)
        text += "a\n";
    return text;
}

// Four bytes for each UTF-16 unit is more than UTF-8 needs, so the conversion cannot run out of
// room. An empty text makes the call return 0 and gives an empty string.
std::string Utf8(const std::wstring& text)
{
    std::string bytes(text.size() * 4, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0],
                                      static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(n > 0 ? n : 0);
    return bytes;
}

std::string NumberedLines(int count, int length, const char* lineEnd)
{
    const std::string end = lineEnd;
    std::string text;
    text.reserve(static_cast<size_t>(count) * length);
    for (int k = 0; k < count; ++k) {
        std::string line = std::to_string(k);
        line.resize(length - end.size(), '.');
        text += line + end;
    }
    return text;
}

// An empty folder argument makes the object create a temporary folder and own it; otherwise the
// caller's folder is used and left in place. Errors use ADD_FAILURE because the ASSERT macros
// return from the function, which a constructor does not allow.
LoadedLibrary::LoadedLibrary(const std::string& folder) : folder_(folder)
{
    if (folder_.empty()) {
        own_ = std::make_unique<TempDir>();
        folder_ = own_->path();
    }
    const std::string from = ProgramFolder();
    // Both libraries are copied before the load, over any copies already in the folder.
    for (const char* name : {VXCTL_LIBRARY_FILE, TQV_LIBRARY_FILE})
        if (!CopyFileA((from + "\\" + name).c_str(), File(name).c_str(), FALSE)) {
            ADD_FAILURE() << "cannot copy " << name << " from " << from << " to " << folder_;
            return;
        }
    // The control library is looked for beside the library first, as in a host's folder.
    module_ = LoadLibraryExA(File(TQV_LIBRARY_FILE).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module_ == nullptr) {
        ADD_FAILURE() << "cannot load " << File(TQV_LIBRARY_FILE);
        return;
    }
    // Another copy already in the process would hold other settings and other module state.
    char loadedFrom[MAX_PATH] = {};
    GetModuleFileNameA(module_, loadedFrom, sizeof loadedFrom);
    if (lstrcmpiA(loadedFrom, File(TQV_LIBRARY_FILE).c_str()) != 0)
        ADD_FAILURE() << "the library came from " << loadedFrom;
    browseFile = ProcAddress<TQV_BrowseFile>(module_, "BrowseFile");
    dispFile = ProcAddress<TQV_DispFile>(module_, "DispFile");
    showComment = ProcAddress<TQV_ShowComment>(module_, "ShowComment");
    viewWndProc = ProcAddress<TQV_ViewWndProc>(module_, "ViewWndProc");
}

// The window procedures live in the library, so its windows must be gone and the queue drained
// before FreeLibrary; a later message would call unmapped code. The members are destroyed after
// this body, so an own temporary folder is deleted once the library file is no longer loaded.
LoadedLibrary::~LoadedLibrary()
{
    if (module_ == nullptr)
        return;
    OwnWindows own{module_, {}};
    EnumThreadWindows(GetCurrentThreadId(), CollectOwnWindow, reinterpret_cast<LPARAM>(&own));
    // Destroying an owner window also destroys the windows it owns, so a later handle in the list
    // may already be gone.
    for (HWND window : own.windows)
        if (IsWindow(window))
            DestroyWindow(window);
    PumpMessages();
    FreeLibrary(module_);
}

bool LoadedLibrary::IniExists() const
{
    return GetFileAttributesA(IniPath().c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string LoadedLibrary::IniText() const
{
    return ReadBytes(IniPath());
}

void LoadedLibrary::WriteIni(const std::string& text) const
{
    WriteBytes(IniPath(), text);
}

// Splits at '\n', drops a '\r' before it and leaves out blank lines, so the text "[a]\r\n\r\nb=1"
// gives "[a]" and "b=1". A last line without a line end counts too.
std::vector<std::string> LoadedLibrary::IniLines() const
{
    std::vector<std::string> lines;
    const std::string text = IniText();
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos)
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// Handles whatever is queued for this thread and returns when the queue is empty, without waiting.
// A WM_QUIT is taken out like any other message and does not stop the loop.
void PumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// UpdateWindow paints at once if an update region is still left after the queue has been emptied.
void Settle(HWND window)
{
    PumpMessages();
    UpdateWindow(window);
}

std::string WindowText(HWND window)
{
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

bool WrapChecked(HWND viewer)
{
    HMENU settings = GetSubMenu(GetMenu(viewer), 0);
    return (GetMenuState(settings, CMD_WORDWRAP, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

// The list is shared by the thread, so starting or ending a second catcher would empty what the
// first has recorded.
MessageBoxCatcher::MessageBoxCatcher()
    : hook_(SetWindowsHookExA(WH_CBT, CatchBoxes, nullptr, GetCurrentThreadId()))
{
    caughtBoxes.clear();
}

MessageBoxCatcher::~MessageBoxCatcher()
{
    UnhookWindowsHookEx(hook_);
    caughtBoxes.clear();
}

// This is the live list, not a copy: it grows with later boxes and is emptied by Clear and by the
// destructor.
const std::vector<CaughtBox>& MessageBoxCatcher::boxes() const
{
    return caughtBoxes;
}

void MessageBoxCatcher::Clear()
{
    caughtBoxes.clear();
}

// The object the hook procedure works for; it is null while no AtMessageBox exists.
AtMessageBox* AtMessageBox::current_ = nullptr;

AtMessageBox::AtMessageBox(std::function<void()> probe) : probe_(std::move(probe))
{
    current_ = this;
    hook_ = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
}

AtMessageBox::~AtMessageBox()
{
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
}

// Runs the probe for the first dialog that is about to be activated, while the code that opened it
// is still waiting inside the dialog. Hooks installed later are called first, so with an earlier
// MessageBoxCatcher the probe runs before the box is recorded.
LRESULT CALLBACK AtMessageBox::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && current_ != nullptr && !current_->ran_) {
        char name[16] = {};
        GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof name);
        if (lstrcmpA(name, "#32770") == 0) {
            // Set before the call, because a probe that opens or activates a dialog re-enters this
            // hook and would otherwise run again.
            current_->ran_ = true;
            current_->probe_();
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

ProgressWatch* ProgressWatch::current_ = nullptr;

ProgressWatch::ProgressWatch(void (*whenUp)(HWND cancel)) : whenUp_(whenUp)
{
    current_ = this;
    hook_ = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
}

ProgressWatch::~ProgressWatch()
{
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
}

// Watches for the Cancel button rather than the progress window itself, because the text is read
// from the parent at that moment; the text control must therefore have been created before the
// button. The callback gets the button before its WM_CREATE, so it should post messages to it, not
// send them.
LRESULT CALLBACK ProgressWatch::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && current_ != nullptr) {
        const CREATESTRUCTA* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
        char parentClass[32] = {};
        if (create->hwndParent != nullptr)
            GetClassNameA(create->hwndParent, parentClass, sizeof parentClass);
        // For a child window the hMenu field holds the control's id.
        if (lstrcmpA(parentClass, ProgressClass) == 0 && reinterpret_cast<INT_PTR>(create->hMenu) == IDCANCEL) {
            char shown[64] = {};
            GetDlgItemTextA(create->hwndParent, IDC_PROGRESSTEXT, shown, sizeof shown);
            current_->text_ = shown;
            ++current_->shown_;
            if (current_->whenUp_ != nullptr)
                current_->whenUp_(reinterpret_cast<HWND>(wParam));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Creates fonts until GDI refuses, counts them and frees them all. A lower count after an
// operation than before it means that GDI handles are still in use.
int GdiHeadroom()
{
    std::vector<HFONT> fonts;
    LOGFONTA probe{};
    probe.lfHeight = -12;
    lstrcpyA(probe.lfFaceName, "Courier");
    for (;;) {
        HFONT font = CreateFontIndirectA(&probe);
        if (font == nullptr)
            break;
        fonts.push_back(font);
    }
    for (HFONT font : fonts)
        DeleteObject(font);
    return static_cast<int>(fonts.size());
}

// The structure is cleared first so that no field, such as italic or character set, survives from
// an earlier choice. A face name longer than 31 characters is cut. viewFont is global, so the
// choice lasts until the next call.
void UseViewFont(const FontChoice& font)
{
    viewFont = LOGFONTA{};
    viewFont.lfHeight = font.height;
    viewFont.lfWeight = FW_NORMAL;
    viewFont.lfPitchAndFamily = font.pitchAndFamily;
    lstrcpynA(viewFont.lfFaceName, font.face, LF_FACESIZE);
}

int CharWidth(BYTE character)
{
    ViewFontDC view(Screen);
    INT width = 0;
    GetCharWidthA(view.dc(), character, character, &width);
    return width;
}

// The negative height stores the rows top-down, in the order of pixels, and rows of 32-bit pixels
// need no padding. The headers take 14 + 40 = 54 bytes, so a 2 by 2 shot makes a file of 70 bytes.
bool Shot::SaveBmp(const std::string& path) const
{
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = -height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size() * sizeof(DWORD));
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    bytes.append(reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof(DWORD));
    WriteBytes(path, bytes);
    return true;
}

namespace {

// The rectangle of the window's DC from (x, y), as the screen shows it.
Shot CaptureArea(HDC screen, int x, int y, int width, int height)
{
    Shot shot;
    shot.width = width;
    shot.height = height;
    // An empty area returns its size without pixels; no bitmap is made for it.
    if (shot.width <= 0 || shot.height <= 0)
        return shot;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = shot.width;
    info.bmiHeader.biHeight = -shot.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, shot.width, shot.height, screen, x, y, SRCCOPY);
    // GDI may batch drawing calls; the flush makes sure that the copy has reached the bits before
    // they are read directly.
    GdiFlush();
    const DWORD* source = static_cast<const DWORD*>(bits);
    shot.pixels.assign(source, source + static_cast<size_t>(shot.width) * shot.height);
    // The top byte of a 32-bit pixel is no part of the colour and may hold anything after the
    // copy. Clearing it lets two shots be compared as plain numbers.
    for (DWORD& pixel : shot.pixels)
        pixel &= 0xFFFFFF;
    // A bitmap cannot be deleted while it is selected into a DC.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return shot;
}

}  // namespace

Shot CaptureClient(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    HDC screen = GetDC(window);
    Shot shot = CaptureArea(screen, 0, 0, client.right, client.bottom);
    ReleaseDC(window, screen);
    return shot;
}

// The scroll bar's rectangle is in screen coordinates and the window DC starts at the window's
// outer corner, hence the subtraction: a bar at x 290 in a window at x 10 is copied from x 280. If
// either query fails, the shot is empty.
Shot CaptureScrollBar(HWND window, LONG object)
{
    SCROLLBARINFO info{};
    info.cbSize = sizeof info;
    RECT outer{};
    if (!GetScrollBarInfo(window, object, &info) || !GetWindowRect(window, &outer))
        return Shot();
    const RECT& bar = info.rcScrollBar;
    HDC screen = GetWindowDC(window);
    Shot shot = CaptureArea(screen, bar.left - outer.left, bar.top - outer.top, bar.right - bar.left,
                            bar.bottom - bar.top);
    ReleaseDC(window, screen);
    return shot;
}

Canvas::Canvas(int width, int height, COLORREF fill)
    : width_(width), height_(height), dc_(CreateCompatibleDC(nullptr)), bitmap_(nullptr), previous_(nullptr),
      bits_(nullptr)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down: row y starts at y * width
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<DWORD*>(bits);
    // The DC's first bitmap is kept so that the destructor can select it back before it deletes
    // this one.
    previous_ = SelectObject(dc_, bitmap_);
    Fill(fill);
}

Canvas::~Canvas()
{
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

void Canvas::Fill(COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    RECT all = {0, 0, width_, height_};
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
}

COLORREF Canvas::Pixel(int x, int y) const
{
    GdiFlush();
    return Raw(x, y);
}

// Reads without a flush or a bounds check: callers flush first and keep x and y inside the canvas.
// The bitmap stores red in the high byte and COLORREF in the low one, so 0x00112233 becomes
// 0x00332211.
COLORREF Canvas::Raw(int x, int y) const
{
    const DWORD pixel = bits_[static_cast<size_t>(y) * width_ + x];  // 0x00RRGGBB
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// The area is clipped to the canvas; one with nothing left after clipping counts as all of the
// colour.
bool Canvas::AllOf(COLORREF colour, const RECT& area) const
{
    GdiFlush();
    for (int y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, height_); ++y)
        for (int x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, width_); ++x)
            if (Raw(x, y) != colour)
                return false;
    return true;
}

// Goes column by column, so the result is the leftmost column with another colour, whatever its
// row. It is -1 when there is none.
int Canvas::FirstColumnNot(COLORREF colour, const RECT& area) const
{
    GdiFlush();
    for (int x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, width_); ++x)
        for (int y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, height_); ++y)
            if (Raw(x, y) != colour)
                return x;
    return -1;
}

// Compares over this canvas's size, so the other must be at least as large. The search goes by
// rows, so the topmost difference is found first; where is left untouched when there is none.
bool Canvas::FindDifference(const Canvas& other, POINT* where) const
{
    GdiFlush();
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (Raw(x, y) != other.Raw(x, y)) {
                *where = {x, y};
                return true;
            }
    return false;
}

::testing::AssertionResult SamePixels(const Canvas& painted, const Canvas& expected)
{
    POINT at;
    if (!painted.FindDifference(expected, &at))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixels differ first at x " << at.x << ", y " << at.y << " (row "
                                         << at.y / lineHeight << ")";
}

// Draws with the same font and tab stops as the view but straight through TabbedTextOutA, for use
// as the expected picture. The background is transparent, so the canvas's fill shows between the
// strokes. The DC gets its mode and font back before the font is deleted.
void DrawRowText(HDC dc, int x, int y, const std::string& text, int tabOrigin)
{
    HFONT font = CreateFontIndirectA(&viewFont);
    HGDIOBJ previous = SelectObject(dc, font);
    const int mode = SetBkMode(dc, TRANSPARENT);
    TabbedTextOutA(dc, x, y, text.data(), static_cast<int>(text.size()), TabStopCount, tabStops, tabOrigin);
    SetBkMode(dc, mode);
    SelectObject(dc, previous);
    DeleteObject(font);
}

// Only the file viewer has a menu, hence !comment in the size calculation. commentMode is set
// before SetClientSize, which can already paint. The final Validate drops the repaint owed for
// showing the window.
Viewer::Viewer(int clientWidth, int clientHeight, bool comment)
{
    RECT outer = {0, 0, clientWidth, clientHeight};
    constexpr DWORD style = WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL;
    AdjustWindowRect(&outer, style, !comment);
    window_ = CreateWindowExA(0, comment ? CommentViewerClass : FileViewerClass, "test", style, 10, 10,
                              outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, moduleInstance,
                              nullptr);
    if (window_ != nullptr) {
        state()->commentMode = comment ? 1 : 0;
        SetClientSize(clientWidth, clientHeight);
        ShowWindow(window_, SW_SHOWNOACTIVATE);
        Validate();
    }
}

Viewer::~Viewer()
{
    if (IsWindow(window_))
        DestroyWindow(window_);
}

// A path too long for the field is cut. The result is that of LoadFromTop, which the tests compare
// with 0 for failure; the window is painted in either case.
int Viewer::Load(const std::string& path)
{
    lstrcpynA(state()->path, path.c_str(), sizeof state()->path);
    int result = LoadFromTop(state());
    Paint();
    return result;
}

void Viewer::SetClientSize(int width, int height)
{
    // The scroll bars come and go with the ranges; adjust until the client area is what was asked.
    for (int round = 0; round < 4; ++round) {
        RECT client, outer;
        GetClientRect(window_, &client);
        GetWindowRect(window_, &outer);
        // If a vertical bar takes 17 pixels of a wanted 300, client.right is 283 and the window
        // grows by 17. The paint below lets the view set its ranges for the new size, which may
        // change the bars again, so the loop measures afresh.
        int dx = width - client.right;
        int dy = height - client.bottom;
        if (dx == 0 && dy == 0)
            break;
        SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left + dx, outer.bottom - outer.top + dy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Paint();
    }
}

// Sending WM_PAINT runs the handler at once, even with nothing invalid. Validate then clears any
// region left over, so that NeedsPaint answers only for what happens next.
void Viewer::Paint()
{
    SendMessageA(window_, WM_PAINT, 0, 0);
    Validate();
}

// Sent, not posted, so the key has been handled on return. The keyboard state is not touched; a
// test that needs Ctrl must set it beforehand.
void Viewer::Key(WPARAM key)
{
    SendMessageA(window_, WM_KEYDOWN, key, 0);
}

void Viewer::VScroll(WORD code, WORD position)
{
    SendMessageA(window_, WM_VSCROLL, MAKEWPARAM(code, position), 0);
}

void Viewer::HScroll(WORD code, WORD position)
{
    SendMessageA(window_, WM_HSCROLL, MAKEWPARAM(code, position), 0);
}

bool Viewer::NeedsPaint() const
{
    return GetUpdateRect(window_, nullptr, FALSE) != FALSE;
}

void Viewer::Validate()
{
    ValidateRect(window_, nullptr);
}

// Rewinds to the start of the current block and lays out lineInBlock lines, which leaves the
// cursor at the top line; with lineInBlock 0 that is the block's start. The read position in the
// state moves along.
DWORD Viewer::TopOffset()
{
    ViewState* s = state();
    ReturnToBlockStart(s);
    ViewFontDC view(window_);
    for (DWORD i = 0; i < s->lineInBlock; ++i)
        LayOutLine(s, view.dc(), 0, 0);
    return s->bufferStart + s->cursor;
}

// A plain second version of the line breaking to compare the view with. For characters 10 wide in
// a width of 50, "ab cdefg\n" overflows at 'e' (60 > 50), goes back to the space at 2 and starts
// the next line at 3; "cdefg" is exactly 50 and fits, so the starts are 0 and 3. Without wrapping
// only 0 remains.
std::vector<DWORD> ReferenceLineStarts(const std::string& text, bool wordWrap, int clientWidth, HDC dc)
{
    INT widths[256];
    GetCharWidthA(dc, 0, 255, widths);
    std::vector<DWORD> starts;
    size_t at = 0;
    const size_t size = text.size();
    while (at < size) {
        starts.push_back(static_cast<DWORD>(at));
        size_t lineStart = at;
        int pen = 0;
        // Stays in force when neither a line feed nor an overflow is met: the last line then runs
        // to the end of the text.
        size_t next = size;
        for (size_t i = at; i < size; ++i) {
            // Without the cast a byte from 0x80 up would be a negative index into widths.
            const BYTE byte = static_cast<BYTE>(text[i]);
            if (byte == '\n') {
                next = i + 1;
                break;
            }
            // A carriage return takes no width. With wrapping off, only a line feed ends a line.
            if (byte == '\r' || !wordWrap)
                continue;
            if (byte == '\t') {
                // A tab moves the pen to the first stop beyond it. Past the last stop the pen
                // stays where it is, so such a tab adds no width.
                for (int stop = 0; stop < TabStopCount; ++stop)
                    if (tabStops[stop] > pen) {
                        pen = tabStops[stop];
                        break;
                    }
            } else {
                pen += widths[byte];
            }
            if (pen > clientWidth) {
                // Back to just after the nearest break before this character, never before the line;
                // without one the line ends before it, or after it when it is the line's first.
                next = i == lineStart ? i + 1 : i;
                for (size_t j = i; j-- > lineStart;)
                    if (IsBreak(static_cast<BYTE>(text[j]))) {
                        next = j + 1;
                        break;
                    }
                break;
            }
        }
        at = next;
    }
    return starts;
}

}  // namespace testing_support

// One process: the library attached to this program, as a host's load attaches it.
int main(int argc, char** argv)
{
    AttachLibrary(GetModuleHandleA(nullptr));
    // Set before any test runs, because CharWidth and DrawRowText depend on viewFont.
    testing_support::UseViewFont(testing_support::DefaultFont);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
