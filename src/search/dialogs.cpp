/*
 * Turns the search keys and menu commands into a Find or Go To dialog and then into a move of the
 * view. OnSearchKey maps a key to a command, and OnSearchCommand asks through RunDialog where
 * input is needed, then hands the answer to FindAndShow or GoTo. Find's answer travels through
 * lastSearch, which later repeats reuse, while Go To's travels through a struct on the caller's
 * stack. The dialog procedures only collect input; the view moves after the dialog has closed.
 */
#include "filewindow/filewindow.h"
#include "navigation/navigation.h"
#include "res/resource.h"
#include "search/search.h"

namespace {

// Counts characters without the terminator, so the buffers are one longer and the edit control is
// limited to exactly this many.
constexpr int MaxGoToText = 40;
constexpr char BadGoToText[] = "Enter a line number, a percentage such as 50%, or an offset such as 0x1F40.";

// The last search and the last Go To text, kept while the library is loaded.
struct LastSearch {
    WCHAR text[MaxFindText + 1] = L"";
    FindOptions options;
    bool made = false;  // a search has been asked for: F3 and Shift+F3 repeat it
};
// One copy serves every viewer in the process, so F3 in one window repeats a search made in
// another.
LastSearch lastSearch;
char lastGoTo[MaxGoToText + 1] = "";

// Centred over the viewer, kept on its monitor's work area.
void CenterOver(HWND dialog, HWND owner)
{
    RECT box, over;
    GetWindowRect(dialog, &box);
    GetWindowRect(owner, &over);
    const int width = box.right - box.left, height = box.bottom - box.top;
    // An owner from 100 to 900 and a dialog 300 wide give 100 + (800 - 300) / 2 = 350.
    int x = over.left + (over.right - over.left - width) / 2;
    int y = over.top + (over.bottom - over.top - height) / 2;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoA(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        // The right and bottom edges are held first, the left and top last, so a dialog larger
        // than the work area keeps its top left corner in view: 1000 wide on 0 to 800 gives -200,
        // then 0.
        x = x + width > work.right ? work.right - width : x;
        y = y + height > work.bottom ? work.bottom - height : y;
        x = x < work.left ? work.left : x;
        y = y < work.top ? work.top : y;
    }
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShowFindButton(HWND dialog)
{
    EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLengthW(GetDlgItem(dialog, IDC_FINDTEXT)) > 0);
}

// Called only on confirmation, so a cancelled dialog leaves the previous search whole for F3.
void ReadFindDialog(HWND dialog)
{
    GetDlgItemTextW(dialog, IDC_FINDTEXT, lastSearch.text, MaxFindText + 1);
    FindOptions& options = lastSearch.options;
    options.matchCase = IsDlgButtonChecked(dialog, IDC_MATCHCASE) == BST_CHECKED;
    options.wholeWords = IsDlgButtonChecked(dialog, IDC_WHOLEWORDS) == BST_CHECKED;
    options.wrapAround = IsDlgButtonChecked(dialog, IDC_WRAPAROUND) == BST_CHECKED;
    options.up = IsDlgButtonChecked(dialog, IDC_FINDUP) == BST_CHECKED;
    lastSearch.made = true;
}

void SelectText(HWND dialog, int edit)
{
    // The range 0 to -1 selects everything, so typing replaces the old text.
    SendDlgItemMessageW(dialog, edit, EM_SETSEL, 0, -1);
    SetFocus(GetDlgItem(dialog, edit));
}

INT_PTR CALLBACK FindDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        CenterOver(dialog, GetWindow(dialog, GW_OWNER));
        SendDlgItemMessageW(dialog, IDC_FINDTEXT, EM_LIMITTEXT, MaxFindText, 0);
        SetDlgItemTextW(dialog, IDC_FINDTEXT, lastSearch.text);
        const FindOptions& options = lastSearch.options;
        CheckDlgButton(dialog, IDC_MATCHCASE, options.matchCase ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_WHOLEWORDS, options.wholeWords ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_WRAPAROUND, options.wrapAround ? BST_CHECKED : BST_UNCHECKED);
        // Clears every button in the id range before checking one, so the range must hold just the
        // two directions, with Up first.
        CheckRadioButton(dialog, IDC_FINDUP, IDC_FINDDOWN, options.up ? IDC_FINDUP : IDC_FINDDOWN);
        ShowFindButton(dialog);
        SelectText(dialog, IDC_FINDTEXT);
        return FALSE;  // the focus is set
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // Enter with nothing to find keeps the dialog.
            if (GetWindowTextLengthW(GetDlgItem(dialog, IDC_FINDTEXT)) == 0)
                return TRUE;
            ReadFindDialog(dialog);
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_FINDTEXT:
            if (HIWORD(wParam) == EN_CHANGE)
                ShowFindButton(dialog);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return FALSE;
}

