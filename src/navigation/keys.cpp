#include "filewindow/filewindow.h"
#include "layout/layout.h"
#include "navigation/navigation.h"
#include "navigation/scrollbars.h"
#include "selection/selection.h"
#include "search/search.h"
#include "text/text.h"

namespace {

bool EndOnPage(const ViewState* state)
{
    return state->bufferStart + state->cursor >= state->fileSize;
}

void RequestRepaint(const ViewState* state)
{
    InvalidateRect(state->window, nullptr, FALSE);
}

void SkipLines(ViewState* state, HDC dc, DWORD lines)
{
    for (DWORD i = 0; i < lines; ++i)
        SkipLine(state, dc);
}

// Whether the page can be read as it stands: the walk over it slides the buffer as a paint would,
// and reports a file it cannot open, once. The top line does not move.
bool PageReadable(ViewState* state)
{
    if (!ReturnToBlockStart(state))
        return false;
    const DWORD rows = state->linesPerPage > 0 ? static_cast<DWORD>(state->linesPerPage) : 0;
    ViewFontDC view(state->window);
    SkipLines(state, view.dc(), state->lineInBlock + rows);
    return !state->readFailed;
}

// Left and Right draw at once, straight into the window; a page the file can no longer give
// stays as it was.
void ShiftAndPaint(ViewState* state, int step)
{
    if (!PageReadable(state))
        return;
    state->columnShift += step;
    ShowColumnShift(state);
    HDC dc = GetDC(state->window);
    PaintIfLoaded(dc, state);
    ReleaseDC(state->window, dc);
}

// Moves the top line into the block before its own, as line lineInBlock of it.
void EnterPreviousBlock(ViewState* state, DWORD lineInBlock)
{
    --state->block;
    state->lineInBlock = lineInBlock;
    CHECK_INDEX(state->block, BlockCapacity);
    if (state->blockStarts[state->block] < state->bufferStart)
        SlideBuffer(state, SlideBackward);
}

}  // namespace

bool ReadyToMove(const ViewState* state)
{
    // scrollMax is chosen at every paint and is never 0 after one.
    return state->loaded && state->scrollMax > 0;
}

void OnKeyDown(HWND window, WPARAM key)
{
    ViewState* state = StateOf(window);
    if (state == nullptr)
        return;
    // Copy, Select All and the context menu.
    if (OnSelectionKey(state, key))
        return;
    if (key == VK_HOME) {
        // A viewer that has been given a file loads it again, also after a failed load.
        if (state->path[0] != '\0')
            LoadFromTop(state);
        return;
    }
    if (key == VK_F8) {
        if (state->path[0] != '\0')
            NextEncoding(state);
        return;
    }
    if (!ReadyToMove(state))
        return;
    // Find and Go To.
    if (OnSearchKey(state, key))
        return;
    switch (key) {
    case VK_PRIOR: PageUp(state); break;
    case VK_NEXT: PageDown(state); break;
    case VK_END:
        PostMessageA(window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, state->scrollMax), 0);
        break;
    case VK_LEFT:
        if (state->columnShift < 0)
            ShiftAndPaint(state, 1);
        break;
    case VK_UP: LineUp(state); break;
    case VK_RIGHT:
        if (state->columnShift > -MaxColumnShift)
            ShiftAndPaint(state, -1);
        break;
    case VK_DOWN: LineDown(state); break;
    default: break;
    }
}

void ShiftColumns(ViewState* state, int columns)
{
    int target = state->columnShift + columns;
    if (target > 0)
        target = 0;
    if (target < -MaxColumnShift)
        target = -MaxColumnShift;
    if (target != state->columnShift)
        ShiftAndPaint(state, target - state->columnShift);
}

void StepBackLine(ViewState* state)
{
    if (state->lineInBlock > 0)
        --state->lineInBlock;
    else if (state->block > 0)
        EnterPreviousBlock(state, state->blockLength - 1);
}

void LineDown(ViewState* state)
{
    if (EndOnPage(state))
        return;
    ReturnToBlockStart(state);
    {
        ViewFontDC view(state->window);
        SkipLines(state, view.dc(), state->lineInBlock + 1);
        // Unread, the cursor is not on the new top line: nothing may be recorded from it.
        if (state->readFailed)
            return;
        if (++state->lineInBlock == state->blockLength)
            EnterNextBlock(state);
        if (state->linesPerPage > 1)
            SkipLines(state, view.dc(), state->linesPerPage - 1);
    }
    RequestRepaint(state);
}

void PageDown(ViewState* state)
{
    if (EndOnPage(state))
        return;
    ReturnToBlockStart(state);
    {
        ViewFontDC view(state->window);
        SkipLines(state, view.dc(), state->lineInBlock + 1);
        if (state->readFailed)
            return;
        for (int i = 1; i < state->linesPerPage; ++i) {
            ++state->lineInBlock;
            if (!SkipLine(state, view.dc()))
                break;
        }
    }
    RequestRepaint(state);
}

void PageUp(ViewState* state)
{
    if (state->lineInBlock == 0 && state->block == 0)
        return;
    const TopLine before(state);
    const DWORD lines = state->linesPerPage > 0 ? state->linesPerPage - 1 : 0;
    if (lines <= state->lineInBlock) {
        state->lineInBlock -= lines;
    } else if (state->block > 0) {
        const long long line = static_cast<long long>(state->lineInBlock) - lines + state->blockLength;
        EnterPreviousBlock(state, line > 0 ? static_cast<DWORD>(line) : 0);
    } else {
        state->lineInBlock = 0;
    }
    if (state->readFailed) {
        before.Restore(state);
        return;
    }
    RequestRepaint(state);
}

void LineUp(ViewState* state)
{
    if (state->lineInBlock == 0 && state->block == 0)
        return;
    const TopLine before(state);
    StepBackLine(state);
    ReturnToBlockStart(state);
    {
        ViewFontDC view(state->window);
        SkipLines(state, view.dc(), state->lineInBlock);
    }
    if (state->readFailed) {
        before.Restore(state);
        return;
    }
    RequestRepaint(state);
    UpdateWindow(state->window);
}
