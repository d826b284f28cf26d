// Start-up, the exported calls and the window procedure.
#pragma once

#include "window/viewstate.h"

ATOM RegisterViewClasses(HINSTANCE instance);
void OnCommand(HWND window, WPARAM wParam, LPARAM lParam);
void OnDestroy(HWND window);
// Frees the text buffer and the record.
void FreeViewState(ViewState* state);
// The horizontal bar and the menu's check mark for a word-wrap state.
void ShowWordWrapState(HWND window, int wordWrap);

constexpr char FileViewerClass[] = "TQVIEW";
constexpr char CommentViewerClass[] = "COMMENTVIEW";

// Marks a message being handled for a window; the outermost one starts a new user action,
// in which a file that cannot be opened is reported at most once.
class UserAction {
public:
    explicit UserAction(ViewState* state) : state_(state)
    {
        if (state_ != nullptr && state_->actionDepth++ == 0)
            state_->readFailed = 0;
    }
    ~UserAction();
    UserAction(const UserAction&) = delete;
    UserAction& operator=(const UserAction&) = delete;

private:
    ViewState* state_;
};
