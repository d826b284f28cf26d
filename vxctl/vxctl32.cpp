#include "vxctl/vxctl32.h"

namespace {

// A one-pixel black frame with the caption drawn at its top left, on the dialog face; the inside
// is left as the parent and the enclosed controls paint it.
void PaintBlackRect(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT frame;
    GetClientRect(window, &frame);
    char caption[64];
    int length = GetWindowTextA(window, caption, sizeof caption);
    HGDIOBJ previousFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(GetParent(window), WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    RECT box = frame;
    box.top += metrics.tmHeight / 2;
    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (length > 0) {
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        SetBkMode(dc, OPAQUE);
        TextOutA(dc, frame.left + 6, frame.top, caption, length);
    }
    SelectObject(dc, previousFont);
    EndPaint(window, &paint);
}

LRESULT CALLBACK BlackRectProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: PaintBlackRect(window); return 0;
    case WM_SETTEXT: {
        LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        // Nothing of the frame clears the old caption: the parent repaints what lies under it.
        HWND parent = GetParent(window);
        RECT area;
        GetClientRect(window, &area);
        MapWindowPoints(window, parent, reinterpret_cast<POINT*>(&area), 2);
        RedrawWindow(parent, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return result;
    }
    case WM_NCHITTEST: return HTTRANSPARENT;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

void RegisterBlackRect(HINSTANCE instance)
{
    WNDCLASSA frameClass{};
    // Global, so dialogs of other modules' templates find it.
    frameClass.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    frameClass.lpfnWndProc = BlackRectProc;
    frameClass.hInstance = instance;
    frameClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // No background: the frame encloses sibling controls, which an erase would paint over.
    frameClass.hbrBackground = nullptr;
    frameClass.lpszClassName = VXBLACKRECT_CLASS;
    RegisterClassA(&frameClass);
}

}  // namespace

extern "C" BOOL WINAPI CenterWindow(HWND window)
{
    RECT area;
    HWND owner = GetWindow(window, GW_OWNER);
    if (owner != nullptr && IsWindowVisible(owner))
        GetWindowRect(owner, &area);
    else
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    RECT own;
    GetWindowRect(window, &own);
    int width = own.right - own.left;
    int height = own.bottom - own.top;
    int x = area.left + (area.right - area.left - width) / 2;
    int y = area.top + (area.bottom - area.top - height) / 2;
    return SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

extern "C" HBRUSH WINAPI DoCtlColor(HDC dc, HWND)
{
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    // A system brush: the dialog may keep it, and nobody frees it.
    return GetSysColorBrush(COLOR_BTNFACE);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        RegisterBlackRect(instance);
    return TRUE;
}
