#include <algorithm>
#include <cstring>

#include "filewindow/filewindow.h"
#include "navigation/navigation.h"
#include "search/search.h"
#include "search/source.h"

namespace {

constexpr char ReadingText[] = "Reading...";

// A line of the file whose start is known.
struct KnownLine {
    ULONGLONG line;     // from 1
    ULONGLONG start;
};

// Where the line after a line feed starts, when the byte at `at` (absolute, at index i of the held
// bytes) is a line feed of the encoding; 0 when it is not one.
ULONGLONG LineAfter(const LineFeedRule& rule, const BYTE* data, DWORD i, DWORD held, ULONGLONG at)
{
    if (!rule.utf16)
        return at + 1;
    if (!rule.bigEndian)
        return at % 2 == 0 && i + 1 < held && data[i + 1] == 0 ? at + 2 : 0;
    return at % 2 == 1 && i > 0 && data[i - 1] == 0 ? at + 1 : 0;
}

// Counts, in order, the line feeds after which a line starts in (from, limit]; stops at the
// wanted-th (0: at none). *last is the start of the line after the last one counted (from when none).
bool CountForward(ByteSource& source, const LineFeedRule& rule, ULONGLONG from, ULONGLONG limit, ULONGLONG wanted,
                  ULONGLONG* count, ULONGLONG* last, ULONGLONG* done)
{
    *count = 0;
    *last = from;
    // A unit of UTF-16 is read whole: the reads start on an even offset (a line feed's unit may
    // begin one byte before `from`).
    ULONGLONG at = rule.utf16 ? (from > 0 ? from - 1 : 0) & ~1ull : from;
    while (at < limit && at < source.size()) {
        const BYTE* data = nullptr;
        DWORD held = 0;
        // A line feed that ends at the limit lies wholly before it.
        const DWORD want = static_cast<DWORD>(std::min<ULONGLONG>(source.window(), limit - at));
        if (!source.Fetch(at, want & (rule.utf16 ? ~1u : ~0u), &data, &held))
            return false;
        if (held == 0)
            break;
        for (const BYTE* p = data; (p = static_cast<const BYTE*>(std::memchr(p, '\n', held - (p - data)))) != nullptr; ++p) {
            const DWORD i = static_cast<DWORD>(p - data);
            const ULONGLONG next = LineAfter(rule, data, i, held, at + i);
            if (next <= from || next > limit)
                continue;
            *last = next;
            if (++*count == wanted)
                return true;
        }
        at += held;
        *done += held;
        source.Progress(*done);
    }
    return true;
}

// Counts back from `from` the line feeds after which a line starts at or before it, stopping at
// the wanted-th; *last is the start of the line after the last one counted.
bool CountBackward(ByteSource& source, const LineFeedRule& rule, ULONGLONG from, ULONGLONG wanted,
                   ULONGLONG* count, ULONGLONG* last, ULONGLONG* done)
{
    *count = 0;
    *last = from;
    const DWORD window = source.window() & ~1u;
    ULONGLONG stop = std::min(from, source.size());
    if (rule.utf16)
        stop &= ~1ull;
    while (stop > 0) {
        const ULONGLONG at = stop > window ? stop - window : 0;
        const BYTE* data = nullptr;
        DWORD held = 0;
        if (!source.Fetch(at, static_cast<DWORD>(stop - at), &data, &held))
            return false;
        if (at + held < stop) {
            stop = at + held;  // truncated meanwhile
            continue;
        }
        for (DWORD i = held; i-- > 0;) {
            if (data[i] != '\n')
                continue;
            const ULONGLONG next = LineAfter(rule, data, i, held, at + i);
            if (next == 0 || next > from)
                continue;
            *last = next;
            if (++*count == wanted)
                return true;
        }
        *done += held;
        source.Progress(*done);
        stop = at;
    }
    return true;
}

bool Counted(const ViewState* state)
{
    return state->countedLine > 0 && state->countedLoads == state->loads && state->countedStart <= state->fileSize;
}

void Remember(ViewState* state, ULONGLONG line, ULONGLONG start)
{
    state->countedLine = line;
    state->countedStart = start;
    state->countedLoads = state->loads;
}

// The nearest line at or before the wanted one whose start is known: the file's start, the last one
// counted, and with wrap off (display lines are the file's lines) the block starts up to the top line's.
KnownLine KnownBefore(const ViewState* state, ULONGLONG line)
{
    KnownLine best = {1, 0};
    if (!state->wordWrap && state->blockLength > 0) {
        const ULONGLONG block = std::min<ULONGLONG>((line - 1) / state->blockLength, state->block);
        best = {block * state->blockLength + 1, state->blockStarts[block]};
    }
    if (Counted(state) && state->countedLine <= line && state->countedLine > best.line)
        best = {state->countedLine, state->countedStart};
    return best;
}

// The same by offset: the known line start nearest at or before it.
KnownLine KnownAtOrBefore(const ViewState* state, ULONGLONG offset)
{
    KnownLine best = {1, 0};
    if (!state->wordWrap) {
        DWORD low = 0, high = state->block;
        while (low < high) {
            const DWORD middle = (low + high + 1) / 2;
            if (state->blockStarts[middle] <= offset)
                low = middle;
            else
                high = middle - 1;
        }
        best = {static_cast<ULONGLONG>(low) * state->blockLength + 1, state->blockStarts[low]};
    }
    if (Counted(state) && state->countedStart <= offset && state->countedStart > best.start)
        best = {state->countedLine, state->countedStart};
    return best;
}

enum class LineFound { Found, PastEnd, Stopped };

// The start of the file's line (from 1); past the end, the last line's number and start.
LineFound FindLineStart(ViewState* state, ULONGLONG line, ULONGLONG* start, ULONGLONG* lastLine)
{
    const KnownLine below = KnownBefore(state, line);
    if (below.line == line) {
        *start = below.start;
        return LineFound::Found;
    }
    LongOperation operation(state, ReadingText, 0, state->fileSize);
    ByteSource source(state, &operation);
    if (!source.Open())
        return LineFound::Stopped;
    const LineFeedRule rule = LineFeedsOf(state->encoding);
    ULONGLONG done = 0, count = 0, last = 0;
    // Back from the last line counted when that is nearer.
    if (Counted(state) && state->countedLine > line && state->countedLine - line < line - below.line) {
        const ULONGLONG wanted = state->countedLine - line + 1;
        if (!CountBackward(source, rule, state->countedStart, wanted, &count, &last, &done))
            return LineFound::Stopped;
        if (count == wanted) {
            *start = last;
            return LineFound::Found;
        }
    }
    if (!CountForward(source, rule, below.start, ~0ull, line - below.line, &count, &last, &done))
        return LineFound::Stopped;
    if (operation.cancelled())
        return LineFound::Stopped;
    *start = last;
    *lastLine = below.line + count;
    return count == line - below.line ? LineFound::Found : LineFound::PastEnd;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Digits of the base as a number, saturating; false when there are none or another character.
bool Number(const char* from, const char* to, int base, ULONGLONG* value)
{
    *value = 0;
    if (from == to)
        return false;
    for (const char* p = from; p < to; ++p) {
        int digit = -1;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        if (digit < 0)
            return false;
        const ULONGLONG top = ~0ull;
        *value = *value > (top - digit) / base ? top : *value * base + digit;
    }
    return true;
}

bool GoToDisplayLine(ViewState* state, ULONGLONG line)
{
    const MoveResult moved = MoveToLine(state, line);
    if (moved == MoveResult::Stopped)
        return false;
    // Past the last line: the empty place after a final line feed is not a line to show on top.
    if (moved == MoveResult::OnLastLine && state->fileSize > 0 && TopLineStart(state) >= state->fileSize)
        StepBackLine(state);
    InvalidateRect(state->window, nullptr, FALSE);
    return !state->readFailed;
}

}  // namespace

GoToTarget ParseGoTo(const char* text)
{
    const char* from = text;
    const char* to = text + lstrlenA(text);
    while (from < to && IsBlank(*from))
        ++from;
    while (to > from && IsBlank(to[-1]))
        --to;
    ULONGLONG value = 0;
    if (to - from > 2 && from[0] == '0' && (from[1] == 'x' || from[1] == 'X'))
        return Number(from + 2, to, 16, &value) ? GoToTarget{GoToKind::Offset, value} : GoToTarget{GoToKind::Invalid, 0};
    if (to > from && to[-1] == '%') {
        const char* digits = to - 1;
        while (digits > from && IsBlank(digits[-1]))
            --digits;
        if (Number(from, digits, 10, &value) && value <= 100)
            return {GoToKind::Percent, value};
        return {GoToKind::Invalid, 0};
    }
    if (Number(from, to, 10, &value) && value >= 1)
        return {GoToKind::Line, value};
    return {GoToKind::Invalid, 0};
}

bool GoTo(ViewState* state, const GoToTarget& target)
{
    if (target.kind == GoToKind::Invalid || !ReadyToMove(state))
        return false;
    const ULONGLONG size = state->fileSize;
    ULONGLONG offset = 0;
    switch (target.kind) {
    case GoToKind::Line: {
        // Wrap off, display lines are the file's lines: one walk counts them and records the table.
        if (!state->wordWrap)
            return GoToDisplayLine(state, target.value - 1);
        ULONGLONG start = 0, lastLine = 0;
        const LineFound found = FindLineStart(state, target.value, &start, &lastLine);
        if (found == LineFound::Stopped)
            return false;
        Remember(state, found == LineFound::Found ? target.value : lastLine, start);
        offset = start;
        break;
    }
    case GoToKind::Percent: offset = ScaleExactly(size, static_cast<DWORD>(target.value), 100); break;
    default: offset = target.value; break;
    }
    // Past the last byte is the last line: a line past the end, 100 %, an offset past the file.
    if (size > 0 && offset >= size)
        offset = size - 1;
    if (MoveToOffset(state, offset) == MoveResult::Stopped)
        return false;
    InvalidateRect(state->window, nullptr, FALSE);
    return true;
}

bool LineOfOffset(ViewState* state, ULONGLONG offset, ULONGLONG* line)
{
    if (!state->wordWrap) {
        // Display lines are the file's lines: the top line's number is known from the table.
        const ULONGLONG top = static_cast<ULONGLONG>(state->block) * state->blockLength + state->lineInBlock;
        if (offset == TopLineStart(state) && !state->readFailed) {
            *line = top + 1;
            return true;
        }
    }
    KnownLine below = KnownAtOrBefore(state, offset);
    if (below.start == offset) {
        *line = below.line;
        return true;
    }
    LongOperation operation(state, ReadingText, 0, state->fileSize);
    ByteSource source(state, &operation);
    if (!source.Open())
        return false;
    const LineFeedRule rule = LineFeedsOf(state->encoding);
    ULONGLONG done = 0, count = 0, last = 0;
    if (Counted(state) && state->countedStart > offset && state->countedStart - offset < offset - below.start) {
        if (!CountForward(source, rule, offset, state->countedStart, 0, &count, &last, &done) || operation.cancelled())
            return false;
        if (count < state->countedLine) {
            *line = state->countedLine - count;
            return true;
        }
    }
    if (!CountForward(source, rule, below.start, offset, 0, &count, &last, &done) || operation.cancelled())
        return false;
    *line = below.line + count;
    Remember(state, *line, last);
    return true;
}

bool DescribeTopLine(ViewState* state, char* text, int size)
{
    const ULONGLONG top = TopLineStart(state);
    ULONGLONG line = 1;
    if (!LineOfOffset(state, top, &line))
        return false;
    const ULONGLONG fileSize = state->fileSize;
    const DWORD percent = fileSize > 0 ? static_cast<DWORD>(ScaleExactly(top, 100, fileSize)) : 0;
    char readout[128];
    // The count is 64-bit: a file past 4 GiB may hold more lines than 32 bits count.
    wsprintfA(readout, "Line %I64u of the file, byte %I64u of %I64u (%u%%)", line, top, fileSize, percent);
    lstrcpynA(text, readout, size);
    return true;
}
