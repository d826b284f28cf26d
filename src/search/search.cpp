#include "search/search.h"

#include <algorithm>
#include <cstring>

#include "filewindow/filewindow.h"
#include "layout/layout.h"
#include "navigation/navigation.h"
#include "navigation/scrollbars.h"
#include "search/source.h"
#include "selection/selection.h"
#include "text/sse2.h"
#include "text/text.h"

namespace {

constexpr char SearchingText[] = "Searching...";
// Bytes the longest pattern takes: four per character at most (UTF-8 of a pair of surrogates is 4
// bytes for 2 characters, of any other at most 3).
constexpr DWORD MaxPatternBytes = 4 * MaxFindText;
// Bytes on either side of a match the whole-word test looks at: one character.
constexpr DWORD Context = LongestChar;

// A single-byte code page as the view shows it: each byte's character, its lower-case byte, and
// whether it is a letter or a digit.
struct CodePage {
    bool known = false;
    WCHAR chars[256];
    BYTE lower[256];
    bool word[256];
};
CodePage ansiPage;
CodePage oemPage;

WCHAR LowerOf(WCHAR c)
{
    CharLowerBuffW(&c, 1);
    return c;
}

bool IsWordChar(UINT code)
{
    if (code >= 0x10000)
        return false;
    const WCHAR c = static_cast<WCHAR>(code);
    WORD type = 0;
    return GetStringTypeW(CT_CTYPE1, &c, 1, &type) && (type & (C1_ALPHA | C1_DIGIT)) != 0;
}

const CodePage& PageOf(TextEncoding encoding)
{
    CodePage& page = encoding == TextEncoding::Oem ? oemPage : ansiPage;
    if (page.known)
        return page;
    if (encoding == TextEncoding::Oem) {
        std::memcpy(page.chars, oemChars, sizeof page.chars);
    } else {
        char bytes[256];
        for (int b = 0; b < 256; ++b)
            bytes[b] = static_cast<char>(b);
        if (MultiByteToWideChar(CP_ACP, 0, bytes, 256, page.chars, 256) != 256)
            for (int b = 0; b < 256; ++b)
                page.chars[b] = static_cast<WCHAR>(b);
    }
    for (int b = 0; b < 256; ++b) {
        page.lower[b] = static_cast<BYTE>(b);
        page.word[b] = b != 0 && IsWordChar(page.chars[b]);
        const WCHAR lower = LowerOf(page.chars[b]);
        if (lower == page.chars[b])
            continue;
        for (int other = 0; other < 256; ++other)
            if (page.chars[other] == lower) {
                page.lower[b] = static_cast<BYTE>(other);
                break;
            }
    }
    page.known = true;
    return page;
}

BYTE AsciiLower(BYTE b)
{
    return b >= 'A' && b <= 'Z' ? static_cast<BYTE>(b + 0x20) : b;
}

// Latin-1 capitals U+00C0 ... U+00DE but the multiplication sign: the low byte of the code point.
bool IsLatinCapital(BYTE low)
{
    return low >= 0xC0 && low <= 0xDE && low != 0xD7;
}

struct Pattern {
    BYTE bytes[MaxPatternBytes];
    DWORD length = 0;
    TextEncoding encoding = TextEncoding::Ansi;
    bool matchCase = false;
    bool wholeWords = false;
    DWORD markLength = 0;
    const CodePage* page = nullptr;  // the single-byte modes
    // A fold of every byte that keeps together all bytes a match may pair (without Match case, in the
    // UTF modes it pairs more than the exact test does); the skips are made from it.
    BYTE coarse[256];
    DWORD skipForward[256];
    DWORD skipBackward[256];
    // The bytes that fold as the first and as the last of the pattern do, for the scan that takes
    // 16 starts a step; a count of 0 when more than MaxFoldedBytes fold so.
    BYTE firstBytes[4];
    BYTE lastBytes[4];
    int firstCount = 0;
    int lastCount = 0;
};
constexpr int MaxFoldedBytes = 4;

// The text in the encoding; false when a character has no form there (it then matches nothing).
bool Encode(const WCHAR* text, Pattern* p)
{
    p->length = 0;
    const int units = lstrlenW(text);
    if (p->encoding == TextEncoding::Ansi || p->encoding == TextEncoding::Oem) {
        for (int i = 0; i < units; ++i) {
            int found = -1;
            for (int b = 0; b < 256 && found < 0; ++b)
                if (p->page->chars[b] == text[i])
                    found = b;
            const WCHAR lower = LowerOf(text[i]);
            for (int b = 0; b < 256 && found < 0 && !p->matchCase; ++b)
                if (LowerOf(p->page->chars[b]) == lower)
                    found = b;
            if (found < 0)
                return false;
            p->bytes[p->length++] = static_cast<BYTE>(found);
        }
        return true;
    }
    for (int i = 0; i < units; ++i) {
        UINT code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (code >= 0xD800 && code <= 0xDFFF)
            return false;
        BYTE* out = p->bytes + p->length;
        if (p->encoding == TextEncoding::Utf8) {
            if (code < 0x80) {
                out[0] = static_cast<BYTE>(code);
                p->length += 1;
            } else if (code < 0x800) {
                out[0] = static_cast<BYTE>(0xC0 | code >> 6);
                out[1] = static_cast<BYTE>(0x80 | (code & 0x3F));
                p->length += 2;
            } else if (code < 0x10000) {
                out[0] = static_cast<BYTE>(0xE0 | code >> 12);
                out[1] = static_cast<BYTE>(0x80 | (code >> 6 & 0x3F));
                out[2] = static_cast<BYTE>(0x80 | (code & 0x3F));
                p->length += 3;
            } else {
                out[0] = static_cast<BYTE>(0xF0 | code >> 18);
                out[1] = static_cast<BYTE>(0x80 | (code >> 12 & 0x3F));
                out[2] = static_cast<BYTE>(0x80 | (code >> 6 & 0x3F));
                out[3] = static_cast<BYTE>(0x80 | (code & 0x3F));
                p->length += 4;
            }
        } else {
            WCHAR pair[2];
            const int count = ToUnits(code, pair);
            for (int k = 0; k < count; ++k) {
                const BYTE high = static_cast<BYTE>(pair[k] >> 8), low = static_cast<BYTE>(pair[k] & 0xFF);
                out[2 * k] = p->encoding == TextEncoding::Utf16Be ? high : low;
                out[2 * k + 1] = p->encoding == TextEncoding::Utf16Be ? low : high;
            }
            p->length += 2 * count;
        }
    }
    return true;
}

void FoldedBytes(const Pattern& p, BYTE folded, BYTE* bytes, int* count)
{
    *count = 0;
    for (int b = 0; b < 256; ++b) {
        if (p.coarse[b] != folded)
            continue;
        if (*count == MaxFoldedBytes) {
            *count = 0;
            return;
        }
        bytes[(*count)++] = static_cast<BYTE>(b);
    }
}

void MakeTables(Pattern* p)
{
    for (int b = 0; b < 256; ++b) {
        BYTE folded = static_cast<BYTE>(b);
        if (!p->matchCase) {
            if (p->page != nullptr)
                folded = p->page->lower[b];
            else if (p->encoding == TextEncoding::Utf8 && b >= 0x80 && b <= 0x9E && b != 0x97)
                folded = static_cast<BYTE>(b + 0x20);  // the second byte of a Latin-1 capital
            else if (p->encoding != TextEncoding::Utf8 && IsLatinCapital(static_cast<BYTE>(b)))
                folded = static_cast<BYTE>(b + 0x20);
            else
                folded = AsciiLower(static_cast<BYTE>(b));
        }
        p->coarse[b] = folded;
    }
    const DWORD m = p->length;
    for (int b = 0; b < 256; ++b)
        p->skipForward[b] = p->skipBackward[b] = m;
    for (DWORD i = 0; i + 1 < m; ++i)
        p->skipForward[p->coarse[p->bytes[i]]] = m - 1 - i;
    for (DWORD i = m - 1; i >= 1; --i)
        p->skipBackward[p->coarse[p->bytes[i]]] = i;
    FoldedBytes(*p, p->coarse[p->bytes[0]], p->firstBytes, &p->firstCount);
    FoldedBytes(*p, p->coarse[p->bytes[m - 1]], p->lastBytes, &p->lastCount);
}

UINT Utf16At(const Pattern& p, const BYTE* at)
{
    return Utf16Unit(at, p.encoding == TextEncoding::Utf16Be);
}

// Whether the pattern's bytes are at t, by the rules of the encoding.
bool SameAt(const Pattern& p, const BYTE* t)
{
    const BYTE* const q = p.bytes;
    const DWORD m = p.length;
    if (p.matchCase)
        return std::memcmp(t, q, m) == 0;
    switch (p.encoding) {
    case TextEncoding::Utf8:
        for (DWORD i = 0; i < m; ++i) {
            if (t[i] == q[i])
                continue;
            if (AsciiLower(t[i]) == AsciiLower(q[i]))
                continue;
            // The second bytes of a Latin-1 capital and its small letter, after the same lead C3.
            const bool latin = i > 0 && q[i - 1] == 0xC3 && t[i - 1] == 0xC3 && p.coarse[t[i]] == p.coarse[q[i]];
            if (!latin)
                return false;
        }
        return true;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        for (DWORD i = 0; i + 1 < m; i += 2) {
            UINT a = Utf16At(p, t + i), b = Utf16At(p, q + i);
            if (a < 0x100 && (IsLatinCapital(static_cast<BYTE>(a)) || (a >= 'A' && a <= 'Z')))
                a += 0x20;
            if (b < 0x100 && (IsLatinCapital(static_cast<BYTE>(b)) || (b >= 'A' && b <= 'Z')))
                b += 0x20;
            if (a != b)
                return false;
        }
        return true;
    default:
        for (DWORD i = 0; i < m; ++i)
            if (p.page->lower[t[i]] != p.page->lower[q[i]])
                return false;
        return true;
    }
}

// The bytes a candidate may look at: from first to last (absolute), held at data.
struct Held {
    const BYTE* data;
    ULONGLONG first;
    ULONGLONG end;       // one past the last byte held
    ULONGLONG fileEnd;   // the end of what is searched
};

// The character that ends just before the offset, or that starts at it, is a letter or a digit.
bool WordBefore(const Pattern& p, const Held& h, ULONGLONG at)
{
    if (at == 0 || at <= h.first)
        return false;
    const BYTE* t = h.data + (at - h.first);
    const DWORD room = static_cast<DWORD>(std::min<ULONGLONG>(at - h.first, LongestChar));
    switch (p.encoding) {
    case TextEncoding::Utf8: {
        DWORD k = 1;
        while (k < room && (t[-static_cast<int>(k)] & 0xC0) == 0x80)
            ++k;
        if (k > 1 && DecodeUtf8(t - k, k).length == k)
            return IsWordChar(DecodeUtf8(t - k, k).code);
        return IsWordChar(DecodeUtf8(t - 1, 1).code);
    }
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        return room >= 2 && IsWordChar(Utf16At(p, t - 2));
    default: return p.page->word[t[-1]];
    }
}

bool WordAt(const Pattern& p, const Held& h, ULONGLONG at)
{
    if (at >= h.end)
        return false;
    const BYTE* t = h.data + (at - h.first);
    const DWORD left = static_cast<DWORD>(std::min<ULONGLONG>(h.end - at, LongestChar));
    if (p.page != nullptr)
        return p.page->word[t[0]];
    return IsWordChar(DecodeChar(p.encoding, t, left).code);
}

// A match of the bytes at s is one of the text: on a character boundary, not in the mark, and as a
// whole word when asked.
bool Accept(const Pattern& p, const Held& h, ULONGLONG s)
{
    if (s < p.markLength)
        return false;
    if ((p.encoding == TextEncoding::Utf16Le || p.encoding == TextEncoding::Utf16Be) && s % 2 != 0)
        return false;
    if (p.wholeWords && (WordBefore(p, h, s) || WordAt(p, h, s + p.length)))
        return false;
    return true;
}

#ifdef TQV_SSE2
TQV_SSE2_FUNCTION int FoldsAs(__m128i block, const __m128i* bytes, int count)
{
    __m128i same = _mm_cmpeq_epi8(block, bytes[0]);
    for (int k = 1; k < count; ++k)
        same = _mm_or_si128(same, _mm_cmpeq_epi8(block, bytes[k]));
    return _mm_movemask_epi8(same);
}

// Of the 16 starts at data, those whose first and last bytes fold as the pattern's, one bit each.
TQV_SSE2_FUNCTION unsigned Candidates(const Pattern& p, const BYTE* data, const __m128i* firsts, const __m128i* lasts)
{
    const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
    const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p.length - 1));
    return static_cast<unsigned>(FoldsAs(heads, firsts, p.firstCount) & FoldsAs(ends, lasts, p.lastCount));
}

