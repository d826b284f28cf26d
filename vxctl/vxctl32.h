/* VXCTL32.dll (VXCTL64.dll for 64-bit hosts): the few dialog helpers the viewer's font dialog uses. */
#ifndef VXCTL32_H
#define VXCTL32_H

#include <windows.h>

#ifdef _WIN64
#define VXCTL_LIBRARY_FILE "VXCTL64.dll"
#else
#define VXCTL_LIBRARY_FILE "VXCTL32.dll"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Centres the window over its owner, or over the screen when it has none. */
BOOL WINAPI CenterWindow(HWND window);

/* Draws a control's text transparently and gives the brush of the dialog face. */
HBRUSH WINAPI DoCtlColor(HDC dc, HWND control);

/* Class of the thin black frames that carry a caption at their top left. */
#define VXBLACKRECT_CLASS "VXBLACKRECT"

#ifdef __cplusplus
}
#endif

#endif
