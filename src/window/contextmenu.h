// The context menu "TQVCONTEXT" and its commands.
#pragma once

#include "window/viewstate.h"

// The lParam of WM_CONTEXTMENU when the keyboard asked for the menu: it opens at the window's top left.
constexpr LPARAM KeyboardMenuPoint = -1;
// Opens the menu at the point (screen coordinates, as WM_CONTEXTMENU gives them).
void ShowContextMenu(ViewState* state, LPARAM point);
// Runs the commands of the menu that the window procedure does not know; false for any other.
bool OnContextCommand(ViewState* state, UINT command);