// The starts in [from, to] (relative to the held bytes) whose first and last bytes fold as the
// pattern's, 16 starts a step, each checked in the scan's order; *left is what the step could not
// cover (forward: from *left to `to`; backward: from `from` to *left), for the scalar scan.
TQV_SSE2_FUNCTION bool ScanHeldWide(const Pattern& p, const Held& h, LONG from, LONG to, bool up, LONG* left,
                                    ULONGLONG* found)
{
    __m128i firsts[MaxFoldedBytes], lasts[MaxFoldedBytes];
    for (int k = 0; k < p.firstCount; ++k)
        firsts[k] = _mm_set1_epi8(static_cast<char>(p.firstBytes[k]));
    for (int k = 0; k < p.lastCount; ++k)
        lasts[k] = _mm_set1_epi8(static_cast<char>(p.lastBytes[k]));
    const auto starts = [&](LONG base) { return Candidates(p, h.data + base, firsts, lasts); };
    const auto matches = [&](LONG at) {
        if (!SameAt(p, h.data + at) || !Accept(p, h, h.first + at))
            return false;
        *found = h.first + at;
        return true;
    };
    if (!up) {
        LONG base = from;
        for (; base + 15 <= to; base += 16)
            for (unsigned marks = starts(base); marks != 0; marks &= marks - 1)
                if (matches(base + __builtin_ctz(marks)))
                    return true;
        *left = base;
        return false;
    }
    LONG top = to;
    for (; top - 15 >= from; top -= 16)
        for (unsigned marks = starts(top - 15); marks != 0;) {
            const int k = 31 - __builtin_clz(marks);
            marks &= ~(1u << k);
            if (matches(top - 15 + k))
                return true;
        }
    *left = top;
    return false;
}
#endif

