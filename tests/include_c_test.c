/* A host written in C, built against include/ alone and linked to the library through its import
   library: a header that does not compile as C, or whose declarations do not match the exports
   (names, calling convention, pointer types), fails the build or the run here. */
#include "tqv32.h"

#ifdef __cplusplus
#error "this host must be compiled as C"
#endif

#include <stdio.h>
#include <string.h>

/* The pointer types must fit the calls themselves, as a host taking them by GetProcAddress expects. */
static TQV_BrowseFile browseFile = BrowseFile;
static TQV_DispFile dispFile = DispFile;
static TQV_ShowComment showComment = ShowComment;
static TQV_ViewWndProc viewWndProc = ViewWndProc;

static int failures = 0;

static void Check(int condition, const char *what)
{
    if (!condition) {
        printf("FAILED: %s\n", what);
        ++failures;
    }
}

static void CheckTitle(HWND window, const char *expected, const char *what)
{
    char title[128] = "";
    GetWindowTextA(window, title, sizeof title);
    if (strcmp(title, expected) != 0) {
        printf("FAILED: %s: title \"%s\", expected \"%s\"\n", what, title, expected);
        ++failures;
    }
}

static void Pump(void)
{
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

static int WriteFileText(const char *path, const char *text)
{
    DWORD written = 0;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    WriteFile(file, text, (DWORD)strlen(text), &written, NULL);
    CloseHandle(file);
    return written == strlen(text);
}

int main(void)
{
    static const char text[] = "first line of the file\r\nsecond line\r\n";
    static const char comment[] = "PK\x05\x06 archive body, then the comment";
    char folder[MAX_PATH - 32];
    char path[MAX_PATH];
    char zip[MAX_PATH];
    char expected[128];
    HWND viewer;
    HWND window;
    char className[32] = "";

    GetTempPathA(sizeof folder, folder);
    sprintf(path, "%stqv_c_host_%lu.txt", folder, (unsigned long)GetCurrentProcessId());
    sprintf(zip, "%stqv_c_host_%lu.zip", folder, (unsigned long)GetCurrentProcessId());
    if (!WriteFileText(path, text) || !WriteFileText(zip, comment)) {
        printf("FAILED: cannot write the temp files\n");
        return 1;
    }

    /* The calls are reached through the import library, by their plain names. */
    Check(browseFile == BrowseFile && dispFile == DispFile && showComment == ShowComment &&
              viewWndProc == ViewWndProc,
          "pointers of the exported types hold the calls");

    viewer = BrowseFile(NULL);
    Check(viewer != NULL, "BrowseFile makes a window");
    if (viewer != NULL) {
        GetClassNameA(viewer, className, sizeof className);
        Check(strcmp(className, "TQVIEW") == 0, "a file viewer is of class TQVIEW");
        CheckTitle(viewer, "", "before DispFile");
        Check(DispFile(viewer, path) != 0, "DispFile reads the file");
        sprintf(expected, "Morvanet for Win32 - %s", strrchr(path, '\\') + 1);
        CheckTitle(viewer, expected, "after DispFile");
        Pump();
        UpdateWindow(viewer);
        /* Four arguments through the window procedure's export: a wrong convention would show here. */
        Check(ViewWndProc(viewer, WM_GETTEXTLENGTH, 0, 0) == (LRESULT)strlen(expected),
              "ViewWndProc hands other messages to the default processing");
        Check(viewWndProc(viewer, WM_COMMAND, 203, 0) == 1, "ViewWndProc answers a command with 1");
        /* DispFile refuses a handle that is not a file viewer of this library. */
        window = ShowComment(NULL, zip, (LONG)strlen(comment) - 4);
        Check(window != NULL, "ShowComment makes a window");
        if (window != NULL) {
            CheckTitle(window, "Zip File Comment", "comment window");
            Check(dispFile(window, path) == 0, "DispFile refuses a comment window");
            CheckTitle(window, "Zip File Comment", "comment window after a refused DispFile");
            DestroyWindow(window);
        }
        DestroyWindow(viewer);
        Check(!IsWindow(viewer), "the viewer is destroyed");
    }
    Pump();

    DeleteFileA(path);
    DeleteFileA(zip);
    if (failures == 0)
        printf("all checks passed\n");
    return failures == 0 ? 0 : 1;
}
