#include "filewindow/filewindow.h"
#include "include/tqv32.h"
#include "settings/settings.h"
#include "window/progress.h"
#include "window/window.h"

namespace {

constexpr DWORD ViewerStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX |
                              WS_VSCROLL | WS_HSCROLL | WS_VISIBLE;
static_assert(ViewerStyle == 0x10fd0000, "viewer window style");

constexpr char TitlePrefix[] = "Morvanet for Win32 - ";
constexpr char CommentTitle[] = "Zip File Comment";

HWND CreateViewer(HWND owner, const char* className, const char* title)
{
    RECT placement;
    ReadSettings(&placement);
    // Made hidden and shown without drawing, the frame is drawn once, at the first paint, rather
    // than at creation and again when DispFile names the file: under Wine each is a third of opening.
    HWND window = CreateWindowExA(0, className, title, ViewerStyle & ~WS_VISIBLE, placement.left, placement.top,
                                  placement.right - placement.left, placement.bottom - placement.top, owner,
                                  nullptr, moduleInstance, nullptr);
    if (window == nullptr)
        return nullptr;
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    return window;
}

// The record of a live file viewer of this library, or null for any other handle.
ViewState* FileViewerState(HWND window)
{
    if (window == nullptr || !IsWindow(window))
        return nullptr;
    char name[sizeof FileViewerClass + 1];
    if (GetClassNameA(window, name, sizeof name) == 0 || lstrcmpA(name, FileViewerClass) != 0)
        return nullptr;
    if (reinterpret_cast<HINSTANCE>(GetClassLongPtrA(window, GCLP_HMODULE)) != moduleInstance)
        return nullptr;
    return StateOf(window);
}

bool FitsPath(const char* path)
{
    return lstrlenA(path) < static_cast<int>(sizeof ViewState::path);
}

}  // namespace

extern "C" HWND WINAPI BrowseFile(HWND owner)
{
    HWND window = CreateViewer(owner, FileViewerClass, "");
    if (window == nullptr)
        return nullptr;
    ViewState* state = StateOf(window);
    state->commentMode = 0;
    state->wordWrap = defaultWordWrap;
    ShowWordWrapState(window, state->wordWrap);
    return window;
}

extern "C" LONG WINAPI DispFile(HWND viewer, LPCSTR path)
{
    ViewState* state = FileViewerState(viewer);
    if (state == nullptr || path == nullptr)
        return 0;
    // Under a progress window the viewer is in the middle of a walk: it takes no new file then.
    if (state->operation != nullptr && state->operation->showing())
        return 0;
    UserAction action(state);
    // A path the record cannot hold is refused whole: a cut one would name another file.
    if (!FitsPath(path)) {
        ShowOpenError(viewer, path);
        return 0;
    }
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '\\')
            name = p + 1;
    char title[sizeof TitlePrefix + sizeof ViewState::path];
    lstrcpyA(title, TitlePrefix);
    lstrcatA(title, name);
    // Under Wine a new title repaints the whole frame, menu and bars at once: it is drawn at the
    // next paint instead, with the page the load asks for.
    SendMessageA(viewer, WM_SETREDRAW, FALSE, 0);
    SetWindowTextA(viewer, title);
    SendMessageA(viewer, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(viewer, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    lstrcpyA(state->path, path);
    // A new file is read as its own bytes say, whatever the user chose for the last one.
    state->encodingChosen = 0;
    // A selection belongs to the file it was made in.
    state->selectionAnchor = state->selectionEnd = 0;
    return LoadFromTop(state);
}

extern "C" HWND WINAPI ShowComment(HWND owner, LPCSTR path, LONG length)
{
    HWND window = CreateViewer(owner, CommentViewerClass, CommentTitle);
    if (window == nullptr)
        return nullptr;
    ViewState* state = StateOf(window);
    UserAction action(state);
    state->commentMode = 1;
    state->wordWrap = 0;
    if (path == nullptr || !FitsPath(path)) {
        if (path != nullptr)
            ShowOpenError(window, path);
        return window;
    }
    lstrcpyA(state->path, path);
    state->fileSize = length < 0 ? 0 : static_cast<ULONGLONG>(length);
    LoadFromTop(state);
    return window;
}
