#include <cstring>

#include "filewindow/filewindow.h"
#include "layout/layout.h"

int penX = 0;

namespace {

constexpr BYTE Tab = 0x09;
constexpr BYTE Blank = 0x20;

bool IsBreakCharacter(BYTE byte)
{
    return byte == Blank || byte == '-' || byte == Tab || byte == 0;
}

// The widths of the held context, asked for once per holding, with what each byte does.
struct HeldWidths {
    HDC dc = nullptr;     // the context a ViewFontDC holds; null when none does
    bool known = false;   // steps[] has been asked for this holding
    CharStep steps[256];
};
HeldWidths held;

// The context's width for one character, or the average width when the context will not say.
int AskWidth(HDC dc, BYTE character)
{
    INT width = 0;
    return GetCharWidthA(dc, character, character, &width) ? width : avgCharWidth;
}

// Every byte's step in the context: one question for all the widths, or one per character when
// the context will not answer for the range.
void AskSteps(HDC dc, CharStep* steps)
{
    INT widths[256];
    const bool all = GetCharWidthA(dc, 0, 255, widths) != FALSE;
    for (int c = 0; c < 256; ++c) {
        steps[c].width = all ? widths[c] : AskWidth(dc, static_cast<BYTE>(c));
        steps[c].kind = StepKind::Measured;
    }
    steps[Tab].kind = StepKind::TabStop;
    steps[LineFeed].kind = StepKind::LineEnd;
    steps[CarriageReturn].kind = StepKind::Dropped;
}

int WidthOf(HDC dc, BYTE character)
{
    const CharStep* steps = HeldCharSteps(dc);
    return steps != nullptr ? steps[character].width : AskWidth(dc, character);
}

// The first tab stop past the pen; the pen itself when there is none.
inline int NextTabStop(int pen)
{
    for (int stop : tabStops)
        if (stop > pen)
            return stop;
    return pen;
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

// With the cursor inside the buffer, the buffer index up to which bytes can be taken with no
// end-of-file test or slide between them: the end of the buffer or of the file. The byte at the
// cursor is taken in any case, as the byte-by-byte walk takes it after a slide that found the file shrunk.
DWORD RunEnd(const ViewState* state)
{
    const ULONGLONG at = state->bufferStart + state->cursor;
    if (state->fileSize <= at)
        return state->cursor + 1;
    const ULONGLONG left = state->fileSize - state->bufferStart;
    return left < BufferSize ? static_cast<DWORD>(left) : BufferSize;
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
        const BYTE* const from = state->buffer + state->cursor;
        const void* feed = memchr(from, LineFeed, end - state->cursor);
        if (feed != nullptr) {
            state->cursor = static_cast<DWORD>(static_cast<const BYTE*>(feed) - state->buffer) + 1;
            return 1;
        }
        state->cursor = end;
    }
    return 0;
}

// A wrapped line, measured a run of the buffer at a time: the end-of-file test and the slides come
// only at a run's end. The count is only needed at a break: the bytes walked less the CRs among them.
int SkipWrappedLine(ViewState* state, HDC dc)
{
    // A context held by none is asked anew for every line.
    CharStep asked[256];
    const CharStep* steps = HeldCharSteps(dc);
    if (steps == nullptr) {
        AskSteps(dc, asked);
        steps = asked;
    }
    const int width = state->clientWidth;
    int count = 0;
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
            const CharStep step = steps[*p];
            if (step.kind == StepKind::Measured) {
                pen += step.width;
            } else if (step.kind == StepKind::TabStop) {
                pen = NextTabStop(pen);
            } else if (step.kind == StepKind::LineEnd) {
                penX = pen;
                state->cursor = static_cast<DWORD>(p - state->buffer) + 1;
                return 1;
            } else {
                ++returns;
                continue;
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

}  // namespace

HDC CharWidthsHolder()
{
    return held.dc;
}

void HoldCharWidths(HDC dc)
{
    held.dc = dc;
    held.known = false;
}

const CharStep* HeldCharSteps(HDC dc)
{
    if (dc == nullptr || dc != held.dc || PlainWalks())
        return nullptr;
    if (!held.known) {
        AskSteps(dc, held.steps);
        held.known = true;
    }
    return held.steps;
}

int AdvancePen(HDC dc, BYTE character, int mode)
{
    if (mode == PenReset) {
        penX = 0;
        return 0;
    }
    if (character == Tab)
        penX = NextTabStop(penX);
    else if (character != CarriageReturn && character != LineFeed)
        penX += WidthOf(dc, character);
    return penX;
}

void BreakAtWord(ViewState* state, int* count)
{
    const ULONGLONG passed = state->bufferStart + state->cursor;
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
    state->cursor = static_cast<DWORD>(passed - state->bufferStart);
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
    AdvancePen(dc, 0, PenReset);
    if (state->lineInBlock == state->blockLength)
        EnterNextBlock(state);
#ifdef TQV_CHECKED
    if (PlainWalks())
        return SkipByteByByte(state, dc);
#endif
    if (!state->wordWrap)
        return PassToLineFeed(state);
    return SkipWrappedLine(state, dc);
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
