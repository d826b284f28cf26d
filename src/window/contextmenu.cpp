/*
 * Shows the viewer's popup menu with its items matched to the record, then lets the choice return
 * through the window procedure to OnContextCommand, which acts on the record or reports the
 * command as not its own.
 */
#include "window/contextmenu.h"

#include <windowsx.h>

#include "res/resource.h"
#include "selection/selection.h"
#include "text/text.h"

void ShowContextMenu(ViewState* state, LPARAM point)
{
    POINT at = {GET_X_LPARAM(point), GET_Y_LPARAM(point)};
    if (point == KeyboardMenuPoint) {
        at = {0, 0};
        ClientToScreen(state->window, &at);
    }
    HMENU menu = LoadMenuA(moduleInstance, "TQVCONTEXT");
    if (menu == nullptr)
        return;
    HMENU popup = GetSubMenu(menu, 0);
    EnableMenuItem(popup, CMD_COPY, MF_BYCOMMAND | (HasSelection(state) ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(popup, CMD_WORDWRAP, MF_BYCOMMAND | (state->wordWrap ? MF_CHECKED : MF_UNCHECKED));
    // The ids must follow TextEncoding's order: Utf8 is 2, so CMD_ENCODING_FIRST + 2 gets the
    // mark, and OnContextCommand subtracts the same base.
    CheckMenuRadioItem(popup, CMD_ENCODING_FIRST, CMD_ENCODING_LAST,
                       CMD_ENCODING_FIRST + static_cast<UINT>(state->encoding), MF_BYCOMMAND);
    // The chosen command comes back as WM_COMMAND, as from any menu.
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, state->window, nullptr);
    // Destroying the menu takes its submenu popup with it.
    DestroyMenu(menu);
}

bool OnContextCommand(ViewState* state, UINT command)
{
    if (command == CMD_COPY) {
        CopySelection(state);
        return true;
    }
    if (command == CMD_SELECTALL) {
        SelectAll(state);
        return true;
    }
    if (command >= CMD_ENCODING_FIRST && command <= CMD_ENCODING_LAST) {
        // Like F8, only in a viewer that has been given a file.
        if (state->path[0] != '\0')
            UseEncoding(state, static_cast<TextEncoding>(command - CMD_ENCODING_FIRST));
        // Without a file the command still counts as handled.
        return true;
    }
    return false;
}
