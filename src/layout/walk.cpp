#include <cstring>

#include "filewindow/filewindow.h"
#include "layout/layout.h"

int penX = 0;

namespace {

constexpr BYTE LineFeed = 0x0A;
constexpr BYTE CarriageReturn = 0x0D;
constexpr BYTE Tab = 0x09;
constexpr BYTE Blank = 0x20;

bool IsBreakCharacter(BYTE byte)
{
    return byte == Blank || byte == '-' || byte == Tab || byte == 0;
}

// Forward slides until the cursor is inside the buffer; false when a read failed.
bool BringCursorIntoBuffer(ViewState* state)
{
    while (state->cursor >= BufferSize)
        if (!SlideBuffer(state, SlideForward))
            return false;
    return true;
}

// Keeps every second block start so the table covers twice the lines per block.
void ThinBlockTable(ViewState* state)
{
    for (DWORD k = 1; k < BlockCapacity / 2; ++k) {
        CHECK_INDEX(2 * k, BlockCapacity);
        state->blockStarts[k] = state->blockStarts[2 * k];
    }
    state->lineInBlock += (state->block % 2) * state->blockLength;
    state->block /= 2;
    state->blockLength *= 2;
}

}  // namespace

namespace {

enum WidthKnown : BYTE { NotAsked = 0, Given = 1, Refused = 2 };

// The widths that the held device context has given, each asked for once while it is held.
struct CharWidths {
    HDC dc;
    INT width[256];
    BYTE known[256];
};
CharWidths held = {};

// What the pen gains by a character other than tab, CR and LF: its width in the context, or the
// average width when the context will not say.
inline int WidthOf(HDC dc, BYTE character)
{
    if (dc != held.dc || dc == nullptr || PlainWalks()) {
        INT width = 0;
        return GetCharWidthA(dc, character, character, &width) ? width : avgCharWidth;
    }
    if (held.known[character] == NotAsked) {
        INT width = 0;
        if (GetCharWidthA(dc, character, character, &width)) {
            held.width[character] = width;
            held.known[character] = Given;
        } else {
            held.known[character] = Refused;
        }
    }
    return held.known[character] == Given ? held.width[character] : avgCharWidth;
}

inline int PenAfter(HDC dc, int pen, BYTE character)
{
    if (character == Tab) {
        for (int stop : tabStops)
            if (stop > pen)
                return stop;
        return pen;
    }
    if (character == CarriageReturn || character == LineFeed)
        return pen;
    return pen + WidthOf(dc, character);
}

}  // namespace

HDC CharWidthsHolder()
{
    return held.dc;
}

void HoldCharWidths(HDC dc)
{
    held.dc = dc;
    ZeroMemory(held.known, sizeof held.known);
}

int AdvancePen(HDC dc, BYTE character, int mode)
{
    if (mode == PenReset) {
        penX = 0;
        return 0;
    }
    penX = PenAfter(dc, penX, character);
    return penX;
}

void BreakAtWord(ViewState* state, int* count)
{
    const DWORD passed = state->bufferStart + state->cursor;
    const int passedCount = *count;
    bool found = false;
    while (--*count > 0) {
        --state->cursor;
        if (state->cursor == 0 && state->bufferStart > 0 && !SlideBuffer(state, SlideBackward))
            break;
        CHECK_INDEX(state->cursor, BufferSize);
        if (IsBreakCharacter(state->buffer[state->cursor])) {
            found = true;
            break;
        }
    }
    if (found) {
        ++state->cursor;
        return;
    }
    *count = passedCount;
    state->cursor = passed - state->bufferStart;
    // A first character wider than the window still makes a line of its own.
    if (passedCount == 1)
        ++state->cursor;
}