// The first (forward) or last match starting in [lo, hi] (absolute, both held with their context).
bool ScanHeld(const Pattern& p, const Held& h, ULONGLONG lo, ULONGLONG hi, bool up, ULONGLONG* found)
{
    const DWORD m = p.length;
    const BYTE* const data = h.data;
    LONG from = static_cast<LONG>(lo - h.first), to = static_cast<LONG>(hi - h.first);
#ifdef TQV_SSE2
    if (HasSse2() && p.firstCount > 0 && p.lastCount > 0) {
        LONG left = 0;
        if (ScanHeldWide(p, h, from, to, up, &left, found))
            return true;
        (up ? to : from) = left;
    }
#endif
    if (!up) {
        const BYTE last = p.coarse[p.bytes[m - 1]];
        for (LONG i = from; i <= to;) {
            const BYTE c = p.coarse[data[i + m - 1]];
            if (c == last && SameAt(p, data + i) && Accept(p, h, h.first + i)) {
                *found = h.first + i;
                return true;
            }
            i += p.skipForward[c];
        }
        return false;
    }
    const BYTE first = p.coarse[p.bytes[0]];
    for (LONG i = to; i >= from;) {
        const BYTE c = p.coarse[data[i]];
        if (c == first && SameAt(p, data + i) && Accept(p, h, h.first + i)) {
            *found = h.first + i;
            return true;
        }
        i -= static_cast<LONG>(p.skipBackward[c]);
    }
    return false;
}

