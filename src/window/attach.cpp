/*
 * Prepares the library for its process: AttachLibrary records the platform and module handle in
 * the shared globals and registers the window classes, which must exist before a viewer or
 * progress window can be created.
 */
#include "include/tqv32.h"
#include "window/progress.h"
#include "window/window.h"

namespace {

ATOM RegisterViewClasses(HINSTANCE instance)
{
    WNDCLASSA viewClass{};
    viewClass.style = CS_HREDRAW | CS_VREDRAW;
    viewClass.lpfnWndProc = ViewWndProc;
    viewClass.cbClsExtra = 0;
    viewClass.cbWndExtra = ViewWindowExtra;
    viewClass.hInstance = instance;
    viewClass.hIcon = nullptr;
    viewClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    viewClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    viewClass.lpszMenuName = "TQVMenu";
    viewClass.lpszClassName = FileViewerClass;
    if (RegisterClassA(&viewClass) == 0)
        return 0;
    // One structure serves both classes: the comment viewer keeps the procedure and the extra
    // record words but gets no menu.
    viewClass.lpszMenuName = nullptr;
    viewClass.lpszClassName = CommentViewerClass;
    return RegisterClassA(&viewClass);
}

}  // namespace

void AttachLibrary(HINSTANCE instance)
{
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    platformId = version.dwPlatformId;
    moduleInstance = instance;
    RegisterViewClasses(instance);
    RegisterProgressClass(instance);
}
