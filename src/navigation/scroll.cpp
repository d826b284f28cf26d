#include <algorithm>

#include "filewindow/filewindow.h"
#include "layout/layout.h"
#include "navigation/navigation.h"
#include "navigation/scrollbars.h"

namespace {

constexpr int HorizontalPage = 24;

void SendKey(const ViewState* state, WPARAM key)
{
    SendMessageA(state->window, WM_KEYDOWN, key, 0);
}

// The top of the vertical range for a file of this many bytes.
int ScrollMaxFor(ULONGLONG fileSize)
{
    if (fileSize <= 500)
        return 100;
    if (fileSize <= 3000)
        return 600;
    if (fileSize <= 10000)
        return 2000;
    return 4000;
}

// The top line becomes the last display line that begins before the target: the one holding the
// byte before it, or the line before a last line that the file ends in without a line feed. A
// target on the top line's own block start makes that line the top line. A block start that cannot
// be read back, or a cancel, leaves the view where it was.
void JumpToThumb(ViewState* state, WPARAM position)
{
    const DWORD p = LOWORD(position);
    if (!ReadyToMove(state) || p == state->thumb)
        return;
    const ULONGLONG target = ThumbTarget(state, p);
    if (target == 0) {
        LoadFromTop(state);
        return;
    }
    CHECK_INDEX(state->block, BlockCapacity);
    if (target == state->blockStarts[state->block]) {
        if (!ReturnToBlockStart(state))
            return;
        state->lineInBlock = 0;
    } else {
        const MoveResult moved = MoveToOffset(state, target - 1);
        if (moved == MoveResult::Stopped)
            return;
        if (moved == MoveResult::OnLastLine)
            StepBackLine(state);
    }
    InvalidateRect(state->window, nullptr, FALSE);
}

}  // namespace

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

void UpdateScrollBars(ViewState* state)
{
    state->scrollMax = ScrollMaxFor(state->fileSize);
    HWND window = state->window;
    if (PlainScrollBars()) {
        SetScrollRange(window, SB_VERT, 0, state->scrollMax, FALSE);
        SetScrollPos(window, SB_VERT, static_cast<int>(state->thumb), TRUE);
        if (state->wordWrap == 0) {
            SetScrollRange(window, SB_HORZ, 0, MaxColumnShift, FALSE);
            SetScrollPos(window, SB_HORZ, -state->columnShift, TRUE);
        }
        return;
    }
    BeginBarChange(state, SB_VERT);
    SetBarRange(window, SB_VERT, state->scrollMax);
    // A page about to be painted sets the thumb (ShowThumb), and the bar is drawn once for both.
    if (!state->loaded) {
        SetBarPosition(window, SB_VERT, static_cast<int>(state->thumb));
        EndBarChange(state, SB_VERT);
    }
    if (state->wordWrap == 0) {
        BeginBarChange(state, SB_HORZ);
        SetBarRange(window, SB_HORZ, MaxColumnShift);
        SetBarPosition(window, SB_HORZ, -state->columnShift);
        EndBarChange(state, SB_HORZ);
    }
}

void OnVScroll(ViewState* state, WPARAM code, WPARAM position)
{
    switch (LOWORD(code)) {
    case SB_LINEUP: SendKey(state, VK_UP); break;
    case SB_LINEDOWN: SendKey(state, VK_DOWN); break;
    case SB_PAGEUP: SendKey(state, VK_PRIOR); break;
    case SB_PAGEDOWN: SendKey(state, VK_NEXT); break;
    case SB_THUMBPOSITION: {
        HCURSOR previous = SetCursor(WaitCursor());
        JumpToThumb(state, position);
        SetCursor(previous);
        break;
    }
    default: break;
    }
}

void OnHScroll(ViewState* state, WPARAM code, WPARAM position)
{
    if (!ReadyToMove(state))
        return;
    // The arrows go through the keys; the other requests give a new shift, applied below.
    int shift = state->columnShift;
    bool apply = false;
    switch (LOWORD(code)) {
    case SB_LINELEFT: SendKey(state, VK_LEFT); break;
    case SB_LINERIGHT: SendKey(state, VK_RIGHT); break;
    case SB_PAGELEFT:
        apply = shift < 0;
        shift = std::min(shift + HorizontalPage, 0);
        break;
    case SB_PAGERIGHT:
        apply = shift > -MaxColumnShift;
        shift = std::max(shift - HorizontalPage, -MaxColumnShift);
        break;
    case SB_THUMBPOSITION:
        // The range keeps a real thumb within 0 ... MaxColumnShift; a stray message is held to it too.
        apply = true;
        shift = -std::min(static_cast<int>(LOWORD(position)), MaxColumnShift);
        break;
    default: break;
    }
    if (apply) {
        state->columnShift = shift;
        InvalidateRect(state->window, nullptr, FALSE);
    }
    ShowColumnShift(state);
}