void LayOutLine(ViewState* state, HDC dc, int row, int paint)
{
    char line[LineChars];
    int count = 0;
    AdvancePen(dc, 0, PenReset);
    while (!AtEndOfFile(state)) {
        if (!BringCursorIntoBuffer(state))
            break;
        CHECK_INDEX(state->cursor, BufferSize);
        const BYTE byte = state->buffer[state->cursor];
        if (byte != LineFeed && byte != CarriageReturn && count < LineChars) {
            CHECK_INDEX(count, LineChars);
            line[count++] = static_cast<char>(byte == 0 ? Blank : byte);
        }
        if (state->wordWrap && byte != LineFeed && byte != CarriageReturn && count > 0) {
            CHECK_INDEX(count - 1, LineChars);
            if (AdvancePen(dc, static_cast<BYTE>(line[count - 1]), PenAdvance) > state->clientWidth) {
                BreakAtWord(state, &count);
                break;
            }
        }
        ++state->cursor;
        if (byte == LineFeed)
            break;
    }
    if (!paint)
        return;
    const RECT band = {0, row * lineHeight, state->clientWidth, row * lineHeight + lineHeight};
    FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const int origin = state->columnShift * avgCharWidth;
    TabbedTextOutA(dc, origin + 3, row * lineHeight, line, count < LineChars ? count : LineChars,
                   TabStopCount, tabStops, origin);
}

namespace {

// The walk as first written, one byte and one width at a time: what the quick walk must match.
int SkipByteByByte(ViewState* state, HDC dc, int count)
{
    while (!AtEndOfFile(state)) {
        if (!BringCursorIntoBuffer(state))
            return 0;
        CHECK_INDEX(state->cursor, BufferSize);
        const BYTE byte = state->buffer[state->cursor];
        if (byte != LineFeed && byte != CarriageReturn) {
            ++count;
            if (state->wordWrap && AdvancePen(dc, byte, PenAdvance) > state->clientWidth) {
                BreakAtWord(state, &count);
                return 1;
            }
        }
        ++state->cursor;
        if (byte == LineFeed)
            return 1;
    }
    return 0;
}

// With the cursor inside the buffer, the buffer index up to which bytes can be taken with no
// end-of-file test or slide between them: the end of the buffer or of the file. The byte at the
// cursor is taken in any case, as the byte-by-byte walk takes it after a slide that found the file shrunk.
DWORD RunEnd(const ViewState* state)
{
    const DWORD at = state->bufferStart + state->cursor;
    if (state->fileSize <= at)
        return state->cursor + 1;
    const DWORD left = state->fileSize - state->bufferStart;
    return left < BufferSize ? left : BufferSize;
}

}  // namespace

int SkipLine(ViewState* state, HDC dc)
{
    int count = 0;
    AdvancePen(dc, 0, PenReset);
    if (state->lineInBlock == state->blockLength)
        EnterNextBlock(state);
    if (PlainWalks())
        return SkipByteByByte(state, dc, count);
    // Between the end-of-file tests and slides, which come only at a run's end, a whole run of the
    // buffer is scanned at once.
    while (!AtEndOfFile(state)) {
        if (!BringCursorIntoBuffer(state))
            return 0;
        const DWORD end = RunEnd(state);
        CHECK_INDEX(end - 1, BufferSize);
        const BYTE* const buffer = state->buffer;
        if (!state->wordWrap) {
            const void* feed = memchr(buffer + state->cursor, LineFeed, end - state->cursor);
            if (feed != nullptr) {
                state->cursor = static_cast<DWORD>(static_cast<const BYTE*>(feed) - buffer) + 1;
                return 1;
            }
            state->cursor = end;
            continue;
        }
        int pen = penX;
        const int width = state->clientWidth;
        for (DWORD i = state->cursor; i < end; ++i) {
            const BYTE byte = buffer[i];
            if (byte == LineFeed) {
                penX = pen;
                state->cursor = i + 1;
                return 1;
            }
            if (byte == CarriageReturn)
                continue;
            ++count;
            pen = PenAfter(dc, pen, byte);
            if (pen > width) {
                penX = pen;
                state->cursor = i;
                BreakAtWord(state, &count);
                return 1;
            }
        }
        penX = pen;
        state->cursor = end;
    }
    return 0;
}

void EnterNextBlock(ViewState* state)
{
    if (state->block + 1 >= BlockCapacity)
        ThinBlockTable(state);
    ++state->block;
    CHECK_INDEX(state->block, BlockCapacity);
    state->blockStarts[state->block] = state->bufferStart + state->cursor;
    state->lineInBlock = 0;
}
