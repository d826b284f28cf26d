// Long operations: after progressDelay of reading, a small window owned by the viewer shows what is
// done and offers Cancel; while it is up the viewer handles none of its own messages.
#pragma once

#include "window/viewstate.h"

constexpr char ProgressClass[] = "TQVPROGRESS";

// Milliseconds an operation reads before its progress window shows; the tests set 0.
extern DWORD progressDelay;

ATOM RegisterProgressClass(HINSTANCE instance);

// One long operation of a viewer, reading from one offset towards another. It registers itself in
// the record, so the reads report to it (Step) and the window procedure knows when to stay out.
class LongOperation {
public:
    LongOperation(ViewState* state, const char* what, ULONGLONG from, ULONGLONG to);
    ~LongOperation();
    LongOperation(const LongOperation&) = delete;
    LongOperation& operator=(const LongOperation&) = delete;

    // The reads have come this far: shows the window once the delay has passed, keeps its bar
    // current and handles its messages. A cancel stops the action's reads (readFailed).
    void Step(ULONGLONG at);
    bool cancelled() const { return cancelled_; }
    // Whether the progress window is up: the viewer then handles none of its messages.
    bool showing() const { return window_ != nullptr; }
    void Cancel();
    // Thousandths of the way done, for the bar.
    DWORD permille() const { return permille_; }
    const char* what() const { return what_; }

private:
    void Show();
    void HandleMessages();

    ViewState* state_;
    LongOperation* outer_;  // the operation this one is nested in, given back at the end
    const char* what_;
    ULONGLONG from_;
    ULONGLONG to_;
    DWORD started_;         // GetTickCount at the start
    DWORD lastLook_;        // GetTickCount when the messages were last handled
    DWORD permille_ = 0;
    bool cancelled_ = false;
    bool shown_ = false;    // the window has been made, or tried
    HWND window_ = nullptr;
};

// What the window procedure does with a viewer's message while its progress window is up.
LRESULT WhileBusy(ViewState* state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
