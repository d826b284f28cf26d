#include "filewindow/filewindow.h"

#include <algorithm>

#include "layout/font.h"
#include "text/text.h"
#include "window/progress.h"

namespace {

constexpr char ErrorCaption[] = "Error";

void ShowError(HWND owner, const char* text)
{
    MessageBoxA(owner, text, ErrorCaption, MB_OK | MB_ICONERROR);
}

// The file's size; 0 when the system will not say.
ULONGLONG SizeOf(HANDLE file)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0)
        return 0;
    return static_cast<ULONGLONG>(size.QuadPart);
}

bool SeekTo(HANDLE file, ULONGLONG offset)
{
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE;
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

HANDLE OpenViewedFile(ViewState* state)
{
    // Once an open has failed, the rest of the action reads nothing and says nothing more.
    if (state->readFailed)
        return nullptr;
    if (state->heldFile != nullptr)
        return state->heldFile;
    // Shared for every use, so the file can be replaced or removed while it is shown.
    HANDLE file = CreateFileA(state->path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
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
    return nullptr;
}

void DoneWithFile(ViewState* state, HANDLE file)
{
    if (file != state->heldFile)
        CloseHandle(file);
}

void CloseHeldFile(ViewState* state)
{
    if (state->heldFile != nullptr) {
        CloseHandle(state->heldFile);
        state->heldFile = nullptr;
    }
    // What was read ahead belongs to that handle; a load may open another file by the next one.
    if (state->operation != nullptr)
        state->operation->readAhead()->length = 0;
}

namespace {

// A long walk reads the held file 64 KB at a time and slides through that: a tenth of the reads.
// The size is taken at each of those reads.
bool ReadAheadOf(HANDLE file, ViewState* state, BYTE* destination, WORD count)
{
    if (state->operation == nullptr || file != state->heldFile)
        return false;
    ReadAhead* ahead = state->operation->readAhead();
    if (ahead->bytes == nullptr)
        return false;
    const ULONGLONG at = state->bufferStart;
    if (at < ahead->start || at + count > ahead->start + ahead->length) {
        state->fileSize = SizeOf(file);
        DWORD read = 0;
        ahead->start = at;
        ahead->length = 0;
        if (SeekTo(file, at) && ReadFile(file, ahead->bytes, ReadAhead::Size, &read, nullptr))
            ahead->length = read;
        // The file's pointer is now past what the buffer holds.
        state->heldPosition = UnknownPosition;
    }
    const ULONGLONG held = ahead->start + ahead->length;
    const DWORD copied = held > at ? static_cast<DWORD>(std::min<ULONGLONG>(count, held - at)) : 0;
    CopyMemory(destination, ahead->bytes + (at - ahead->start), copied);
    state->loaded = 1;
    return true;
}

}  // namespace

void ReadChunk(HANDLE file, ViewState* state, BYTE* destination, WORD count)
{
    CHECK_INDEX(destination - state->buffer + count - 1, BufferSize);
    if (ReadAheadOf(file, state, destination, count))
        return;
    state->fileSize = SizeOf(file);
    // A walk forward reads on where the last read of the held file ended: no seek is needed there.
    const bool held = file == state->heldFile;
    bool placed = true;
    if (!held || state->heldPosition != state->bufferStart)
        placed = SeekTo(file, state->bufferStart);
    DWORD read = 0;
    const bool ok = placed && ReadFile(file, destination, count, &read, nullptr);
    if (held)
        state->heldPosition = ok ? state->bufferStart + read : UnknownPosition;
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
    HANDLE file = OpenViewedFile(state);
    if (file == nullptr)
        return 0;
    if (direction == SlideForward) {
        CopyMemory(state->lowerHalf, state->upperHalf, HalfSize);
        state->bufferStart += BufferSize;
        ReadChunk(file, state, state->upperHalf, HalfSize);
        state->bufferStart -= HalfSize;
        state->cursor -= HalfSize;
        // Forward slides are how a long walk advances; its progress is told at each.
        if (state->operation != nullptr)
            state->operation->Step(state->bufferStart);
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
void ReadComment(HANDLE file, ViewState* state)
{
    const ULONGLONG size = SizeOf(file);
    // fileSize holds the host's length at the first load, and after it no more than the buffer
    // keeps; a reload takes the whole length from commentLength, so it shows the same bytes.
    ULONGLONG length = state->commentLength > state->fileSize ? state->commentLength : state->fileSize;
    if (length > size)
        length = size;
    state->commentLength = static_cast<DWORD>(length);
    const ULONGLONG offset = size - length;
    if (length > BufferSize)
        length = BufferSize;
    state->fileSize = length;
    DWORD read = 0;
    if (SeekTo(file, offset))
        ReadFile(file, state->buffer, static_cast<DWORD>(length), &read, nullptr);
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
    HANDLE file = OpenViewedFile(state);
    if (file == nullptr) {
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
    ChooseEncoding(state);
    UpdateTextMetrics(state->window);
    return InvalidateRect(state->window, nullptr, TRUE);
}

bool ReadFileBytes(ViewState* state, ULONGLONG offset, BYTE* destination, DWORD count, DWORD* read, bool sizeKnown)
{
    *read = 0;
    HANDLE file = OpenViewedFile(state);
    if (file == nullptr)
        return false;
    if (!sizeKnown)
        state->fileSize = SizeOf(file);
    if (count > 0 && offset < state->fileSize) {
        // A read that fails reads nothing: to the caller the file ends there.
        if (!SeekTo(file, offset) || !ReadFile(file, destination, count, read, nullptr))
            *read = 0;
        // The held file's pointer no longer stands where the buffer's reads left it.
        if (file == state->heldFile)
            state->heldPosition = UnknownPosition;
        // Short: the file may have shrunk since its size was asked.
        if (sizeKnown && *read < count)
            state->fileSize = SizeOf(file);
    }
    DoneWithFile(state, file);
    return true;
}

namespace {

// Reads the whole buffer at once where the slides towards it would leave it, when that takes more
// than one of them: a view cancelled far into the file comes back in one read, not thousands.
bool PlaceBufferAt(ViewState* state, ULONGLONG bufferStart)
{
    HANDLE file = OpenViewedFile(state);
    if (file == nullptr)
        return false;
    state->bufferStart = bufferStart;
    ReadChunk(file, state, state->buffer, BufferSize);
    DoneWithFile(state, file);
    return true;
}

}  // namespace

bool ReturnToBlockStart(ViewState* state)
{
    CHECK_INDEX(state->block, BlockCapacity);
    const ULONGLONG start = state->blockStarts[state->block];
    const ULONGLONG aligned = start - start % HalfSize;
    bool placed = true;
    if (start + HalfSize < state->bufferStart)
        placed = PlaceBufferAt(state, aligned);
    else if (start >= state->bufferStart + BufferSize)
        placed = PlaceBufferAt(state, aligned - HalfSize);
    while (placed && start < state->bufferStart)
        placed = SlideBuffer(state, SlideBackward) != 0;
    if (!placed) {
        state->cursor = 0;
        return false;
    }
    state->cursor = static_cast<DWORD>(start - state->bufferStart);
    return true;
}
