/* TQV32.dll and TQV64.dll: read-only text viewer windows for a host application.
   Usable from C and C++. Hosts may link the import library or, as most do, load the
   library by name and take the four calls with GetProcAddress under the names below. */
#ifndef TQV32_H
#define TQV32_H

#include <windows.h>

/* The library a process of this architecture can load: a 64-bit host needs TQV64.dll. */
#ifdef _WIN64
#define TQV_LIBRARY_FILE "TQV64.dll"
#else
#define TQV_LIBRARY_FILE "TQV32.dll"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opens an empty file-viewer window owned by `owner`; NULL when no window could be made. */
HWND WINAPI BrowseFile(HWND owner);

/* Shows the file at `path` in a viewer made by BrowseFile, from its top.
   Nonzero when the file was read; 0 when it cannot be opened (the user has been told). */
LONG WINAPI DispFile(HWND viewer, LPCSTR path);

/* Opens a window showing the last `length` bytes of the file at `path`, the comment
   at the end of a zip file. NULL when no window could be made. */
HWND WINAPI ShowComment(HWND owner, LPCSTR path, LONG length);

/* The window procedure of both viewer classes, "TQVIEW" and "COMMENTVIEW". */
LRESULT WINAPI ViewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

typedef HWND(WINAPI* TQV_BrowseFile)(HWND owner);
typedef LONG(WINAPI* TQV_DispFile)(HWND viewer, LPCSTR path);
typedef HWND(WINAPI* TQV_ShowComment)(HWND owner, LPCSTR path, LONG length);
typedef LRESULT(WINAPI* TQV_ViewWndProc)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#ifdef __cplusplus
}
#endif

#endif
