/*
 * Selects the view font into a context and derives from its metrics the shared sizes used for
 * layout.
 */
#include "layout/font.h"

HFONT SelectViewFont(HDC dc)
{
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    HFONT font = CreateFontIndirectA(&viewFont);
    if (font == nullptr)
        return nullptr;
    HGDIOBJ previous = SelectObject(dc, font);
    // The caller gets only null here and could not delete the font.
    if (previous == nullptr)
        DeleteObject(font);
    return static_cast<HFONT>(previous);
}

void UpdateTextMetrics(HWND window)
{
    TEXTMETRICA metrics{};
    {
        ViewFontDC view(window);
        GetTextMetricsA(view.dc(), &metrics);
    }
    avgCharWidth = metrics.tmAveCharWidth;
    lineHeight = metrics.tmHeight + 1;
    // With an average width of 7 the stops are 0, 56, 112.
    for (int i = 0; i < TabStopCount; ++i)
        tabStops[i] = i * 8 * avgCharWidth;
}
