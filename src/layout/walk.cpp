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

// The widths that the held device context has given, each asked for once while it is held.
// An entry of 0 or more is the width itself; the negative ones say why there is none.
enum : int { NotAsked = -1, Refused = -2, Special = -3, Unusual = -4 };
struct CharWidths {
    HDC dc;
    int advance[256];  // what the walks' inner loop adds to the pen
    INT width[256];    // what the context gave, for an Unusual (negative) width
};
CharWidths held = {};

// What the pen gains by a character other than tab, CR and LF: its width in the context, or the
// average width when the context will not say.
int WidthOf(HDC dc, BYTE character)
{
    if (dc != held.dc || dc == nullptr || PlainWalks()) {
        INT width = 0;
        return GetCharWidthA(dc, character, character, &width) ? width : avgCharWidth;
    }
    int& advance = held.advance[character];
    if (advance == NotAsked) {
        INT width = 0;
        if (GetCharWidthA(dc, character, character, &width)) {
            held.width[character] = width;
            advance = width >= 0 ? width : Unusual;
        } else {
            advance = Refused;
        }
    }
    if (advance >= 0)
        return advance;
    return advance == Refused ? avgCharWidth : held.width[character];
}

// The first tab stop past the pen; the pen itself when there is none.
inline int NextTabStop(int pen)
{
    for (int stop : tabStops)
        if (stop > pen)
            return stop;
    return pen;
}

inline int PenAfter(HDC dc, int pen, BYTE character)
{
    if (character == Tab)
        return NextTabStop(pen);
    if (character == CarriageReturn || character == LineFeed)
        return pen;
    return pen + WidthOf(dc, character);
}

// A table that sends every byte to PenAfter, for a context that is not held.
struct AskEachTime {
    constexpr AskEachTime() : advance()
    {
        for (int& entry : advance)
            entry = Special;
    }
    int advance[256];
};
constexpr AskEachTime askEachTime;

// The held table when the walk measures in the held context; null when every width must be asked.
const int* AdvancesFor(HDC dc)
{
    return dc == held.dc && dc != nullptr && !PlainWalks() ? held.advance : nullptr;
}

}  // namespace

HDC CharWidthsHolder()
{
    return held.dc;
}

void HoldCharWidths(HDC dc)
{
    held.dc = dc;
    for (int& advance : held.advance)
        advance = NotAsked;
    held.advance[Tab] = Special;
    held.advance[CarriageReturn] = Special;
    held.advance[LineFeed] = Special;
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

// The first line feed in [from, to), or to when there is none: eight bytes at a time where no
// byte of them is one.
const BYTE* FindLineFeed(const BYTE* from, const BYTE* to)
{
    constexpr DWORD Ones = 0x01010101, Highs = 0x80808080, Feeds = 0x0A0A0A0A;
    while (from < to && (reinterpret_cast<UINT_PTR>(from) & 3) != 0) {
        if (*from == LineFeed)
            return from;
        ++from;
    }
    while (to - from >= 8) {
        DWORD a, b;
        memcpy(&a, from, 4);
        memcpy(&b, from + 4, 4);
        a ^= Feeds;
        b ^= Feeds;
        if ((((a - Ones) & ~a) | ((b - Ones) & ~b)) & Highs)
            break;
        from += 8;
    }
    for (; from < to; ++from)
        if (*from == LineFeed)
            return from;
    return to;
}

// Passes over the rest of a line that nothing measures or collects: to just past its line feed
// (1), or to the end of the file or a failed read (0).
int PassToLineFeed(ViewState* state)
{
    while (!AtEndOfFile(state)) {
        if (!BringCursorIntoBuffer(state))
            return 0;
        const DWORD end = RunEnd(state);
        CHECK_INDEX(end - 1, BufferSize);
        const BYTE* const buffer = state->buffer;
        const BYTE* feed = FindLineFeed(buffer + state->cursor, buffer + end);
        if (feed != buffer + end) {
            state->cursor = static_cast<DWORD>(feed - buffer) + 1;
            return 1;
        }
        state->cursor = end;
    }
    return 0;
}

}  // namespace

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
        // Unwrapped, a line's bytes past the ones a row holds only need passing over.
        if (count == LineChars && !state->wordWrap && !PlainWalks()) {
            PassToLineFeed(state);
            break;
        }
    }
    if (!paint)
        return;
    const RECT band = {0, row * lineHeight, state->clientWidth, row * lineHeight + lineHeight};
    FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const int origin = state->columnShift * avgCharWidth;
    TabbedTextOutA(dc, origin + 3, row * lineHeight, line, count < LineChars ? count : LineChars,
                   TabStopCount, tabStops, origin);
}

int SkipLine(ViewState* state, HDC dc)
{
    int count = 0;
    AdvancePen(dc, 0, PenReset);
    if (state->lineInBlock == state->blockLength)
        EnterNextBlock(state);
    if (PlainWalks())
        return SkipByteByByte(state, dc, count);
    if (!state->wordWrap)
        return PassToLineFeed(state);
    // Between the end-of-file tests and slides, which come only at a run's end, a whole run of the
    // buffer is measured at once, from the held widths where there are any. The count is only
    // needed at a break: it is the bytes walked less the CRs among them.
    const int* const heldAdvances = AdvancesFor(dc);
    const int* const advances = heldAdvances != nullptr ? heldAdvances : askEachTime.advance;
    const int width = state->clientWidth;
    while (!AtEndOfFile(state)) {
        if (!BringCursorIntoBuffer(state))
            return 0;
        const DWORD end = RunEnd(state);
        CHECK_INDEX(end - 1, BufferSize);
        const BYTE* const first = state->buffer + state->cursor;
        const BYTE* const last = state->buffer + end;
        const BYTE* p = first;
        int pen = penX;
        int returns = 0;
        for (; p < last; ++p) {
            const int advance = advances[*p];
            if (advance >= 0) {
                pen += advance;
            } else if (*p == Tab) {
                pen = NextTabStop(pen);
            } else if (*p == LineFeed) {
                penX = pen;
                state->cursor = static_cast<DWORD>(p - state->buffer) + 1;
                return 1;
            } else if (*p == CarriageReturn) {
                ++returns;
                continue;
            } else {
                pen = PenAfter(dc, pen, *p);
            }
            if (pen > width) {
                penX = pen;
                count += static_cast<int>(p - first) + 1 - returns;
                state->cursor = static_cast<DWORD>(p - state->buffer);
                BreakAtWord(state, &count);
                return 1;
            }
        }
        penX = pen;
        count += static_cast<int>(p - first) - returns;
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
