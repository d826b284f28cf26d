// Encodings: choosing one for a file, decoding characters from the buffer, and the widths of the
// characters beyond the first 256. The walks reach the file's bytes through the reader here only.
#pragma once

#include "window/viewstate.h"

constexpr int EncodingCount = 5;
constexpr UINT Replacement = 0xFFFD;
// Not a character: the byte-order mark at the file's start, which no walk shows, counts or measures.
constexpr UINT ByteOrderMark = 0x110000;
// Bytes that always hold a whole character of any encoding.
constexpr DWORD LongestChar = 4;

// One character of the file.
struct TextChar {
    UINT code;      // its code point; in ANSI mode the byte itself
    DWORD length;   // bytes it takes, 1 ... LongestChar
};

inline bool IsWide(TextEncoding encoding)
{
    return encoding != TextEncoding::Ansi;
}

// Bytes the reader must see to be sure of a whole character.
inline DWORD LongestCharOf(TextEncoding encoding)
{
    return encoding == TextEncoding::Ansi || encoding == TextEncoding::Oem ? 1 : LongestChar;
}

// The character of OEM code page byte b.
extern WCHAR oemChars[256];

// The UTF-8 character at p, of the left bytes there (at least 1). A byte that does not begin a
// whole, shortest, valid sequence is one U+FFFD of one byte.
inline TextChar DecodeUtf8(const BYTE* p, DWORD left)
{
    const UINT b = p[0];
    if (b < 0x80)
        return {b, 1};
    if (b >= 0xC2 && b <= 0xDF) {
        if (left >= 2 && (p[1] & 0xC0) == 0x80)
            return {(b & 0x1F) << 6 | (p[1] & 0x3F), 2};
    } else if (b >= 0xE0 && b <= 0xEF) {
        if (left >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            const UINT code = (b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
            if (code >= 0x800 && (code < 0xD800 || code > 0xDFFF))
                return {code, 3};
        }
    } else if (b >= 0xF0 && b <= 0xF4) {
        if (left >= 4 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80 && (p[3] & 0xC0) == 0x80) {
            const UINT code = (b & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
            if (code >= 0x10000 && code <= 0x10FFFF)
                return {code, 4};
        }
    }
    return {Replacement, 1};
}

inline UINT Utf16Unit(const BYTE* p, bool bigEndian)
{
    return bigEndian ? (UINT{p[0]} << 8 | p[1]) : (UINT{p[1]} << 8 | p[0]);
}

// The UTF-16 character at p, of the left bytes there (at least 1): a pair of surrogates is one
// character of four bytes, a lone surrogate U+FFFD of two, an odd last byte U+FFFD of one.
inline TextChar DecodeUtf16(const BYTE* p, DWORD left, bool bigEndian)
{
    if (left < 2)
        return {Replacement, 1};
    const UINT unit = Utf16Unit(p, bigEndian);
    if (unit < 0xD800 || unit > 0xDFFF)
        return {unit, 2};
    if (unit <= 0xDBFF && left >= 4) {
        const UINT low = Utf16Unit(p + 2, bigEndian);
        if (low >= 0xDC00 && low <= 0xDFFF)
            return {0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), 4};
    }
    return {Replacement, 2};
}

// A character as UTF-16: one unit, or a pair of surrogates past U+FFFF; returns how many.
inline int ToUnits(UINT code, WCHAR* units)
{
    if (code < 0x10000) {
        units[0] = static_cast<WCHAR>(code);
        return 1;
    }
    code -= 0x10000;
    units[0] = static_cast<WCHAR>(0xD800 + (code >> 10));
    units[1] = static_cast<WCHAR>(0xDC00 + (code & 0x3FF));
    return 2;
}

// The character at p in the encoding, of the left bytes there (at least 1).
inline TextChar DecodeChar(TextEncoding encoding, const BYTE* p, DWORD left)
{
    switch (encoding) {
    case TextEncoding::Oem: return {oemChars[p[0]], 1};
    case TextEncoding::Utf8: return DecodeUtf8(p, left);
    case TextEncoding::Utf16Le: return DecodeUtf16(p, left, false);
    case TextEncoding::Utf16Be: return DecodeUtf16(p, left, true);
    default: return {p[0], 1};
    }
}

// encoding.cpp
// The encoding of a file from its first bytes (count of them; whole: they are all of the file), and
// the length of its byte-order mark (0 when it has none).
TextEncoding DetectEncoding(const BYTE* bytes, DWORD count, bool whole, DWORD* markLength);
// At a load, with the first bytes in the buffer: detects the encoding unless the user chose one,
// and finds the mark that encoding hides.
void ChooseEncoding(ViewState* state);
// F8: the next encoding in the cycle, kept by later loads until the next DispFile; shown from the top.
void NextEncoding(ViewState* state);
// The context menu's choice: that encoding, kept as F8's is; shown from the top.
void UseEncoding(ViewState* state, TextEncoding encoding);

// reader.cpp
// The character at the cursor, whole in the buffer (sliding forward as needed); false at the end
// of the file or when a read failed. The cursor does not move.
bool PeekChar(ViewState* state, TextChar* c);
// Moves the cursor back onto the start of the character before it (sliding back as needed);
// false when the buffer could not be slid.
bool StepBackChar(ViewState* state, TextChar* c);

// widths.cpp
// How a character beyond the first 256 is drawn: its width, and the font it is drawn from.
struct WideGlyph {
    int width;      // pixels
    int face;       // 0: the view font; k: the k-th face of the fallback list
};
// What is known of each character of the Basic Multilingual Plane in the view font: 0 when not
// yet asked, else GlyphKnown with the face and the width packed in. The first 256 are filled by the
// wrapped walk from the held widths, the tab, CR and LF marked GlyphUnmeasured.
extern WORD basicGlyphs[0x10000];
constexpr WORD GlyphKnown = 0x8000;
constexpr WORD GlyphUnmeasured = 0x4000;
constexpr int GlyphFaceShift = 11;
constexpr WORD GlyphWidthMask = 0x07FF;
// For a context holding the view font, kept for the view font once asked; any other context, or
// the plain walks, is asked every time.
WideGlyph GlyphOf(HDC dc, UINT code);
// What the context says of the character, asked now.
WideGlyph AskGlyph(HDC dc, UINT code);
// Starts the table afresh when the view font is not the one it was asked for.
void KeepGlyphsFor(const LOGFONTA& font);
// The view font at its height in fallback face k (1 ...), for the caller to delete; null when it cannot be made.
HFONT CreateFallbackFont(int face);
// Deletes the fallback fonts the held context drew with; every change of holding does.
void ReleaseFallbackFonts();
// Draws the text as TabbedTextOutW would in the context's font, the characters that font lacks from
// their fallback fonts; the pixels it advanced.
int DrawWideText(HDC dc, int x, int y, const WCHAR* text, int units, int tabOrigin);
