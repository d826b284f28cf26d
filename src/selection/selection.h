// The selection: a range of file offsets, kept when the layout changes; the mouse presses and drags
// that make it, the point-to-offset mapping they use, and copying it to the clipboard.
#pragma once

#include "window/viewstate.h"

inline bool HasSelection(const ViewState* state) { return state->selectionAnchor != state->selectionEnd; }
inline ULONGLONG SelectionStart(const ViewState* state)
{
    return state->selectionAnchor < state->selectionEnd ? state->selectionAnchor : state->selectionEnd;
}
inline ULONGLONG SelectionStop(const ViewState* state)
{
    return state->selectionAnchor < state->selectionEnd ? state->selectionEnd : state->selectionAnchor;
}

// selection.cpp
// Selects from anchor to end (either order) and repaints the page when what it shows changes.
void SetSelection(ViewState* state, ULONGLONG anchor, ULONGLONG end);
// A file that shrank under the selection cuts it to the new end.
void ClampSelection(ViewState* state);
// Ctrl+A: the whole file, or the whole comment.
void SelectAll(ViewState* state);
// The keys the selection answers: Ctrl+C and Ctrl+Insert, Ctrl+A, the menu key and Shift+F10.
// False for every other key, which is left as it was.
bool OnSelectionKey(ViewState* state, WPARAM key);

// hittest.cpp
// What lies under a point of the client area, laid out as the paint lays the page out.
struct HitResult {
    ULONGLONG boundary;   // the character boundary nearest the point
    ULONGLONG wordStart;  // the word (or the one break character) under the point; empty when none
    ULONGLONG wordStop;
};
// False when nothing is shown or the page cannot be read. The row is the one under the point,
// the first or last row when the point lies above or below them.
bool HitTest(ViewState* state, POINT point, HitResult* hit);

// mouse.cpp
constexpr UINT_PTR DragTimer = 1;
constexpr UINT DragInterval = 50;  // milliseconds between two scrolls of a drag held past an edge
void OnLeftPress(ViewState* state, WPARAM keys, LPARAM point);
void OnMouseMove(ViewState* state, LPARAM point);
void OnLeftRelease(ViewState* state);
// The capture went elsewhere: the drag ends where it is.
void OnCaptureChanged(ViewState* state);
void OnTimer(ViewState* state, WPARAM id);

// copy.cpp
// At most this many bytes are copied at once.
constexpr ULONGLONG MaxCopyBytes = 64ull * 1024 * 1024;
// The selected bytes, read from the file, on the clipboard as text of the view's encoding.
void CopySelection(ViewState* state);
// The clipboard asks the window that copied last for its text, or lets it go.
bool IsClipboardMessage(UINT message);
void OnClipboardMessage(ViewState* state, UINT message, WPARAM wParam);
// At the window's end: what it copied stays on the clipboard, rendered for good.
void ReleaseCopiedText(ViewState* state);
