/*
 * A press, its moves and timer ticks become calls to SetSelection, with HitTest turning points
 * into file offsets. The dragging field joins the handlers: zero means no drag, and moves,
 * releases and ticks then leave the selection alone. Capture is held from press to release, so
 * moves outside the window still arrive, and losing it ends the drag and its timer.
 */
#include <windowsx.h>

#include <cstdlib>

#include "navigation/navigation.h"
#include "selection/selection.h"

namespace {

constexpr int DragByCharacters = 1;
constexpr int DragByWords = 2;

POINT PointOf(LPARAM point)
{
    // Signed on purpose: under capture a point left of or above the window is negative, and -1
    // must not become 65535.
    return {GET_X_LPARAM(point), GET_Y_LPARAM(point)};
}

// A second press soon enough and near enough to the first.
bool IsDoublePress(const ViewState* state, POINT at)
{
    const DWORD now = static_cast<DWORD>(GetMessageTime());
    // Zero means no earlier press to pair with; the unsigned difference stays right when the tick
    // count wraps.
    return state->pressTime != 0 && now - state->pressTime <= GetDoubleClickTime() &&
           std::abs(at.x - state->pressPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
           std::abs(at.y - state->pressPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
}

int ClientBottom(const ViewState* state)
{
    RECT client;
    GetClientRect(state->window, &client);
    return client.bottom;
}

// The selection follows the pointer: from the anchor by characters, or word by word around the
// double-pressed word.
void Extend(ViewState* state, POINT at)
{
    HitResult hit;
    if (!HitTest(state, at, &hit))
        return;
    if (state->dragging == DragByWords) {
        // With word 10 to 15 pressed, a pointer at 7 in word 5 to 9 selects from 15 back to 5, so
        // the pressed word stays selected.
        if (hit.boundary < state->wordStart)
            SetSelection(state, state->wordStop, hit.wordStart < hit.wordStop ? hit.wordStart : hit.boundary);
        else
            SetSelection(state, state->wordStart, hit.wordStop > state->wordStop ? hit.wordStop : state->wordStop);
        return;
    }
    SetSelection(state, state->selectionAnchor, hit.boundary);
}

void EndDrag(ViewState* state)
{
    if (state->dragging == 0)
        return;
    state->dragging = 0;
    KillTimer(state->window, DragTimer);
}

}  // namespace

void OnLeftPress(ViewState* state, WPARAM keys, LPARAM point)
{
    const POINT at = PointOf(point);
    HitResult hit;
    if (!HitTest(state, at, &hit))
        return;
    SetCapture(state->window);
    state->pointer = at;
    if (IsDoublePress(state, at)) {
        // A third press starts again.
        state->pressTime = 0;
        // A double press on no word, such as past the row's end, falls through to a drag by
        // characters.
        if (hit.wordStart < hit.wordStop) {
            state->wordStart = hit.wordStart;
            state->wordStop = hit.wordStop;
            state->dragging = DragByWords;
            SetSelection(state, hit.wordStart, hit.wordStop);
            return;
        }
    } else {
        state->pressTime = static_cast<DWORD>(GetMessageTime());
        state->pressPoint = at;
    }
    state->dragging = DragByCharacters;
    if (keys & MK_SHIFT)
        SetSelection(state, state->selectionAnchor, hit.boundary);
    else
        SetSelection(state, hit.boundary, hit.boundary);
}

void OnMouseMove(ViewState* state, LPARAM point)
{
    if (state->dragging == 0)
        return;
    const POINT at = PointOf(point);
    state->pointer = at;
    // Past the top or bottom edge the timer scrolls; inside, the pointer alone moves the end.
    if (at.y < 0 || at.y >= ClientBottom(state))
        SetTimer(state->window, DragTimer, DragInterval, nullptr);
    else
        KillTimer(state->window, DragTimer);
    Extend(state, at);
}

void OnLeftRelease(ViewState* state)
{
    if (state->dragging == 0)
        return;
    // Must precede ReleaseCapture, whose capture message then finds no drag left to end.
    EndDrag(state);
    ReleaseCapture();
}

void OnCaptureChanged(ViewState* state)
{
    EndDrag(state);
}

void OnTimer(ViewState* state, WPARAM id)
{
    if (id != DragTimer)
        return;
    // A tick already queued can arrive after KillTimer.
    if (state->dragging == 0) {
        KillTimer(state->window, DragTimer);
        return;
    }
    const POINT at = state->pointer;
    if (at.y < 0)
        ScrollLines(state, -1);
    else if (at.y >= ClientBottom(state))
        ScrollLines(state, 1);
    else
        return;
    // The pointer has not moved but the text under it has, so the end is found anew.
    Extend(state, at);
    UpdateWindow(state->window);
}
