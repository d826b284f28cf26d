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

namespace {
constexpr int RecordWord = 4;
}

ViewState* StateOf(HWND window)
{
    return reinterpret_cast<ViewState*>(GetWindowLongPtrA(window, RecordWord));
}

#ifdef TQV_CHECKED
bool plainWalks = false;

void IndexCheckFailed(const char* file, int line, const char* what, long long index, long long limit)
{
    std::fprintf(stderr, "%s:%d: index %s = %lld outside 0 ... %lld\n", file, line, what, index, limit - 1);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
}
#endif
