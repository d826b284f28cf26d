// Keys, movement by line and page, the scroll bars and the thumb jump.
#pragma once

#include "navigation/scrollbars.h"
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

// The top line before a movement, put back when the file cannot be read on the way or the movement
// is cancelled; a load that came meanwhile (a host's call while the message was up) has set its own,
// which stays. Kept as a line number, so a table thinned meanwhile restates it in its new blocks.
class TopLine {
public:
    explicit TopLine(const ViewState* state)
        : line_(static_cast<ULONGLONG>(state->block) * state->blockLength + state->lineInBlock), loads_(state->loads) {}
    void Restore(ViewState* state) const
    {
        if (state->loads != loads_)
            return;
        state->block = static_cast<DWORD>(line_ / state->blockLength);
        state->lineInBlock = static_cast<DWORD>(line_ % state->blockLength);
    }

private:
    ULONGLONG line_;
    DWORD loads_;
};

// Shifts the text sideways by that many average character widths (negative: as Right does),
// within 0 ... MaxColumnShift, painting at once as Left and Right do.
void ShiftColumns(ViewState* state, int columns);

// wheel.cpp
// Moves the top line down (positive) or up by that many lines, as as many Down or Up presses with
// a paint between them would, but with one repaint.
void ScrollLines(ViewState* state, int lines);
void OnMouseWheel(ViewState* state, WPARAM wParam);
void OnMouseHWheel(ViewState* state, WPARAM wParam);

// moveto.cpp
enum class MoveResult {
    OnLine,      // the line holding the offset is the top line
    OnLastLine,  // so too, and it is the file's last, ended by the end of the file (or of what could be read)
    Stopped,     // cancelled, or the walk's start could not be read: the view is as it was
};
// Makes the display line that holds the offset the top line, walking from the top line's block
// start, or from the last recorded one before the offset, and recording every block start it passes,
// as the keys would. Long walks show the progress window and can be cancelled.
MoveResult MoveToOffset(ViewState* state, ULONGLONG offset);
// The same for a display line's number (from 0): the walk counts the lines itself. Past the last
// line, the line the walk ran into the end on is the top line (OnLastLine).
MoveResult MoveToLine(ViewState* state, ULONGLONG line);

// scroll.cpp
// The ranges, and the positions but the thumb of a page about to be painted, at every paint.
void UpdateScrollBars(ViewState* state);
void OnVScroll(ViewState* state, WPARAM code, WPARAM position);
void OnHScroll(ViewState* state, WPARAM code, WPARAM position);