// One pass over the match starts in [lo, hi), refilling the window; done counts the bytes read for
// the progress bar.
FindResult ScanRange(const Pattern& p, ByteSource& source, ULONGLONG lo, ULONGLONG hi, bool up, ULONGLONG* done,
                     ULONGLONG* found)
{
    const DWORD m = p.length;
    const DWORD window = source.window();
    if (!up) {
        ULONGLONG cur = lo;
        for (;;) {
            const ULONGLONG end = source.size();
            if (end < m || cur > end - m || cur >= hi)
                return FindResult::NotFound;
            const ULONGLONG first = cur >= Context ? cur - Context : 0;
            const BYTE* data = nullptr;
            DWORD got = 0;
            if (!source.Fetch(first, window, &data, &got))
                return FindResult::Stopped;
            if (got == 0)
                return FindResult::NotFound;
            const ULONGLONG held = first + got;
            const ULONGLONG fileEnd = source.size();
            if (held < first + m)
                return FindResult::NotFound;
            // The last start whose match and the character after it are held.
            ULONGLONG top = held == fileEnd ? held - m : held - m - Context;
            top = std::min(top, hi - 1);
            const Held h = {data, first, held, fileEnd};
            if (cur <= top && ScanHeld(p, h, cur, top, false, found))
                return FindResult::Found;
            *done += top + 1 - cur;
            source.Progress(*done);
            cur = top + 1;
        }
    }
    if (hi == 0)
        return FindResult::NotFound;
    ULONGLONG cur = hi - 1;
    for (;;) {
        const ULONGLONG end = source.size();
        if (end < m || lo > end - m)
            return FindResult::NotFound;
        cur = std::min(cur, end - m);
        if (cur < lo)
            return FindResult::NotFound;
        const ULONGLONG stop = std::min(end, cur + m + Context);
        const ULONGLONG first = stop > window ? stop - window : 0;
        const BYTE* data = nullptr;
        DWORD got = 0;
        if (!source.Fetch(first, static_cast<DWORD>(stop - first), &data, &got))
            return FindResult::Stopped;
        if (first + got < stop)
            continue;  // truncated meanwhile: the size has shrunk, look again
        const ULONGLONG bottom = std::max(first == 0 ? 0 : first + Context, lo);
        const Held h = {data, first, stop, source.size()};
        if (bottom <= cur && ScanHeld(p, h, bottom, cur, true, found))
            return FindResult::Found;
        *done += cur + 1 - bottom;
        source.Progress(*done);
        if (bottom <= lo)
            return FindResult::NotFound;
        cur = bottom - 1;
    }
}

