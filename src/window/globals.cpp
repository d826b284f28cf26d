#include <cstdio>

#include "window/viewstate.h"

int lineHeight = 0;
int avgCharWidth = 0;
int tabStops[TabStopCount] = {};
LOGFONTA viewFont = {};
char settingsPath[MAX_PATH] = {};
int defaultWordWrap = 0;
DWORD platformId = 0;
HINSTANCE moduleInstance = nullptr;

ViewState* StateOf(HWND window)
{
    return reinterpret_cast<ViewState*>(GetWindowLongPtrA(window, RecordWord));
}

void SetStateOf(HWND window, ViewState* state)
{
    SetWindowLongPtrA(window, RecordHandleWord, reinterpret_cast<LONG_PTR>(state != nullptr ? state->recordHandle : nullptr));
    SetWindowLongPtrA(window, RecordWord, reinterpret_cast<LONG_PTR>(state));
}

#ifdef TQV_CHECKED
void IndexCheckFailed(const char* file, int line, const char* what, long long index, long long limit)
{
    std::fprintf(stderr, "%s:%d: index %s = %lld outside 0 ... %lld\n", file, line, what, index, limit - 1);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
}
#endif
