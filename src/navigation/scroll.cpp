#include "filewindow/filewindow.h"
#include "layout/layout.h"
#include "navigation/navigation.h"

namespace {

constexpr int HorizontalPage = 24;

void SendKey(const ViewState* state, WPARAM key)
{
    SendMessageA(state->window, WM_KEYDOWN, key, 0);
}

}  // namespace

int ScrollMaxFor(DWORD fileSize)
{
    if (fileSize <= 500)
        return 100;
    if (fileSize <= 3000)
        return 600;
    if (fileSize <= 10000)
        return 2000;
    return 4000;
}

void UpdateScrollBars(ViewState* state)
{
    state->scrollMax = ScrollMaxFor(state->fileSize);
    SetScrollRange(state->window, SB_VERT, 0, state->scrollMax, FALSE);
    SetScrollPos(state->window, SB_VERT, static_cast<int>(state->thumb), TRUE);
    if (state->wordWrap == 0) {
        SetScrollRange(state->window, SB_HORZ, 0, MaxColumnShift, FALSE);
        SetScrollPos(state->window, SB_HORZ, -state->columnShift, TRUE);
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
        HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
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
    switch (LOWORD(code)) {
    case SB_LINELEFT: SendKey(state, VK_LEFT); break;
    case SB_LINERIGHT: SendKey(state, VK_RIGHT); break;
    case SB_PAGELEFT:
        if (state->columnShift < 0) {
            state->columnShift += HorizontalPage;
            if (state->columnShift > 0)
                state->columnShift = 0;
            InvalidateRect(state->window, nullptr, FALSE);
        }
        break;
    case SB_PAGERIGHT:
        if (state->columnShift > -MaxColumnShift) {
            state->columnShift -= HorizontalPage;
            if (state->columnShift < -MaxColumnShift)
                state->columnShift = -MaxColumnShift;
            InvalidateRect(state->window, nullptr, FALSE);
        }
        break;
    case SB_THUMBPOSITION: {
        // The range keeps a real thumb within 0 ... MaxColumnShift; a stray message is held to it too.
        int shift = LOWORD(position);
        if (shift > MaxColumnShift)
            shift = MaxColumnShift;
        state->columnShift = -shift;
        InvalidateRect(state->window, nullptr, FALSE);
        break;
    }
    default: break;
    }
    SetScrollPos(state->window, SB_HORZ, -state->columnShift, TRUE);
}

void StepBackLine(ViewState* state)
{
    if (state->lineInBlock > 0) {
        --state->lineInBlock;
    } else if (state->block > 0) {
        state->lineInBlock = state->blockLength - 1;
        --state->block;
        CHECK_INDEX(state->block, BlockCapacity);
        if (state->blockStarts[state->block] < state->bufferStart)
            SlideBuffer(state, SlideBackward);
    }
}

void JumpToThumb(ViewState* state, WPARAM position)
{
    const DWORD p = LOWORD(position);
    if (!ReadyToMove(state) || p == state->thumb)
        return;
    ULONGLONG scaled = static_cast<ULONGLONG>(p) * state->fileSize / static_cast<DWORD>(state->scrollMax);
    // Only a stray position past the range can point beyond the file.
    const DWORD target = static_cast<DWORD>(scaled < state->fileSize ? scaled : state->fileSize);
    if (target == 0) {
        LoadFromTop(state);
        return;
    }
    // A block start that cannot be read back leaves the view where it was.
    const DWORD fromBlock = state->block;
    const DWORD fromLine = state->lineInBlock;
    if (!ReturnToBlockStart(state))
        return;
    state->lineInBlock = 0;
    CHECK_INDEX(state->block, BlockCapacity);
    const DWORD start = state->blockStarts[state->block];
    {
        ViewFontDC view(state->window);
        if (target != start) {
            if (target < start) {
                while (state->blockStarts[state->block] > target) {
                    --state->block;
                    CHECK_INDEX(state->block, BlockCapacity);
                }
                if (!ReturnToBlockStart(state)) {
                    state->block = fromBlock;
                    state->lineInBlock = fromLine;
                    return;
                }
                state->lineInBlock = 0;
            }
            while (state->bufferStart + state->cursor < target) {
                if (!SkipLine(state, view.dc()))
                    break;
                ++state->lineInBlock;
            }
            StepBackLine(state);
        }
    }
    InvalidateRect(state->window, nullptr, FALSE);
}