// Carries the readout in and the parsed target out. It may live on the caller's stack because the
// dialog is modal and has ended before the caller goes on.
struct GoToDialog {
    const char* readout;
    GoToTarget target;
};

INT_PTR CALLBACK GoToDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that arrive before WM_INITDIALOG, such as WM_SETFONT, so it may be used
    // only in the cases below.
    auto* data = reinterpret_cast<GoToDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        data = reinterpret_cast<GoToDialog*>(lParam);
        CenterOver(dialog, GetWindow(dialog, GW_OWNER));
        SetDlgItemTextA(dialog, IDC_GOTOWHERE, data->readout);
        SendDlgItemMessageA(dialog, IDC_GOTOTEXT, EM_LIMITTEXT, MaxGoToText, 0);
        SetDlgItemTextA(dialog, IDC_GOTOTEXT, lastGoTo);
        SelectText(dialog, IDC_GOTOTEXT);
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            char text[MaxGoToText + 1] = "";
            GetDlgItemTextA(dialog, IDC_GOTOTEXT, text, sizeof text);
            const GoToTarget target = ParseGoTo(text);
            // Text that does not parse keeps the dialog open with a hint, and neither lastGoTo nor
            // the caller's target changes.
            if (target.kind == GoToKind::Invalid) {
                SetDlgItemTextA(dialog, IDC_GOTOMESSAGE, BadGoToText);
                SelectText(dialog, IDC_GOTOTEXT);
                return TRUE;
            }
            lstrcpynA(lastGoTo, text, sizeof lastGoTo);
            data->target = target;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return FALSE;
}

// Runs one of the dialogs over the viewer; IDOK when it was confirmed and the viewer can still act.
INT_PTR RunDialog(ViewState* state, const WCHAR* name, DLGPROC procedure, LPARAM parameter)
{
    // The file is not held while the user thinks: it may be replaced meanwhile.
    CloseHeldFile(state);
    // The modal loop still dispatches messages to the viewer; this flag makes OnSearchCommand
    // ignore a second request meanwhile.
    state->dialogUp = 1;
    const INT_PTR result = DialogBoxParamW(moduleInstance, name, state->window, procedure, parameter);
    // A viewer destroyed meanwhile keeps its record until this action ends, and does nothing more.
    if (state->destroyed)
        return IDCANCEL;
    state->dialogUp = 0;
    // Readiness is asked again because a load during the dialog may have failed or not been
    // painted yet. Any other result, including a dialog that could not be created, counts as a
    // cancel.
    return result == IDOK && ReadyToMove(state) ? IDOK : IDCANCEL;
}

bool AskFind(ViewState* state)
{
    return RunDialog(state, L"TQVFIND", FindDialogProc, 0) == IDOK;
}

void AskGoTo(ViewState* state)
{
    char readout[128];
    if (!DescribeTopLine(state, readout, sizeof readout))
        return;
    GoToDialog data = {readout, {GoToKind::Invalid, 0}};
    if (RunDialog(state, L"TQVGOTO", GoToDialogProc, reinterpret_cast<LPARAM>(&data)) == IDOK)
        GoTo(state, data.target);
}

void FindAgain(ViewState* state, bool up)
{
    // Works on a copy, so Shift+F3 does not alter the direction the dialog shows next time.
    FindOptions options = lastSearch.options;
    options.up = up;
    FindAndShow(state, lastSearch.text, options);
}

}  // namespace

bool OnSearchKey(ViewState* state, WPARAM key)
{
    const bool control = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    // Alt combinations are left alone; AltGr, which Windows reports as Ctrl+Alt, is thereby not
    // mistaken for a shortcut.
    if (GetKeyState(VK_MENU) < 0)
        return false;
    if (control && !shift && key == 'F')
        OnSearchCommand(state, CMD_FIND);
    else if (control && !shift && key == 'G')
        OnSearchCommand(state, CMD_GOTO);
    else if (!control && key == VK_F3)
        OnSearchCommand(state, shift ? CMD_FINDPREVIOUS : CMD_FINDNEXT);
    else
        return false;
    // The key counts as handled even when the command did nothing, so OnKeyDown does not look at
    // it further.
    return true;
}

void OnSearchCommand(ViewState* state, int command)
{
    // One dialog at a time, and none before a file is shown.
    if (state->dialogUp || !ReadyToMove(state))
        return;
    switch (command) {
    case CMD_FIND:
        if (AskFind(state))
            FindAgain(state, lastSearch.options.up);
        break;
    case CMD_FINDNEXT:
    case CMD_FINDPREVIOUS:
        // With no search yet, the dialog asks for one and its direction holds.
        if (lastSearch.made)
            FindAgain(state, command == CMD_FINDPREVIOUS);
        else if (AskFind(state))
            FindAgain(state, lastSearch.options.up);
        break;
    case CMD_GOTO: AskGoTo(state); break;
    default: break;
    }
}
