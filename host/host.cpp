// A stand-in for the archive utility: loads the viewer library by name and opens its windows.
//   tqvhost FILE...                 a file viewer per file
//   tqvhost --comment ZIPFILE       the zip file's comment
//   tqvhost --shot OUT.bmp ...      saves the first viewer as shown after its first paint, then quits
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "tqv32.h"

namespace {

// A call of the library by name, typed as the header declares it (through the generic function type,
// which makes the cast well-defined).
template <typename Function>
Function Call(HMODULE library, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

constexpr DWORD EndRecordSignature = 0x06054b50;
constexpr DWORD EndRecordSize = 22;
constexpr DWORD LongestComment = 65535;

// The comment length from the end-of-central-directory record; -1 when there is none.
long ZipCommentLength(const char* path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    DWORD tail = static_cast<DWORD>(size.QuadPart < EndRecordSize + LongestComment ? size.QuadPart
                                                                                    : EndRecordSize + LongestComment);
    std::vector<unsigned char> bytes(tail);
    LARGE_INTEGER start;
    start.QuadPart = size.QuadPart - tail;
    DWORD got = 0;
    SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
    ReadFile(file, bytes.data(), tail, &got, nullptr);
    CloseHandle(file);
    // The record nearest the end whose comment reaches exactly to the end of the file.
    for (DWORD at = got >= EndRecordSize ? got - EndRecordSize + 1 : 0; at-- > 0;) {
        DWORD signature = 0;
        std::memcpy(&signature, &bytes[at], sizeof signature);
        if (signature != EndRecordSignature)
            continue;
        DWORD length = bytes[at + 20] | (bytes[at + 21] << 8);
        if (at + EndRecordSize + length == got)
            return static_cast<long>(length);
    }
    return -1;
}

// Writes what the screen shows of the window as a 24-bit BMP.
bool SaveWindowShot(HWND window, const char* path)
{
    RECT outer;
    GetWindowRect(window, &outer);
    int width = outer.right - outer.left;
    int height = outer.bottom - outer.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, outer.left, outer.top, SRCCOPY);
    GdiFlush();
    DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    DWORD imageSize = stride * static_cast<DWORD>(height);
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof header + sizeof info.bmiHeader;
    header.bfSize = header.bfOffBits + imageSize;
    bool saved = false;
    if (FILE* out = std::fopen(path, "wb")) {
        saved = std::fwrite(&header, sizeof header, 1, out) == 1 &&
                std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
                std::fwrite(bits, imageSize, 1, out) == 1;
        saved = std::fclose(out) == 0 && saved;
    }
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return saved;
}

bool AnyAlive(const std::vector<HWND>& windows)
{
    for (HWND window : windows)
        if (IsWindow(window))
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    HMODULE library = LoadLibraryA(TQV_LIBRARY_FILE);
    if (library == nullptr) {
        std::fprintf(stderr, "tqvhost: cannot load %s (error %lu)\n", TQV_LIBRARY_FILE, GetLastError());
        return 2;
    }
    auto browseFile = Call<TQV_BrowseFile>(library, "BrowseFile");
    auto dispFile = Call<TQV_DispFile>(library, "DispFile");
    auto showComment = Call<TQV_ShowComment>(library, "ShowComment");
    if (browseFile == nullptr || dispFile == nullptr || showComment == nullptr) {
        std::fprintf(stderr, "tqvhost: %s lacks its exports\n", TQV_LIBRARY_FILE);
        return 2;
    }

    const char* shot = nullptr;
    bool comment = false;
    std::vector<HWND> viewers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--shot") == 0 && i + 1 < argc) {
            shot = argv[++i];
        } else if (std::strcmp(argv[i], "--comment") == 0) {
            comment = true;
        } else if (comment) {
            long length = ZipCommentLength(argv[i]);
            if (length < 0)
                std::fprintf(stderr, "tqvhost: %s has no zip comment record\n", argv[i]);
            else if (HWND window = showComment(nullptr, argv[i], length))
                viewers.push_back(window);
            comment = false;
        } else if (HWND window = browseFile(nullptr)) {
            dispFile(window, argv[i]);
            viewers.push_back(window);
        }
    }
    if (viewers.empty()) {
        std::fprintf(stderr, "usage: tqvhost [--shot OUT.bmp] FILE... | --comment ZIPFILE\n");
        return 1;
    }

    if (shot != nullptr) {
        HWND first = viewers.front();
        SetForegroundWindow(first);
        UpdateWindow(first);
        // Let the window manager and the X server settle before the screen is read.
        for (int round = 0; round < 20; ++round) {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&message);
            Sleep(50);
        }
        bool saved = SaveWindowShot(first, shot);
        for (HWND window : viewers)
            if (IsWindow(window))
                DestroyWindow(window);
        return saved ? 0 : 3;
    }

    // A thread timer wakes the loop now and then, so the last window's end is noticed.
    SetTimer(nullptr, 0, 200, nullptr);
    MSG message;
    while (AnyAlive(viewers) && GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
