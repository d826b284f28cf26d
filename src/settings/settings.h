// The settings file beside the library, and the font dialog.
#pragma once

#include "window/viewstate.h"

void ReadSettings(RECT* placement);
void SaveSettings(HWND window, ViewState* state);
void ChooseViewFont(HWND window);
// The font dialog's hook; public for the tests, which call it on a dialog of their own.
UINT_PTR CALLBACK FontDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The number forms of the file, shared with the tests.
LONG ParseDecimal(const char* text);
// Fills sides[] from the text; returns how many of the four the text gives.
int ParseRectangle(const char* text, DWORD sides[4]);
