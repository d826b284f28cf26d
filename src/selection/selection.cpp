/*
 * Keeps the selection as two file offsets, where the anchor may lie after the end, and maps keys
 * to copying, selecting all and the context menu.
 */
#include "selection/selection.h"

#include "window/contextmenu.h"

void SetSelection(ViewState* state, ULONGLONG anchor, ULONGLONG end)
{
    if (state->selectionAnchor == anchor && state->selectionEnd == end)
        return;
    // Taken before the old ends are overwritten: going from 5..9 to 9..9 must repaint to remove
    // the band, while 5..5 to 9..9 shows nothing either way.
    const bool shown = HasSelection(state) || anchor != end;
    state->selectionAnchor = anchor;
    state->selectionEnd = end;
    // Every row's band is painted whole: nothing needs erasing first.
    if (shown)
        InvalidateRect(state->window, nullptr, FALSE);
}

void ClampSelection(ViewState* state)
{
    // Ends both past the new size meet there, leaving the selection empty.
    if (state->selectionAnchor > state->fileSize)
        state->selectionAnchor = state->fileSize;
    if (state->selectionEnd > state->fileSize)
        state->selectionEnd = state->fileSize;
}

void SelectAll(ViewState* state)
{
    if (!state->loaded)
        return;
    SetSelection(state, 0, state->fileSize);
}

bool OnSelectionKey(ViewState* state, WPARAM key)
{
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    if (control && (key == 'C' || key == VK_INSERT)) {
        CopySelection(state);
        return true;
    }
    if (control && key == 'A') {
        SelectAll(state);
        return true;
    }
    if (key == VK_APPS || (shift && key == VK_F10)) {
        ShowContextMenu(state, KeyboardMenuPoint);
        return true;
    }
    return false;
}
