#include <cstring>

#include "layout/font.h"
#include "text/text.h"

WORD basicGlyphs[0x10000];

namespace {

// Tried in this order for a character the view font lacks: faces Windows ships, then the ones
// the test machines install (DejaVu for Greek, Cyrillic and box drawing, WenQuanYi for CJK).
constexpr const WCHAR* FallbackFaces[] = {
    L"Segoe UI", L"Segoe UI Symbol", L"Microsoft YaHei", L"MS Gothic", L"Arial Unicode MS",
    L"DejaVu Sans", L"WenQuanYi Micro Hei",
};
constexpr int FaceCount = sizeof FallbackFaces / sizeof FallbackFaces[0];

constexpr WORD Known = GlyphKnown;
constexpr int FaceShift = GlyphFaceShift;
constexpr WORD WidthMask = GlyphWidthMask;

// The few characters beyond the Basic Multilingual Plane that come up, asked once each.
struct OtherGlyph {
    UINT code;      // 0: free
    WORD glyph;
};
constexpr DWORD OtherCount = 256;
OtherGlyph otherGlyphs[OtherCount];
LOGFONTA glyphsFont;  // the view font the tables were asked for
// The fallback fonts of the held context, made at their first use in a holding and deleted when it ends.
HFONT heldFallbacks[FaceCount + 1];
HDC fallbacksFor;

// A fallback font to draw with in the context; owned is set when the caller must delete it.
HFONT FallbackFontFor(HDC dc, int face, bool* owned)
{
    *owned = false;
    if (face < 1 || face > FaceCount)
        return nullptr;
    if (dc == nullptr || dc != CharWidthsHolder()) {
        *owned = true;
        return CreateFallbackFont(face);
    }
    if (fallbacksFor != dc)
        ReleaseFallbackFonts();
    fallbacksFor = dc;
    if (heldFallbacks[face] == nullptr)
        heldFallbacks[face] = CreateFallbackFont(face);
    return heldFallbacks[face];
}

// Faces the system put another in place of: not installed, never tried again for this view font.
bool faceMissing[FaceCount];

WORD Pack(WideGlyph glyph)
{
    const int width = glyph.width < 0 ? 0 : (glyph.width > WidthMask ? WidthMask : glyph.width);
    return static_cast<WORD>(Known | glyph.face << FaceShift | width);
}

WideGlyph Unpack(WORD packed)
{
    return {packed & WidthMask, (packed & ~(Known | GlyphUnmeasured)) >> FaceShift};
}

bool HasGlyph(HDC dc, const WCHAR* units, int count)
{
    WORD indices[2] = {};
    if (GetGlyphIndicesW(dc, units, count, indices, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
        return false;
    for (int i = 0; i < count; ++i)
        if (indices[i] == 0xFFFF)
            return false;
    return true;
}

// The width as TabbedTextOutW advances over the character.
int ExtentOf(HDC dc, const WCHAR* units, int count)
{
    SIZE size{};
    return GetTextExtentPoint32W(dc, units, count, &size) ? size.cx : avgCharWidth;
}

// Whether the context's font is the face asked for, not one the system put in its place.
bool IsFace(HDC dc, const WCHAR* face)
{
    WCHAR name[LF_FACESIZE] = {};
    return GetTextFaceW(dc, LF_FACESIZE, name) > 0 && lstrcmpiW(name, face) == 0;
}

}  // namespace

void ReleaseFallbackFonts()
{
    for (HFONT& font : heldFallbacks) {
        if (font != nullptr)
            DeleteObject(font);
        font = nullptr;
    }
    fallbacksFor = nullptr;
}

void KeepGlyphsFor(const LOGFONTA& font)
{
    if (memcmp(&font, &glyphsFont, sizeof font) == 0)
        return;
    memset(basicGlyphs, 0, sizeof basicGlyphs);
    memset(otherGlyphs, 0, sizeof otherGlyphs);
    memset(faceMissing, 0, sizeof faceMissing);
    glyphsFont = font;
}

HFONT CreateFallbackFont(int face)
{
    if (face < 1 || face > FaceCount)
        return nullptr;
    LOGFONTW font{};
    font.lfHeight = viewFont.lfHeight;
    font.lfWeight = viewFont.lfWeight;
    font.lfItalic = viewFont.lfItalic;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfQuality = viewFont.lfQuality;
    lstrcpynW(font.lfFaceName, FallbackFaces[face - 1], LF_FACESIZE);
    return CreateFontIndirectW(&font);
}

WideGlyph AskGlyph(HDC dc, UINT code)
{
    WCHAR units[2];
    const int count = ToUnits(code, units);
    if (HasGlyph(dc, units, count))
        return {ExtentOf(dc, units, count), 0};
    for (int face = 1; face <= FaceCount; ++face) {
        if (faceMissing[face - 1])
            continue;
        HFONT font = CreateFallbackFont(face);
        if (font == nullptr)
            continue;
        HGDIOBJ previous = SelectObject(dc, font);
        WideGlyph glyph = {-1, face};
        if (previous != nullptr && !IsFace(dc, FallbackFaces[face - 1]))
            faceMissing[face - 1] = true;
        else if (previous != nullptr && HasGlyph(dc, units, count))
            glyph.width = ExtentOf(dc, units, count);
        if (previous != nullptr)
            SelectObject(dc, previous);
        DeleteObject(font);
        if (glyph.width >= 0)
            return glyph;
    }
    // No face has it: the view font draws what it draws for a missing character.
    return {ExtentOf(dc, units, count), 0};
}

WideGlyph GlyphOf(HDC dc, UINT code)
{
    if (dc == nullptr || dc != CharWidthsHolder() || PlainWalks())
        return AskGlyph(dc, code);
    if (code < 0x10000) {
        WORD& known = basicGlyphs[code];
        if (known == 0)
            known = Pack(AskGlyph(dc, code));
        return Unpack(known);
    }
    for (DWORD probe = 0; probe < OtherCount; ++probe) {
        OtherGlyph& other = otherGlyphs[(code + probe) % OtherCount];
        if (other.code == code)
            return Unpack(other.glyph);
        if (other.code == 0) {
            other.code = code;
            other.glyph = Pack(AskGlyph(dc, code));
            return Unpack(other.glyph);
        }
    }
    // The few slots are taken: asked every time, memory stays fixed.
    return AskGlyph(dc, code);
}

int DrawWideText(HDC dc, int x, int y, const WCHAR* text, int units, int tabOrigin)
{
    int pen = x;
    int start = 0;
    while (start < units) {
        // A run of characters drawn from one font, placed where the one before ended.
        int face = -1;
        int end = start;
        bool blank = true;
        while (end < units) {
            UINT code = text[end];
            int length = 1;
            if (code >= 0xD800 && code <= 0xDBFF && end + 1 < units && text[end + 1] >= 0xDC00 && text[end + 1] <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (text[end + 1] - 0xDC00);
                length = 2;
            }
            const int its = code < 256 ? 0 : GlyphOf(dc, code).face;
            if (face >= 0 && its != face)
                break;
            face = its;
            blank = blank && code == ' ';
            end += length;
        }
        // Blanks between runs of other fonts draw nothing: a call per word boundary would cost
        // more than the words' own.
        if (blank && face == 0 && start > 0 && end < units) {
            SIZE size{};
            pen += GetTextExtentPoint32W(dc, text + start, end - start, &size) ? size.cx : 0;
            start = end;
            continue;
        }
        bool owned = false;
        HFONT font = face > 0 ? FallbackFontFor(dc, face, &owned) : nullptr;
        HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
        const LONG drawn = TabbedTextOutW(dc, pen, y, text + start, end - start, TabStopCount, tabStops, tabOrigin);
        pen += LOWORD(drawn);
        if (previous != nullptr)
            SelectObject(dc, previous);
        if (owned && font != nullptr)
            DeleteObject(font);
        start = end;
    }
    return pen - x;
}
