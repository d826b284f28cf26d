#include "navigation/scrollbars.h"

#include <algorithm>
#include <iterator>

// Values are asked of the bar itself, which a host or the system may have set; the look the screen
// shows is kept, so that a bar set behind the library's back is drawn anew as it always was.

namespace {

bool SameLook(const ScrollBarLook& a, const ScrollBarLook& b)
{
    if (a.width != b.width || a.height != b.height || a.arrowSize != b.arrowSize || a.thumbTop != b.thumbTop ||
        a.thumbBottom != b.thumbBottom)
        return false;
    return std::equal(std::begin(a.states), std::end(a.states), std::begin(b.states));
}

ScrollBarLook LookOf(HWND window, int bar)
{
    SCROLLBARINFO info{};
    info.cbSize = sizeof info;
    ScrollBarLook look{};
    if (!GetScrollBarInfo(window, bar == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL, &info))
        return look;
    look.width = info.rcScrollBar.right - info.rcScrollBar.left;
    look.height = info.rcScrollBar.bottom - info.rcScrollBar.top;
    look.arrowSize = info.dxyLineButton;
    look.thumbTop = info.xyThumbTop;
    look.thumbBottom = info.xyThumbBottom;
    std::copy(std::begin(info.rgstate), std::end(info.rgstate), std::begin(look.states));
    return look;
}

DrawnScrollBar* DrawnOf(ViewState* state, int bar)
{
    return bar == SB_VERT ? &state->verticalBar : &state->horizontalBar;
}

// Before a bar's values are set without drawing: what the screen shows of it. Changes nested in
// one another (the range at the start of a paint, the thumb within it) are one change.
SCROLLINFO HeldValues(HWND window, int bar)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_POS;
    GetScrollInfo(window, bar, &info);
    return info;
}

}  // namespace

void BeginBarChange(ViewState* state, int bar)
{
    DrawnScrollBar* drawn = DrawnOf(state, bar);
    if (drawn->changing)
        return;
    const ScrollBarLook held = LookOf(state->window, bar);
    // A bar seen for the first time, or one whose size changed, was drawn by the system from what it holds.
    if (!drawn->seen || drawn->look.width != held.width || drawn->look.height != held.height) {
        drawn->look = held;
        drawn->seen = 1;
        drawn->unsure = 0;
    } else if (!SameLook(drawn->look, held)) {
        drawn->unsure = 1;
    }
    drawn->changing = 1;
}

// Draws the bar once when the screen may show it otherwise than it now is.
void EndBarChange(ViewState* state, int bar)
{
    DrawnScrollBar* drawn = DrawnOf(state, bar);
    drawn->changing = 0;
    const ScrollBarLook now = LookOf(state->window, bar);
    if (!drawn->unsure && SameLook(drawn->look, now))
        return;
    // Setting the position with redrawing draws the bar, also at the value it holds.
    SetScrollPos(state->window, bar, GetScrollPos(state->window, bar), TRUE);
    drawn->look = now;
    drawn->unsure = 0;
}

void SetBarRange(HWND window, int bar, int top)
{
    const SCROLLINFO held = HeldValues(window, bar);
    if (held.nMin != 0 || held.nMax != top)
        SetScrollRange(window, bar, 0, top, FALSE);
}

void SetBarPosition(HWND window, int bar, int position)
{
    if (HeldValues(window, bar).nPos != position)
        SetScrollPos(window, bar, position, FALSE);
}

namespace {

// One bar's position set as one change: drawn once, and only when the bar looks other than before.
void ShowPosition(ViewState* state, int bar, int position)
{
    if (PlainScrollBars()) {
        SetScrollPos(state->window, bar, position, TRUE);
        return;
    }
    BeginBarChange(state, bar);
    SetBarPosition(state->window, bar, position);
    EndBarChange(state, bar);
}

}  // namespace

void ShowThumb(ViewState* state)
{
    ShowPosition(state, SB_VERT, static_cast<int>(state->thumb));
}

void ShowColumnShift(ViewState* state)
{
    ShowPosition(state, SB_HORZ, -state->columnShift);
}

DWORD ThumbFor(const ViewState* state, ULONGLONG offset)
{
    if (state->fileSize == 0)
        return 0;
    // A file that shrank under the view must not put the thumb past the range.
    if (offset > state->fileSize)
        offset = state->fileSize;
    return static_cast<DWORD>(ScaleExactly(offset, static_cast<DWORD>(state->scrollMax), state->fileSize));
}

// Only a stray position past the range would point beyond the file: it is held to the range.
ULONGLONG ThumbTarget(const ViewState* state, DWORD position)
{
    const DWORD top = static_cast<DWORD>(state->scrollMax);
    return ScaleExactly(state->fileSize, std::min(position, top), top);
}
