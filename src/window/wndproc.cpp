#include "filewindow/filewindow.h"
#include "include/tqv32.h"
#include "layout/layout.h"
#include "navigation/navigation.h"
#include "res/resource.h"
#include "selection/selection.h"
#include "search/search.h"
#include "settings/settings.h"
#include "window/contextmenu.h"
#include "window/progress.h"
#include "window/window.h"

namespace {

// The record, cleared, and its text buffer; -1 refuses the window when either cannot be had.
LRESULT OnCreate(HWND window)
{
    HGLOBAL handle = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(ViewState));
    if (handle == nullptr)
        return -1;
    auto* state = static_cast<ViewState*>(GlobalLock(handle));
    state->recordHandle = handle;
    state->loaded = 0;
    state->window = window;
    state->blockLength = LinesPerBlock;
    if (!AllocTextBuffer(state)) {
        GlobalUnlock(handle);
        GlobalFree(handle);
        return -1;
    }
    SetStateOf(window, state);
    return 1;
}

void OnPaint(HWND window, ViewState* state)
{
    HCURSOR previous = SetCursor(WaitCursor());
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    state->linesPerPage = lineHeight > 0 ? (client.bottom - client.top) / lineHeight : 0;
    UpdateScrollBars(state);
    state->clientWidth = client.right - client.left;
    PaintIfLoaded(dc, state);
    EndPaint(window, &paint);
    SetCursor(previous);
}

// Frees the text buffer and the record.
void FreeViewState(ViewState* state)
{
    CloseHeldFile(state);
    if (state->bufferHandle != nullptr) {
        GlobalUnlock(state->bufferHandle);
        GlobalFree(state->bufferHandle);
    }
    HGLOBAL handle = state->recordHandle;
    GlobalUnlock(handle);
    GlobalFree(handle);
}

void OnDestroy(HWND window)
{
    ViewState* state = StateOf(window);
    if (!state->commentMode)
        SaveSettings(window, state);
    ReleaseCopiedText(state);
    // No later message may reach the record. A window destroyed in the middle of one of its
    // own messages (from a message box's loop) keeps it until that message is done.
    SetStateOf(window, nullptr);
    state->destroyed = 1;
    if (state->actionDepth == 0)
        FreeViewState(state);
}

void OnCommand(HWND window, WPARAM wParam, LPARAM)
{
    ViewState* state = StateOf(window);
    // Copy, Select All and the encodings of the context menu.
    if (OnContextCommand(state, LOWORD(wParam)))
        return;
    switch (LOWORD(wParam)) {
    case CMD_WORDWRAP:
        state->wordWrap ^= 1;
        ShowWordWrapState(window, state->wordWrap);
        // Before any file there is nothing to reload.
        if (state->path[0] != '\0')
            LoadFromTop(state);
        break;
    case CMD_FONTS: ChooseViewFont(state->window); break;
    case CMD_EXIT: PostMessageA(window, WM_CLOSE, 0, 0); break;
    // Find and Go To.
    case CMD_FIND:
    case CMD_FINDNEXT:
    case CMD_FINDPREVIOUS:
    case CMD_GOTO: OnSearchCommand(state, LOWORD(wParam)); break;
    default: break;
    }
}

}  // namespace

void ShowWordWrapState(HWND window, int wordWrap)
{
    HMENU settings = GetSubMenu(GetMenu(window), 0);
    ShowScrollBar(window, SB_HORZ, wordWrap ? FALSE : TRUE);
    CheckMenuItem(settings, CMD_WORDWRAP, wordWrap ? MF_CHECKED : MF_UNCHECKED);
}

UserAction::~UserAction()
{
    if (state_ == nullptr)
        return;
    // No handle outlives the message that opened it: between messages the file may be replaced.
    if (state_->heldFile != nullptr && state_->heldDepth >= state_->actionDepth)
        CloseHeldFile(state_);
    state_->readFailed = outerFailed_;
    if (--state_->actionDepth == 0 && state_->destroyed)
        FreeViewState(state_);
}

extern "C" LRESULT WINAPI ViewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
        return OnCreate(window);
    ViewState* state = StateOf(window);
    if (state == nullptr)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_DESTROY) {
        OnDestroy(window);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    // What this window copied is handed to the clipboard whenever it is asked for, even while busy.
    if (IsClipboardMessage(message)) {
        OnClipboardMessage(state, message, wParam);
        return 0;
    }
    // A long operation of this window is running under its progress window: its own messages wait.
    if (state->operation != nullptr && state->operation->showing())
        return WhileBusy(state, window, message, wParam, lParam);
    UserAction action(state);
    switch (message) {
    case WM_PAINT: OnPaint(window, state); return 1;
    case WM_KEYDOWN: OnKeyDown(window, wParam); break;
    case WM_COMMAND: OnCommand(window, wParam, lParam); return 1;
    case WM_HSCROLL: OnHScroll(state, wParam, HIWORD(wParam)); return 1;
    case WM_VSCROLL: OnVScroll(state, wParam, HIWORD(wParam)); return 1;
    case WM_MOUSEWHEEL: OnMouseWheel(state, wParam); return 0;
    case WM_MOUSEHWHEEL: OnMouseHWheel(state, wParam); return 0;
    case WM_LBUTTONDOWN: OnLeftPress(state, wParam, lParam); return 0;
    case WM_MOUSEMOVE: OnMouseMove(state, lParam); return 0;
    case WM_LBUTTONUP: OnLeftRelease(state); return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(state); return 0;
    case WM_TIMER: OnTimer(state, wParam); return 0;
    case WM_CONTEXTMENU: ShowContextMenu(state, lParam); return 0;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
