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

int AdvancePen(HDC dc, BYTE character, int mode)
{
    if (mode == PenReset) {
        penX = 0;
        return 0;
    }
    if (character == Tab) {
        for (int stop : tabStops) {
            if (stop > penX) {
                penX = stop;
                break;
            }
        }
    } else if (character != CarriageReturn && character != LineFeed) {
        INT width = 0;
        if (GetCharWidthA(dc, character, character, &width))
            penX += width;
        else
            penX += avgCharWidth;
    }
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

int SkipLine(ViewState* state, HDC dc)
{
    int count = 0;
    AdvancePen(dc, 0, PenReset);
    if (state->lineInBlock == state->blockLength)
        EnterNextBlock(state);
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

void EnterNextBlock(ViewState* state)
{
    if (state->block + 1 >= BlockCapacity)
        ThinBlockTable(state);
    ++state->block;
    CHECK_INDEX(state->block, BlockCapacity);
    state->blockStarts[state->block] = state->bufferStart + state->cursor;
    state->lineInBlock = 0;
}
