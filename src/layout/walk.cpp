#include <cstring>

#include "filewindow/filewindow.h"
#include "layout/layout.h"
#include "selection/selection.h"
#include "text/text.h"

int penX = 0;

namespace {

constexpr BYTE Tab = 0x09;
constexpr BYTE Blank = 0x20;

bool IsBreakCharacter(UINT code)
{
    return code == Blank || code == '-' || code == Tab || code == 0;
}

// Not shown, counted or measured.
bool IsDropped(UINT code)
{
    return code == CarriageReturn || code == ByteOrderMark;
}

// The first 256 characters' steps in the held context, asked for once per holding.
struct StepTable {
    bool known = false;   // steps[] has been asked for this holding
    CharStep steps[256];
};
struct HeldWidths {
    HDC dc = nullptr;     // the context a ViewFontDC holds; null when none does
    StepTable narrow;     // as GetCharWidthA gives them: ANSI
    StepTable wide;       // as GetCharWidth32W gives them: the decoding modes
};
HeldWidths held;
using AskStepsFunction = void (*)(HDC dc, CharStep* steps);

// The context's width for one character, or the average width when the context will not say.
int AskWidth(HDC dc, BYTE character)
{
    INT width = 0;
    return GetCharWidthA(dc, character, character, &width) ? width : avgCharWidth;
}

// The first 256 characters' steps: the widths one question gave for them all, or, when the
// context would not answer for the range (answered false), one question per character.
template <typename AskOne>
void FillSteps(CharStep* steps, bool answered, const INT* widths, AskOne askOne)
{
    for (UINT c = 0; c < 256; ++c) {
        steps[c].width = answered ? widths[c] : askOne(c);
        steps[c].kind = StepKind::Measured;
    }
    steps[Tab].kind = StepKind::TabStop;
    steps[LineFeed].kind = StepKind::LineEnd;
    steps[CarriageReturn].kind = StepKind::Dropped;
}

// Every byte's step in the context.
void AskSteps(HDC dc, CharStep* steps)
{
    INT widths[256];
    const bool all = GetCharWidthA(dc, 0, 255, widths) != FALSE;
    FillSteps(steps, all, widths, [dc](UINT c) { return AskWidth(dc, static_cast<BYTE>(c)); });
}

int WidthOf(HDC dc, BYTE character)
{
    const CharStep* steps = HeldCharSteps(dc);
    return steps != nullptr ? steps[character].width : AskWidth(dc, character);
}

int AskWideWidth(HDC dc, UINT code)
{
    INT width = 0;
    return GetCharWidth32W(dc, code, code, &width) ? width : avgCharWidth;
}

// The first 256 characters' steps in the decoding modes.
void AskWideSteps(HDC dc, CharStep* steps)
{
    INT widths[256];
    const bool all = GetCharWidth32W(dc, 0, 255, widths) != FALSE;
    FillSteps(steps, all, widths, [dc](UINT c) { return AskWideWidth(dc, c); });
}

// The table's steps when the walk measures in the held context, asked at their first use there;
// null for any other context.
const CharStep* HeldSteps(HDC dc, StepTable& table, AskStepsFunction ask)
{
    if (dc == nullptr || dc != held.dc || PlainWalks())
        return nullptr;
    if (!table.known) {
        ask(dc, table.steps);
        table.known = true;
    }
    return table.steps;
}

// The held steps, or, for a context held by none, the steps asked anew into scratch.
const CharStep* StepsFor(HDC dc, StepTable& table, AskStepsFunction ask, CharStep* scratch)
{
    const CharStep* steps = HeldSteps(dc, table, ask);
    if (steps != nullptr)
        return steps;
    ask(dc, scratch);
    return scratch;
}

int WideWidthOf(HDC dc, UINT code)
{
    if (code >= 256)
        return GlyphOf(dc, code).width;
    const CharStep* steps = HeldWideSteps(dc);
    return steps != nullptr ? steps[code].width : AskWideWidth(dc, code);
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
    const bool utf16 = state->encoding == TextEncoding::Utf16Le || state->encoding == TextEncoding::Utf16Be;
    const bool bigEndian = state->encoding == TextEncoding::Utf16Be;
    while (!AtEndOfFile(state)) {
        if (!BringCursorIntoBuffer(state))
            return 0;
        const DWORD end = RunEnd(state);
        CHECK_INDEX(end - 1, BufferSize);
        const BYTE* from = state->buffer + state->cursor;
        if (!utf16) {
            const void* feed = memchr(from, LineFeed, end - state->cursor);
            if (feed != nullptr) {
                state->cursor = static_cast<DWORD>(static_cast<const BYTE*>(feed) - state->buffer) + 1;
                return 1;
            }
        } else {
            // A line feed is the unit 0x000A on a character boundary, which in UTF-16 is every
            // even index: its 0x0A byte at an even index (LE) or an odd one (BE), 0 beside it.
            const BYTE* const last = state->buffer + end;
            while (const void* found = memchr(from, LineFeed, last - from)) {
                const BYTE* const feed = static_cast<const BYTE*>(found);
                const DWORD at = static_cast<DWORD>(feed - state->buffer);
                if (!bigEndian && at % 2 == 0 && at + 1 < end && feed[1] == 0) {
                    state->cursor = at + 2;
                    return 1;
                }
                if (bigEndian && at % 2 == 1 && feed[-1] == 0) {
                    state->cursor = at + 1;
                    return 1;
                }
                from = feed + 1;
            }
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
    const CharStep* const steps = StepsFor(dc, held.narrow, AskSteps, asked);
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

// A wrapped line in a decoding mode, a run of the buffer at a time: characters are decoded
// straight from the buffer as far as each is sure to be whole there; the reader slides between runs.
template <TextEncoding Encoding>
int SkipWrappedChars(ViewState* state, HDC dc)
{
    CharStep asked[256];
    const CharStep* const steps = StepsFor(dc, held.wide, AskWideSteps, asked);
    const bool heldHere = steps != asked;
    const DWORD need = LongestCharOf(Encoding);
    const int width = state->clientWidth;
    int count = 0;
    int pen = penX;
    TextChar c;
    while (PeekChar(state, &c)) {
        const DWORD end = RunEnd(state);
        const DWORD whole = state->bufferStart + end >= state->fileSize ? end : end - (need - 1);
        const BYTE* const buffer = state->buffer;
        DWORD i = state->cursor;
        for (;;) {
            const UINT code = c.code;
            // Most characters are measured ones the table knows: one look, one test.
            const WORD glyph = heldHere && code < 0x10000 ? basicGlyphs[code] : 0;
            bool counted = true;
            if ((glyph & (GlyphKnown | GlyphUnmeasured)) == GlyphKnown) {
                pen += glyph & GlyphWidthMask;
            } else if (code < 256) {
                const CharStep step = steps[code];
                if (heldHere)
                    basicGlyphs[code] = static_cast<WORD>(GlyphKnown | (step.kind == StepKind::Measured ? 0 : GlyphUnmeasured) |
                                                          (step.width > 0 ? step.width & GlyphWidthMask : 0));
                if (step.kind == StepKind::Measured) {
                    pen += step.width;
                } else if (step.kind == StepKind::TabStop) {
                    pen = NextTabStop(pen);
                } else if (step.kind == StepKind::LineEnd) {
                    penX = pen;
                    state->cursor = i + c.length;
                    return 1;
                } else {
                    counted = false;
                }
            } else if (code == ByteOrderMark) {
                counted = false;
            } else {
                pen += GlyphOf(dc, code).width;
            }
            if (counted) {
                ++count;
                if (pen > width) {
                    penX = pen;
                    state->cursor = i;
                    BreakAtWord(state, &count);
                    return 1;
                }
            }
            i += c.length;
            if (i >= whole)
                break;
            CHECK_INDEX(i, BufferSize);
            c = DecodeChar(Encoding, buffer + i, end - i);
        }
        penX = pen;
        state->cursor = i;
    }
    penX = pen;
    return 0;
}

}  // namespace

HDC CharWidthsHolder()
{
    return held.dc;
}

void HoldCharWidths(HDC dc)
{
    ReleaseFallbackFonts();
    held.dc = dc;
    held.narrow.known = false;
    held.wide.known = false;
    if (dc != nullptr)
        KeepGlyphsFor(viewFont);
}

const CharStep* HeldCharSteps(HDC dc)
{
    return HeldSteps(dc, held.narrow, AskSteps);
}

const CharStep* HeldWideSteps(HDC dc)
{
    return HeldSteps(dc, held.wide, AskWideSteps);
}

int AdvancePenBy(HDC dc, UINT code, bool wide)
{
    if (code == Tab)
        penX = NextTabStop(penX);
    else if (code != LineFeed && !IsDropped(code))
        penX += wide ? WideWidthOf(dc, code) : WidthOf(dc, static_cast<BYTE>(code));
    return penX;
}

int AdvancePen(HDC dc, BYTE character, int mode)
{
    if (mode == PenReset) {
        penX = 0;
        return 0;
    }
    return AdvancePenBy(dc, character, false);
}

void BreakAtWord(ViewState* state, int* count)
{
    const ULONGLONG passed = state->bufferStart + state->cursor;
    const int passedCount = *count;
    bool found = false;
    TextChar c = {0, 1};
    while (--*count > 0) {
        // In UTF-8 a byte below 0x80 is a character of its own: no need to look further back.
        if (state->encoding == TextEncoding::Utf8 && state->cursor > LongestChar &&
            state->buffer[state->cursor - 1] < 0x80) {
            --state->cursor;
            c = {state->buffer[state->cursor], 1};
        } else if (!StepBackChar(state, &c)) {
            break;
        }
        if (IsBreakCharacter(c.code)) {
            found = true;
            break;
        }
    }
    if (found) {
        state->cursor += c.length;
        return;
    }
    *count = passedCount;
    state->cursor = static_cast<DWORD>(passed - state->bufferStart);
    // A first character wider than the window still makes a line of its own.
    if (passedCount == 1 && PeekChar(state, &c))
        state->cursor += c.length;
}

void CollectRow(ViewState* state, HDC dc, RowText* row)
{
    WCHAR* const text = row->text;
    WORD* const ends = row->ends;
    ULONGLONG* const starts = row->starts;
    int count = 0;
    int units = 0;
    UINT last = 0;  // the last character collected, as it is measured
    const bool wide = IsWide(state->encoding);
    const bool marking = row->marking;
    const ULONGLONG selectedFrom = marking ? SelectionStart(state) : 0;
    const ULONGLONG selectedTo = marking ? SelectionStop(state) : 0;
    row->firstSelected = -1;
    row->lastSelected = -1;
    row->lineEndSelected = false;
    if (starts != nullptr)
        starts[0] = state->bufferStart + state->cursor;
    AdvancePen(dc, 0, PenReset);
    TextChar c;
    while (PeekChar(state, &c)) {
        const UINT code = c.code;
        const bool shown = code != LineFeed && !IsDropped(code);
        const ULONGLONG at = state->bufferStart + state->cursor;
        if (shown && count < LineChars) {
            last = code == 0 ? Blank : code;
            CHECK_INDEX(units + 1, 2 * LineChars);
            units += ToUnits(last, text + units);
            if (starts != nullptr) {
                starts[count] = at;
                starts[count + 1] = at + c.length;
            }
            if (marking && at >= selectedFrom && at < selectedTo) {
                if (row->firstSelected < 0)
                    row->firstSelected = count;
                row->lastSelected = count;
            }
            CHECK_INDEX(count, LineChars);
            ends[count++] = static_cast<WORD>(units);
        }
        if (state->wordWrap && shown && count > 0) {
            if (AdvancePenBy(dc, last, wide) > state->clientWidth) {
                BreakAtWord(state, &count);
                break;
            }
        }
        state->cursor += c.length;
        if (code == LineFeed) {
            row->lineEndSelected = marking && at >= selectedFrom && at < selectedTo;
            break;
        }
        // Unwrapped, a line's bytes past the ones a row holds only need passing over.
        if (count == LineChars && !state->wordWrap && !PlainWalks()) {
            if (PassToLineFeed(state) && marking) {
                const DWORD feed = state->encoding == TextEncoding::Utf16Le || state->encoding == TextEncoding::Utf16Be ? 2 : 1;
                const ULONGLONG feedAt = state->bufferStart + state->cursor - feed;
                row->lineEndSelected = feedAt >= selectedFrom && feedAt < selectedTo;
            }
            break;
        }
    }
    // A break moves characters to the next row: they are not this row's.
    if (row->lastSelected >= count)
        row->lastSelected = count - 1;
    if (row->firstSelected >= count)
        row->firstSelected = row->lastSelected = -1;
    row->count = count;
}

namespace {

// Draws units of the row's text at the row's place, as every row is drawn; the pixels it advanced.
int DrawRowUnits(const ViewState* state, HDC dc, int y, const WCHAR* text, int units)
{
    const int origin = state->columnShift * avgCharWidth;
    if (IsWide(state->encoding))
        return DrawWideText(dc, origin + 3, y, text, units, origin);
    char bytes[LineChars];
    for (int i = 0; i < units; ++i)
        bytes[i] = static_cast<char>(text[i]);
    return LOWORD(TabbedTextOutA(dc, origin + 3, y, bytes, units, TabStopCount, tabStops, origin));
}

// The selected cells of a painted row in the highlight colours, over what the row drew: the
// cells' text drawn again within them, so every glyph stands where it stood.
void DrawSelectedCells(const ViewState* state, HDC dc, int row, const RowText& text)
{
    const int top = row * lineHeight;
    const int left = state->columnShift * avgCharWidth + 3;
    HBRUSH highlight = GetSysColorBrush(COLOR_HIGHLIGHT);
    if (text.lineEndSelected) {
        const int x = left + RowTextX(state, dc, text, text.count);
        const RECT blank = {x, top, x + avgCharWidth, top + lineHeight};
        FillRect(dc, &blank, highlight);
    }
    if (text.firstSelected < 0)
        return;
    const RECT cells = {left + RowTextX(state, dc, text, text.firstSelected), top,
                        left + RowTextX(state, dc, text, text.lastSelected + 1), top + lineHeight};
    FillRect(dc, &cells, highlight);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, cells.left, cells.top, cells.right, cells.bottom);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    DrawRowUnits(state, dc, top, text.text, text.count > 0 ? text.ends[text.count - 1] : 0);
    RestoreDC(dc, saved);
}

}  // namespace

int RowTextX(const ViewState* state, HDC dc, const RowText& row, int k)
{
    if (k <= 0)
        return 0;
    // Measured by the very call that draws the row, with nothing let through to the surface.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, 0, 0, 0, 0);
    const int x = DrawRowUnits(state, dc, 0, row.text, row.ends[(k < row.count ? k : row.count) - 1]);
    RestoreDC(dc, saved);
    return x;
}

void LayOutLine(ViewState* state, HDC dc, int row, int paint)
{
    // Unwrapped and unpainted, a line is only passed over: it ends at its line feed either way.
    if (!paint && !state->wordWrap && !PlainWalks()) {
        AdvancePen(dc, 0, PenReset);
        PassToLineFeed(state);
        return;
    }
    RowText text;
    text.starts = nullptr;
    text.marking = paint && HasSelection(state);
    CollectRow(state, dc, &text);
    if (!paint)
        return;
    const RECT band = {0, row * lineHeight, state->clientWidth, row * lineHeight + lineHeight};
    FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawRowUnits(state, dc, row * lineHeight, text.text, text.count > 0 ? text.ends[text.count - 1] : 0);
    if (text.firstSelected >= 0 || text.lineEndSelected)
        DrawSelectedCells(state, dc, row, text);
}

int SkipLine(ViewState* state, HDC dc)
{
    AdvancePen(dc, 0, PenReset);
    if (state->lineInBlock == state->blockLength)
        EnterNextBlock(state);
#ifdef TQV_CHECKED
    if (PlainWalks())
        return SkipCharByChar(state, dc);
#endif
    if (!state->wordWrap)
        return PassToLineFeed(state);
    switch (state->encoding) {
    case TextEncoding::Oem: return SkipWrappedChars<TextEncoding::Oem>(state, dc);
    case TextEncoding::Utf8: return SkipWrappedChars<TextEncoding::Utf8>(state, dc);
    case TextEncoding::Utf16Le: return SkipWrappedChars<TextEncoding::Utf16Le>(state, dc);
    case TextEncoding::Utf16Be: return SkipWrappedChars<TextEncoding::Utf16Be>(state, dc);
    default: return SkipWrappedLine(state, dc);
    }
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
