// Keys, movement by line and page, the scroll bars and the thumb jump.
#pragma once

#include "window/viewstate.h"

// keys.cpp
// Until a file is loaded and the window painted, the position and page geometry mean nothing.
bool ReadyToMove(const ViewState* state);
void OnKeyDown(HWND window, WPARAM key);
// The movements of the keys; public for the tests, which move a viewer without its messages.
void LineDown(ViewState* state);
void LineUp(ViewState* state);
void PageDown(ViewState* state);
void PageUp(ViewState* state);
// Makes the line before the top line the top line, sliding back once when its block start lies
// before the buffer; at the first line of the file it does nothing.
void StepBackLine(ViewState* state);

// The top line before a movement, put back when the file cannot be read on the way; a load that
// came meanwhile (a host's call while the message was up) has set its own, which stays.
class TopLine {
public:
    explicit TopLine(const ViewState* state)
        : block_(state->block), lineInBlock_(state->lineInBlock), loads_(state->loads) {}
    void Restore(ViewState* state) const
    {
        if (state->loads != loads_)
            return;
        state->block = block_;
        state->lineInBlock = lineInBlock_;
    }

private:
    DWORD block_;
    DWORD lineInBlock_;
    DWORD loads_;
};

// scroll.cpp
// The ranges, and the positions but the thumb of a page about to be painted, at every paint.
void UpdateScrollBars(ViewState* state);
void OnVScroll(ViewState* state, WPARAM code, WPARAM position);
void OnHScroll(ViewState* state, WPARAM code, WPARAM position);
