#include "filewindow/filewindow.h"
#include "layout/layout.h"
#include "navigation/scrollbars.h"
#include "selection/selection.h"

void PaintIfLoaded(HDC dc, ViewState* state)
{
    if (state->loaded)
        PaintPage(state, dc);
}

void PaintPage(ViewState* state, HDC dc)
{
    ViewFontDC view(dc);
    SetBkMode(dc, TRANSPARENT);
    ClampSelection(state);
    // A paint says nothing about a file it cannot read; the action that moved the view has.
    const int wasQuiet = state->quietReads;
    state->quietReads = 1;
    ReturnToBlockStart(state);
    for (DWORD i = 0; i < state->lineInBlock; ++i)
        LayOutLine(state, dc, 0, 0);
    const DWORD thumb = ThumbFor(state, state->bufferStart + state->cursor);
    state->thumb = thumb;
    ShowThumb(state);
    for (int row = 0; row < state->linesPerPage; ++row) {
        // After a read that failed the cursor is not on a line start: a block start taken from it
        // would send later walks into the middle of a line.
        if (state->lineInBlock + row == state->blockLength && state->block + 1 < BlockCapacity &&
            !state->readFailed) {
            CHECK_INDEX(state->block + 1, BlockCapacity);
            state->blockStarts[state->block + 1] = state->bufferStart + state->cursor;
        }
        LayOutLine(state, dc, row, 1);
    }
    state->quietReads = wasQuiet;
}
