#include "window/window.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    platformId = version.dwPlatformId;
    moduleInstance = instance;
    RegisterViewClasses(instance);
    return TRUE;
}