// The offsets of the top line and of the line after the page (or the end of the file), and the
// start of the display line that holds the offset `within`, when the page holds it.
struct Page {
    ULONGLONG top = 0;
    ULONGLONG end = 0;
    ULONGLONG rowStart = 0;
};

Page PageOf(ViewState* state, ULONGLONG within)
{
    Page page;
    ReturnToBlockStart(state);
    ViewFontDC view(state->window);
    for (DWORD i = 0; i < state->lineInBlock; ++i)
        SkipLine(state, view.dc());
    page.top = page.rowStart = state->bufferStart + state->cursor;
    for (int row = 0; row < state->linesPerPage; ++row) {
        const ULONGLONG at = state->bufferStart + state->cursor;
        if (at <= within)
            page.rowStart = at;
        if (!SkipLine(state, view.dc()))
            break;
    }
    page.end = state->bufferStart + state->cursor;
    return page;
}

// Puts the walk's cursor on the offset, which lies at or after the top line's block start.
bool PlaceCursor(ViewState* state, ULONGLONG offset)
{
    if (!ReturnToBlockStart(state))
        return false;
    while (offset >= state->bufferStart + BufferSize) {
        state->cursor = BufferSize;
        if (!SlideBuffer(state, SlideForward))
            return false;
    }
    state->cursor = static_cast<DWORD>(offset - state->bufferStart);
    return !state->readFailed;
}

// Pixels from the row's text start to where the bytes start and end, as the row is drawn (at most
// the characters a row holds).
void MeasureSpan(ViewState* state, ULONGLONG rowStart, ULONGLONG start, ULONGLONG stop, int* left, int* right)
{
    *left = *right = 0;
    if (!PlaceCursor(state, rowStart))
        return;
    ViewFontDC view(state->window);
    ULONGLONG starts[LineChars + 1];
    RowText row;
    row.starts = starts;
    row.marking = false;
    CollectRow(state, view.dc(), &row);
    if (state->readFailed)
        return;
    int first = 0;
    while (first < row.count && starts[first + 1] <= start)
        ++first;
    int last = first;
    while (last < row.count && starts[last] < stop)
        ++last;
    *left = RowTextX(state, view.dc(), row, first);
    *right = RowTextX(state, view.dc(), row, last);
}

