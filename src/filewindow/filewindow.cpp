#include "filewindow/filewindow.h"

#include "layout/font.h"

namespace {

constexpr char ErrorCaption[] = "Error";

void ShowError(HWND owner, const char* text)
{
    MessageBoxA(owner, text, ErrorCaption, MB_OK | MB_ICONERROR);
}

// The file's size, capped where a seek would pass 2^31 - 1.
DWORD ViewableSize(HFILE file)
{
    DWORD high = 0;
    DWORD low = GetFileSize(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file)), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return 0;
    if (high != 0 || low > MaxViewedSize)
        return MaxViewedSize;
    return low;
}

}  // namespace

void ShowOpenError(HWND owner, const char* path)
{
    // Built to the path's own length, so no path is ever cut or overruns the text.
    constexpr char Before[] = "Unable to open ";
    constexpr char After[] = ".";
    SIZE_T length = sizeof Before + lstrlenA(path) + sizeof After;
    char* message = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, length));
    if (message == nullptr) {
        ShowError(owner, "Unable to open the file.");
        return;
    }
    lstrcpyA(message, Before);
    lstrcatA(message, path);
    lstrcatA(message, After);
    ShowError(owner, message);
    HeapFree(GetProcessHeap(), 0, message);
}

int AllocTextBuffer(ViewState* state)
{
    state->bufferHandle = GlobalAlloc(GMEM_FIXED, BufferSize);
    if (state->bufferHandle == nullptr) {
        ShowError(state->window, "Not enough memory to run file viewer.");
        return 0;
    }
    state->buffer = static_cast<BYTE*>(GlobalLock(state->bufferHandle));
    state->lowerHalf = state->buffer;
    state->upperHalf = state->buffer + HalfSize;
    return 1;
}

namespace {

// Within a message being handled the file stays open from its first read on; otherwise each
// read opens it anew. Every open is given back with DoneWithFile.
HFILE OpenViewedFile(ViewState* state)
{
    // Once an open has failed, the rest of the action reads nothing and says nothing more.
    if (state->readFailed)
        return 0;
    if (state->heldFile != 0)
        return state->heldFile;
    HFILE file = _lopen(state->path, OF_READ);
    if (file != HFILE_ERROR) {
        // An open and a close per slide would cost more than the read: the message being handled
        // keeps the file for its later reads, and closes it when it is done (CloseHeldFile).
        if (state->actionDepth > 0 && !PlainWalks()) {
            state->heldFile = file;
            state->heldDepth = state->actionDepth;
            state->heldPosition = UnknownPosition;
        }
        return file;
    }
    state->readFailed = 1;
    if (!state->quietReads)
        ShowOpenError(state->window, state->path);
    return 0;
}

void DoneWithFile(ViewState* state, HFILE file)
{
    if (file != state->heldFile)
        _lclose(file);
}

}  // namespace

void CloseHeldFile(ViewState* state)
{
    if (state->heldFile != 0) {
        _lclose(state->heldFile);
        state->heldFile = 0;
    }
}

void ReadChunk(HFILE file, ViewState* state, BYTE* destination, WORD count)
{
    CHECK_INDEX(destination - state->buffer + count - 1, BufferSize);
    state->fileSize = ViewableSize(file);
    // A walk forward reads on where the last read of the held file ended: no seek is needed there.
    const bool held = file == state->heldFile;
    if (!held || state->heldPosition != state->bufferStart)
        _llseek(file, static_cast<LONG>(state->bufferStart), FILE_BEGIN);
    const UINT read = _lread(file, destination, count);
    if (held)
        state->heldPosition = read == static_cast<UINT>(HFILE_ERROR) ? UnknownPosition : state->bufferStart + read;
    state->loaded = 1;
}

bool BringCursorIntoBuffer(ViewState* state)
{
    while (state->cursor >= BufferSize)
        if (!SlideBuffer(state, SlideForward))
            return false;
    return true;
}

int SlideBuffer(ViewState* state, int direction)
{
    HFILE file = OpenViewedFile(state);
    if (file == 0)
        return 0;
    if (direction == SlideForward) {
        CopyMemory(state->lowerHalf, state->upperHalf, HalfSize);
        state->bufferStart += BufferSize;
        ReadChunk(file, state, state->upperHalf, HalfSize);
        state->bufferStart -= HalfSize;
        state->cursor -= HalfSize;
    } else {
        CopyMemory(state->upperHalf, state->lowerHalf, HalfSize);
        state->bufferStart -= HalfSize;
        ReadChunk(file, state, state->lowerHalf, HalfSize);
        state->cursor += HalfSize;
    }
    DoneWithFile(state, file);
    return 1;
}

namespace {

// The comment is the file's last bytes, as many as the host says, clamped to the file; the buffer
// holds its beginning when it is longer than the buffer.
void ReadComment(HFILE file, ViewState* state)
{
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file));
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size))
        size.QuadPart = 0;
    // fileSize holds the host's length at the first load, and after it no more than the buffer
    // keeps; a reload takes the whole length from commentLength, so it shows the same bytes.
    LONGLONG length = state->commentLength > state->fileSize ? state->commentLength : state->fileSize;
    if (length > size.QuadPart)
        length = size.QuadPart;
    state->commentLength = static_cast<DWORD>(length);
    LARGE_INTEGER offset;
    offset.QuadPart = size.QuadPart - length;
    if (length > static_cast<LONGLONG>(BufferSize))
        length = BufferSize;
    state->fileSize = static_cast<DWORD>(length);
    SetFilePointerEx(handle, offset, nullptr, FILE_BEGIN);
    _lread(file, state->buffer, static_cast<UINT>(length));
    state->loaded = 1;
}

}  // namespace

int LoadFromTop(ViewState* state)
{
    // A load is a new start: an earlier failure, even one of the action it is nested in, is not its own.
    state->readFailed = 0;
    ++state->loads;
    state->thumb = 0;
    state->columnShift = 0;
    state->block = 0;
    state->blockStarts[0] = 0;
    state->cursor = 0;
    state->lineInBlock = 0;
    state->bufferStart = 0;
    state->blockLength = LinesPerBlock;
    // A load reads the file afresh by its path, which may have just been given.
    CloseHeldFile(state);
    HFILE file = OpenViewedFile(state);
    if (file == 0) {
        // The buffer no longer matches the position: show nothing rather than old bytes as the file's
        // top, and at once, not piece by piece as parts of the window are repainted.
        if (state->loaded) {
            state->loaded = 0;
            InvalidateRect(state->window, nullptr, TRUE);
            UpdateWindow(state->window);
        }
        return 0;
    }
    if (state->commentMode)
        ReadComment(file, state);
    else
        ReadChunk(file, state, state->buffer, BufferSize);
    DoneWithFile(state, file);
    UpdateTextMetrics(state->window);
    return InvalidateRect(state->window, nullptr, TRUE);
}

bool ReturnToBlockStart(ViewState* state)
{
    CHECK_INDEX(state->block, BlockCapacity);
    DWORD start = state->blockStarts[state->block];
    while (start < state->bufferStart) {
        if (!SlideBuffer(state, SlideBackward)) {
            state->cursor = 0;
            return false;
        }
    }
    state->cursor = start - state->bufferStart;
    return true;
}
