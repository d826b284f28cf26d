#include "settings/settings.h"

#include <commdlg.h>

#include "layout/layout.h"
#include "res/resource.h"
#include "vxctl/vxctl32.h"

void ChooseViewFont(HWND window)
{
    CHOOSEFONTA choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = window;
    choice.lpLogFont = &viewFont;
    choice.rgbColors = 0;
    choice.hInstance = moduleInstance;
    if (platformId == VER_PLATFORM_WIN32_WINDOWS) {
        choice.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    } else {
        choice.Flags = CF_SCREENFONTS | CF_ENABLEHOOK | CF_ENABLETEMPLATE | CF_INITTOLOGFONTSTRUCT;
        choice.lpfnHook = FontDialogHook;
        choice.lpTemplateName = "FontSelect";
    }
    if (!ChooseFontA(&choice))
        return;
    UpdateTextMetrics(window);
    InvalidateRect(window, nullptr, FALSE);
}

UINT_PTR CALLBACK FontDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        ShowWindow(GetDlgItem(dialog, IDC_LOWERCASE), SW_HIDE);
        CenterWindow(dialog);
        return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<UINT_PTR>(DoCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
    default: return 0;
    }
}