// Wrap off: shifts the text so that the match starts a third across the window when it is out of sight.
void ShiftToShow(ViewState* state, ULONGLONG rowStart, ULONGLONG start, ULONGLONG stop)
{
    if (state->wordWrap || avgCharWidth <= 0)
        return;
    int left = 0, right = 0;
    MeasureSpan(state, rowStart, start, stop, &left, &right);
    const int origin = state->columnShift * avgCharWidth + 3;
    if (left + origin >= 0 && right + origin <= state->clientWidth)
        return;
    const int wanted = (left + 3 - state->clientWidth / 3) / avgCharWidth;
    const int shift = -std::min(std::max(wanted, 0), MaxColumnShift);
    if (shift == state->columnShift)
        return;
    state->columnShift = shift;
    ShowColumnShift(state);
    InvalidateRect(state->window, nullptr, FALSE);
}

void ShowNotFound(HWND owner, const WCHAR* text)
{
    WCHAR message[MaxFindText + 32];
    wsprintfW(message, L"Cannot find \"%s\".", text);
    MessageBoxW(owner, message, L"Find", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

ULONGLONG TopLineStart(ViewState* state)
{
    ReturnToBlockStart(state);
    ViewFontDC view(state->window);
    for (DWORD i = 0; i < state->lineInBlock; ++i)
        SkipLine(state, view.dc());
    return state->bufferStart + state->cursor;
}

FindResult FindText(ViewState* state, const WCHAR* text, const FindOptions& options, ULONGLONG* start,
                    ULONGLONG* stop)
{
    Pattern p;
    p.encoding = state->encoding;
    p.matchCase = options.matchCase;
    p.wholeWords = options.wholeWords;
    p.markLength = state->markLength;
    if (p.encoding == TextEncoding::Ansi || p.encoding == TextEncoding::Oem)
        p.page = &PageOf(p.encoding);
    if (lstrlenW(text) > MaxFindText || !Encode(text, &p) || p.length == 0)
        return FindResult::NotFound;
    MakeTables(&p);
    // Where the search begins: past the selection's start, or the top line's start.
    const ULONGLONG from = HasSelection(state) ? SelectionStart(state) + (options.up ? 0 : 1) : TopLineStart(state);
    if (state->readFailed)
        return FindResult::Stopped;
    const ULONGLONG size = state->fileSize;
    const ULONGLONG span = options.wrapAround ? size : options.up ? from : size - std::min(from, size);
    LongOperation operation(state, SearchingText, 0, span);
    ByteSource source(state, &operation);
    if (!source.Open())
        return FindResult::Stopped;
    const ULONGLONG all = source.size() + 1;
    ULONGLONG done = 0, found = 0;
    // The first pass from the start point to one end, the second (wrap around) from the other end back.
    FindResult result = options.up ? ScanRange(p, source, 0, from, true, &done, &found)
                                   : ScanRange(p, source, from, all, false, &done, &found);
    if (result == FindResult::NotFound && options.wrapAround)
        result = options.up ? ScanRange(p, source, from, all, true, &done, &found)
                            : ScanRange(p, source, 0, from, false, &done, &found);
    if (operation.cancelled())
        return FindResult::Stopped;
    if (result == FindResult::Found) {
        *start = found;
        *stop = found + p.length;
    }
    return result;
}

bool ShowMatch(ViewState* state, ULONGLONG start, ULONGLONG stop)
{
    Page page = PageOf(state, start);
    if (state->readFailed)
        return false;
    const bool onPage = state->linesPerPage > 0 && start >= page.top && stop <= page.end;
    ULONGLONG rowStart = page.rowStart;
    if (!onPage) {
        const MoveResult moved = MoveToOffset(state, start);
        if (moved == MoveResult::Stopped)
            return false;
        rowStart = TopLineStart(state);
        InvalidateRect(state->window, nullptr, FALSE);
    }
    SetSelection(state, start, stop);
    ShiftToShow(state, rowStart, start, stop);
    // The walks above left the cursor inside the page; the paint puts it back at the page's end.
    InvalidateRect(state->window, nullptr, FALSE);
    return true;
}

FindResult FindAndShow(ViewState* state, const WCHAR* text, const FindOptions& options)
{
    ULONGLONG start = 0, stop = 0;
    const FindResult result = FindText(state, text, options, &start, &stop);
    if (result == FindResult::NotFound) {
        ShowNotFound(state->window, text);
        return result;
    }
    if (result == FindResult::Found && !ShowMatch(state, start, stop))
        return FindResult::Stopped;
    return result;
}
