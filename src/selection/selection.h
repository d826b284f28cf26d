// The selection: a range of file offsets, kept when the layout changes.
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

// Selects from anchor to end (either order) and repaints the page when what it shows changes.
void SetSelection(ViewState* state, ULONGLONG anchor, ULONGLONG end);
