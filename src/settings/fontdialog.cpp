#include "settings/settings.h"

#include <commdlg.h>

#include "layout/font.h"
#include "res/resource.h"
#include "vxctl/vxctl32.h"

void ChooseViewFont(HWND window)
{
    // The dialog works on a copy: Wine's writes its last selection back into the record even when
    // the user cancels, and viewers repainting meanwhile must keep the font their metrics are for.
    LOGFONTA chosen = viewFont;
    CHOOSEFONTA choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = window;
    choice.lpLogFont = &chosen;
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
    viewFont = chosen;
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
