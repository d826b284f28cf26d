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

ULONGLONG ScaleExactly(ULONGLONG a, DWORD b, ULONGLONG c)
{
    // a = q c + r; then r b / c by long multiplication, one bit of b at a time, the remainder kept
    // below c so that doubling it or adding r stays below 2^64.
    const ULONGLONG r = a % c;
    ULONGLONG quotient = (a / c) * b;
    ULONGLONG part = 0;
    ULONGLONG remainder = 0;
    for (int bit = 15; bit >= 0; --bit) {
        part <<= 1;
        remainder <<= 1;
        if (remainder >= c) {
            remainder -= c;
            ++part;
        }
        if (b & (1u << bit)) {
            remainder += r;
            if (remainder >= c) {
                remainder -= c;
                ++part;
            }
        }
    }
    return quotient + part;
}

#ifdef TQV_CHECKED
void IndexCheckFailed(const char* file, int line, const char* what, long long index, long long limit)
{
    std::fprintf(stderr, "%s:%d: index %s = %lld outside 0 ... %lld\n", file, line, what, index, limit - 1);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
}
#endif
