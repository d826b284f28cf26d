// The scroll bars' values set, and each bar drawn once, only when what it shows changes: under Wine
// every redraw repaints the whole bar, at a cost that dwarfs the page's text.
#pragma once

#include "window/viewstate.h"

// Around values set without drawing: what the screen shows of the bar before, and one drawing
// after when its look changed (or it was set behind the library's back). Nested changes are one.
void BeginBarChange(ViewState* state, int bar);
void EndBarChange(ViewState* state, int bar);
// Set only when the bar holds another value, without drawing.
void SetBarRange(HWND window, int bar, int top);
void SetBarPosition(HWND window, int bar, int position);

// The vertical position to thumb, the horizontal one to the shift, each as one change.
void ShowThumb(ViewState* state);
void ShowColumnShift(ViewState* state);

// The vertical position of an offset, and the offset a position stands for.
DWORD ThumbFor(const ViewState* state, ULONGLONG offset);
ULONGLONG ThumbTarget(const ViewState* state, DWORD position);
