#include <windowsx.h>

#include "filewindow/filewindow.h"
#include "layout/layout.h"
#include "navigation/navigation.h"

namespace {

constexpr UINT DefaultWheelLines = 3;
constexpr UINT DefaultWheelChars = 3;

void SkipLines(ViewState* state, HDC dc, DWORD lines)
{
    for (DWORD i = 0; i < lines && !AtEndOfFile(state); ++i)
        SkipLine(state, dc);
}

DWORD Rows(const ViewState* state)
{
    return state->linesPerPage > 0 ? static_cast<DWORD>(state->linesPerPage) : 0;
}

// Puts the cursor where a paint of the page leaves it: the start of the line below the page.
bool CursorToPageEnd(ViewState* state)
{
    if (!ReturnToBlockStart(state))
        return false;
    ViewFontDC view(state->window);
    SkipLines(state, view.dc(), state->lineInBlock + Rows(state));
    return !state->readFailed;
}

void Repaint(const ViewState* state)
{
    InvalidateRect(state->window, nullptr, FALSE);
    UpdateWindow(state->window);
}

// Down presses stop once the page's last row reaches the end of the file: first count how many
// of them would move, from where the last paint left the cursor (the line below the page), as a
// press looks there; then move the top line by as many, recording the blocks as each press would.
void ScrollDown(ViewState* state, DWORD lines)
{
    DWORD moves = 0;
    {
        ViewFontDC view(state->window);
        for (; moves < lines && !AtEndOfFile(state); ++moves)
            SkipLine(state, view.dc());
    }
    if (moves == 0 || state->readFailed || !ReturnToBlockStart(state))
        return;
    {
        ViewFontDC view(state->window);
        SkipLines(state, view.dc(), state->lineInBlock);
        for (DWORD i = 0; i < moves; ++i) {
            SkipLine(state, view.dc());
            if (state->readFailed)
                return;
            if (++state->lineInBlock == state->blockLength)
                EnterNextBlock(state);
        }
        // As a Down press leaves it: on the new page's last row.
        if (Rows(state) > 1)
            SkipLines(state, view.dc(), Rows(state) - 1);
    }
    Repaint(state);
}

void ScrollUp(ViewState* state, DWORD lines)
{
    if (state->lineInBlock == 0 && state->block == 0)
        return;
    const TopLine before(state);
    for (DWORD i = 0; i < lines && (state->lineInBlock > 0 || state->block > 0); ++i)
        StepBackLine(state);
    if (ReturnToBlockStart(state)) {
        ViewFontDC view(state->window);
        SkipLines(state, view.dc(), state->lineInBlock);
    }
    if (state->readFailed) {
        before.Restore(state);
        return;
    }
    Repaint(state);
}

// Page Down and Page Up, each from the page as a paint would leave it.
void ScrollPages(ViewState* state, int pages)
{
    for (int i = 0; i < (pages > 0 ? pages : -pages); ++i) {
        if (!CursorToPageEnd(state))
            return;
        if (pages > 0)
            PageDown(state);
        else
            PageUp(state);
    }
    UpdateWindow(state->window);
}

UINT SystemValue(UINT action, UINT fallback)
{
    UINT value = fallback;
    if (!SystemParametersInfoA(action, 0, &value, 0))
        value = fallback;
    return value;
}

// Adds a turn to what is left of the earlier ones, scaled by steps per notch, and takes out the
// whole steps it makes. A turn the other way forgets what was left.
int TakeSteps(int* left, int delta, UINT perNotch)
{
    if ((*left > 0 && delta < 0) || (*left < 0 && delta > 0))
        *left = 0;
    const long long scaled = static_cast<long long>(*left) + static_cast<long long>(delta) * perNotch;
    const long long steps = scaled / WHEEL_DELTA;
    *left = static_cast<int>(scaled - steps * WHEEL_DELTA);
    return static_cast<int>(steps);
}

// Positive: as Right presses do.
void ScrollSideways(ViewState* state, int rightward)
{
    if (state->wordWrap || !ReadyToMove(state))
        return;
    const UINT chars = SystemValue(SPI_GETWHEELSCROLLCHARS, DefaultWheelChars);
    const int steps = TakeSteps(&state->sidewaysWheelDelta, rightward, chars);
    if (steps != 0)
        ShiftColumns(state, -steps);
}

}  // namespace

void ScrollLines(ViewState* state, int lines)
{
    if (!ReadyToMove(state) || lines == 0)
        return;
    if (lines > 0)
        ScrollDown(state, static_cast<DWORD>(lines));
    else
        ScrollUp(state, static_cast<DWORD>(-static_cast<long long>(lines)));
}

void OnMouseWheel(ViewState* state, WPARAM wParam)
{
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    // With Shift the wheel turns sideways; toward the reader is to the right.
    if (GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT) {
        ScrollSideways(state, -delta);
        return;
    }
    if (!ReadyToMove(state))
        return;
    const UINT lines = SystemValue(SPI_GETWHEELSCROLLLINES, DefaultWheelLines);
    if (lines == 0)
        return;
    // Away from the reader, positive, moves toward the file's start.
    if (lines == WHEEL_PAGESCROLL)
        ScrollPages(state, -TakeSteps(&state->wheelDelta, delta, 1));
    else
        ScrollLines(state, -TakeSteps(&state->wheelDelta, delta, lines));
}

void OnMouseHWheel(ViewState* state, WPARAM wParam)
{
    ScrollSideways(state, GET_WHEEL_DELTA_WPARAM(wParam));
}
