/*
 * Runs the library's setup when a process loads it.
 */
#include "window/window.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        AttachLibrary(instance);
    return TRUE;
}
