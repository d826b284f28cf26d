#include "layout/layout.h"

HFONT SelectViewFont(HDC dc)
{
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    HFONT font = CreateFontIndirectA(&viewFont);
    return static_cast<HFONT>(SelectObject(dc, font));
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
    for (int i = 0; i < TabStopCount; ++i)
        tabStops[i] = i * 8 * avgCharWidth;
}
