#include "filewindow/filewindow.h"
#include "text/text.h"

namespace {

// Bytes of the file from the cursor that the buffer holds; at least 1, as a walk takes the byte
// at the cursor even after a slide that found the file shrunk.
DWORD BytesHeld(const ViewState* state)
{
    const ULONGLONG at = state->bufferStart + state->cursor;
    ULONGLONG left = state->fileSize > at ? state->fileSize - at : 1;
    const DWORD room = BufferSize - state->cursor;
    return left < room ? static_cast<DWORD>(left) : room;
}

}  // namespace

bool PeekChar(ViewState* state, TextChar* c)
{
    if (AtEndOfFile(state))
        return false;
    // A character the buffer's end would cut is read whole after a slide.
    const DWORD need = LongestCharOf(state->encoding);
    while (state->cursor >= BufferSize ||
           (state->cursor + need > BufferSize && state->bufferStart + BufferSize < state->fileSize))
        if (!SlideBuffer(state, SlideForward))
            return false;
    CHECK_INDEX(state->cursor, BufferSize);
    if (state->bufferStart + state->cursor == 0 && state->markLength > 0) {
        *c = {ByteOrderMark, state->markLength};
        return true;
    }
    *c = DecodeChar(state->encoding, state->buffer + state->cursor, BytesHeld(state));
    return true;
}

bool StepBackChar(ViewState* state, TextChar* c)
{
    if (state->cursor == 0 && state->bufferStart == 0)
        return false;
    const DWORD need = LongestCharOf(state->encoding);
    if (state->cursor <= need && state->bufferStart > 0 && !SlideBuffer(state, SlideBackward))
        return false;
    const BYTE* const at = state->buffer + state->cursor;
    DWORD length = 1;
    // The longest character that ends at the cursor: in UTF-8 and UTF-16 a character is found
    // from its end as surely as from its start, since none holds the first byte of another.
    switch (state->encoding) {
    case TextEncoding::Utf8: {
        // Back over the continuation bytes to what may be their lead.
        DWORD k = 1;
        while (k < LongestChar && k < state->cursor && (at[-static_cast<int>(k)] & 0xC0) == 0x80)
            ++k;
        if (k > 1 && DecodeUtf8(at - k, k).length == k)
            length = k;
        break;
    }
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        length = state->cursor >= 2 ? 2 : state->cursor;
        if (state->cursor >= 4 && DecodeUtf16(at - 4, 4, state->encoding == TextEncoding::Utf16Be).length == 4)
            length = 4;
        break;
    default: break;
    }
    if (length == 0)
        length = 1;
    state->cursor -= length;
    CHECK_INDEX(state->cursor, BufferSize);
    if (state->bufferStart + state->cursor == 0 && state->markLength == length) {
        *c = {ByteOrderMark, length};
        return true;
    }
    *c = DecodeChar(state->encoding, state->buffer + state->cursor, length);
    return true;
}
