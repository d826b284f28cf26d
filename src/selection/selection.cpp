#include "selection/selection.h"

void SetSelection(ViewState* state, ULONGLONG anchor, ULONGLONG end)
{
    if (state->selectionAnchor == anchor && state->selectionEnd == end)
        return;
    const bool shown = HasSelection(state) || anchor != end;
    state->selectionAnchor = anchor;
    state->selectionEnd = end;
    if (shown)
        InvalidateRect(state->window, nullptr, TRUE);
}
