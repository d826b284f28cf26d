// What the tests share: temp folders and files, the library loaded as a host loads it, real viewer
// windows and the message pump, message boxes caught and closed, the view font, and the GDI
// headroom probe.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "include/tqv32.h"
#include "window/viewstate.h"

namespace testing_support {

// The folder this test program was started from, where the build put the two DLLs.
std::string ProgramFolder();

// A call of a loaded module by name, typed as the caller declares it (through the generic function
// type, which is what makes the cast well-defined rather than merely accepted).
template <typename Function>
Function ProcAddress(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// A fresh folder under the temp path, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
// A file whose size is set without writing its bytes (sparse where the file system allows).
bool MakeSizedFile(const std::string& path, ULONGLONG size);
// A file of the given size whose bytes are zeros except the pieces written at their offsets.
struct Piece {
    ULONGLONG at;
    std::string bytes;
};
// Writes the pieces into the file as it is, sharing it with a viewer that may hold it.
bool WritePieces(const std::string& path, const std::vector<Piece>& pieces);
bool MakeSparseFile(const std::string& path, ULONGLONG size, const std::vector<Piece>& pieces);
// Seeded text: lines of printable characters, blanks, hyphens and tabs, at most maxLine bytes each.
std::string RandomText(unsigned seed, size_t bytes, int maxLine, bool crlf = false);
// Lines of `length` bytes each, the line end included: the line's number, then dots. Line k starts
// at k * length; no line holds a blank, so a wrapped one breaks only where the width ends it.
std::string NumberedLines(int count, int length, const char* lineEnd = "\n");
// Lines of the one byte "a", each ended by a line feed.
std::string OneByteLines(size_t count);
// The text in UTF-8.
std::string Utf8(const std::wstring& text);

// The viewer library and its control library (TQV32.dll and VXCTL32.dll, or their 64-bit pair) copied from this program's folder and loaded from there as a host loads
// them: a module of its own, whose settings file "TQ32.INI" lies beside it.
class LoadedLibrary {
public:
    // In a fresh folder, removed at the end.
    LoadedLibrary() : LoadedLibrary(std::string()) {}
    // In a folder the caller made and keeps.
    explicit LoadedLibrary(const std::string& folder);
    // Destroys the windows of the library that are still open, then unloads it.
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    HMODULE module() const { return module_; }
    bool loaded() const
    {
        return module_ != nullptr && browseFile != nullptr && dispFile != nullptr && showComment != nullptr &&
               viewWndProc != nullptr;
    }
    const std::string& folder() const { return folder_; }
    std::string File(const std::string& name) const { return folder_ + "\\" + name; }
    std::string IniPath() const { return File("TQ32.INI"); }
    bool IniExists() const;
    // The settings file's bytes; empty when there is none.
    std::string IniText() const;
    void WriteIni(const std::string& text) const;
    // The settings file's lines that hold something, in order, without their line ends.
    std::vector<std::string> IniLines() const;

    TQV_BrowseFile browseFile = nullptr;
    TQV_DispFile dispFile = nullptr;
    TQV_ShowComment showComment = nullptr;
    TQV_ViewWndProc viewWndProc = nullptr;

private:
    std::unique_ptr<TempDir> own_;  // the fresh folder, when none was given
    std::string folder_;
    HMODULE module_ = nullptr;
};

// Handles every message waiting for this thread, posted ones included, as the host's loop would.
void PumpMessages();
// The same, then the paint the window still waits for.
void Settle(HWND window);
std::string WindowText(HWND window);
// Whether the viewer's menu shows word wrap checked.
bool WrapChecked(HWND viewer);

// Every message box of this thread, as it appeared; each is closed with OK at once.
struct CaughtBox {
    std::string caption;
    std::string text;
    HWND owner;
    UINT iconStyle;  // MB_ICONERROR when the box shows the error icon
};
class MessageBoxCatcher {
public:
    MessageBoxCatcher();
    ~MessageBoxCatcher();
    MessageBoxCatcher(const MessageBoxCatcher&) = delete;
    MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;
    const std::vector<CaughtBox>& boxes() const;
    void Clear();

private:
    HHOOK hook_;
};

// Runs a probe inside the first message box of this thread while it is up (a box's own loop is
// where other messages reach a viewer meanwhile); a MessageBoxCatcher made before it closes the box.
class AtMessageBox {
public:
    explicit AtMessageBox(std::function<void()> probe);
    ~AtMessageBox();
    AtMessageBox(const AtMessageBox&) = delete;
    AtMessageBox& operator=(const AtMessageBox&) = delete;
    bool ran() const { return ran_; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    static AtMessageBox* current_;
    std::function<void()> probe_;
    HHOOK hook_ = nullptr;
    bool ran_ = false;
};

// Watches this thread for the progress window of a long operation: how often one came up, what the
// last one said, and an action run once it is up (when its Cancel button is made).
class ProgressWatch {
public:
    explicit ProgressWatch(void (*whenUp)(HWND cancel) = nullptr);
    ~ProgressWatch();
    ProgressWatch(const ProgressWatch&) = delete;
    ProgressWatch& operator=(const ProgressWatch&) = delete;
    int shown() const { return shown_; }
    const std::string& text() const { return text_; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    static ProgressWatch* current_;
    void (*whenUp_)(HWND cancel);
    HHOOK hook_ = nullptr;
    int shown_ = 0;
    std::string text_;
};

// How many more fonts the process can create; a shrinking figure means a leaked GDI object.
int GdiHeadroom();

// A view font by the fields the tests choose; the rest of the LOGFONT is zero but the weight.
struct FontChoice {
    const char* face;
    LONG height;
    BYTE pitchAndFamily = 0;
};
// What every program starts with, and what the settings give without a file.
constexpr FontChoice DefaultFont = {"MS Sans Serif", -11, VARIABLE_PITCH | FF_SWISS};
// Sets the view font directly (the settings file is not involved).
void UseViewFont(const FontChoice& font);

// The view font as it was when this was made comes back when it goes, also when a failed
// assertion ends the test early; the other tests of the program then start from it.
class ScopedViewFont {
public:
    ScopedViewFont() : saved_(viewFont) {}
    explicit ScopedViewFont(const FontChoice& font) : saved_(viewFont) { UseViewFont(font); }
    ~ScopedViewFont() { viewFont = saved_; }
    ScopedViewFont(const ScopedViewFont&) = delete;
    ScopedViewFont& operator=(const ScopedViewFont&) = delete;

private:
    LOGFONTA saved_;
};

// The window of ViewFontDC(Screen): the holder gets the screen's context itself and releases it.
constexpr HWND Screen = nullptr;
// The width of one character in the view font, as the font itself answers.
int CharWidth(BYTE character);

struct Shot {
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;
    DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool SaveBmp(const std::string& path) const;
};
// The client area of the window, with its children, as the screen shows it.
Shot CaptureClient(HWND window);
// One of the window's own scroll bars (OBJID_VSCROLL, OBJID_HSCROLL) as the screen shows it; empty
// when the bar has no area.
Shot CaptureScrollBar(HWND window, LONG object);

// A memory DC holding a 32-bit bitmap whose pixels a test reads straight back.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    HDC dc() const { return dc_; }
    int width() const { return width_; }
    int height() const { return height_; }
    void Fill(COLORREF colour);
    COLORREF Pixel(int x, int y) const;
    // Whether every pixel of the area (clipped to the canvas) has this colour.
    bool AllOf(COLORREF colour, const RECT& area) const;
    // The leftmost column of the area with a pixel of another colour; -1 when there is none.
    int FirstColumnNot(COLORREF colour, const RECT& area) const;
    // The first pixel, row by row, where two canvases of one size differ; false when none does.
    bool FindDifference(const Canvas& other, POINT* where) const;

private:
    COLORREF Raw(int x, int y) const;  // without flushing GDI first
    int width_;
    int height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ previous_;
    DWORD* bits_;
};

// Whether two canvases hold the same pixels; else where they first differ, with the row of the view.
::testing::AssertionResult SamePixels(const Canvas& painted, const Canvas& expected);

// Draws text as a viewer row is drawn, for comparison: a font made from viewFont, transparent,
// tabs at tabStops from the origin. Independent of the viewer's own font holder.
void DrawRowText(HDC dc, int x, int y, const std::string& text, int tabOrigin);

// A file viewer made in-process, with a client area of the given size.
class Viewer {
public:
    Viewer(int clientWidth, int clientHeight, bool comment = false);
    ~Viewer();
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;
    HWND window() const { return window_; }
    ViewState* state() const { return StateOf(window_); }
    // Loads the file as DispFile does (path, then a load from the top) and paints once.
    int Load(const std::string& path);
    void SetClientSize(int width, int height);
    // Handles WM_PAINT now, as the message loop would.
    void Paint();
    void Key(WPARAM key);
    void VScroll(WORD code, WORD position = 0);
    void HScroll(WORD code, WORD position = 0);
    bool NeedsPaint() const;
    // Clears the update region, so a later test sees only what it asks for.
    void Validate();
    // The offset of the top line, as the block table and lineInBlock give it, counted from the
    // block start with the skipping walk in this window's width and wrap.
    DWORD TopOffset();

private:
    HWND window_;
};

// Byte offsets where each display line of the text starts, by an independent walk over the whole
// text in memory: the same rules, widths from the font, no buffer.
std::vector<DWORD> ReferenceLineStarts(const std::string& text, bool wordWrap, int clientWidth, HDC dc);

}  // namespace testing_support
