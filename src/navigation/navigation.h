// Keys, movement by line and page, the scroll bars and the thumb jump.
#pragma once

#include "window/viewstate.h"

// Until a file is loaded and the window painted, the position and page geometry mean nothing.
bool ReadyToMove(const ViewState* state);

void OnKeyDown(HWND window, WPARAM key);
void LineDown(ViewState* state);
void LineUp(ViewState* state);
void PageDown(ViewState* state);
void PageUp(ViewState* state);

void UpdateScrollBars(ViewState* state);
void OnVScroll(ViewState* state, WPARAM code, WPARAM position);
void OnHScroll(ViewState* state, WPARAM code, WPARAM position);
void JumpToThumb(ViewState* state, WPARAM position);
void StepBackLine(ViewState* state);

// The top of the vertical range for a file of this many bytes.
int ScrollMaxFor(DWORD fileSize);
