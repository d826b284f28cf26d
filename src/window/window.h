// Start-up, the exported calls and the window procedure.
#pragma once

#include "window/viewstate.h"

constexpr char FileViewerClass[] = "TQVIEW";
constexpr char CommentViewerClass[] = "COMMENTVIEW";

// attach.cpp: what the library does when a process loads it; DllMain calls it, and so does a
// test program that links the viewer's sources.
void AttachLibrary(HINSTANCE instance);

// wndproc.cpp
// The horizontal bar and the menu's check mark for a word-wrap state.
void ShowWordWrapState(HWND window, int wordWrap);

// Marks a message being handled for a window. Each starts a user action of its own, in which a file
// that cannot be opened is reported at most once; one nested in another (a message box's loop, a
// host's call meanwhile) does not inherit its failure, and gives it back when it ends.
class UserAction {
public:
    explicit UserAction(ViewState* state) : state_(state), outerFailed_(state != nullptr && state->readFailed)
    {
        if (state_ == nullptr)
            return;
        ++state_->actionDepth;
        state_->readFailed = 0;
    }
    ~UserAction();
    UserAction(const UserAction&) = delete;
    UserAction& operator=(const UserAction&) = delete;

private:
    ViewState* state_;
    int outerFailed_;  // the enclosing action's readFailed
};
