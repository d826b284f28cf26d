// Where display lines end, how a page is painted, and the view font.
#pragma once

#include "window/viewstate.h"

enum PenMode { PenAdvance = 100, PenReset = 200 };

int AdvancePen(HDC dc, BYTE character, int mode);
void LayOutLine(ViewState* state, HDC dc, int row, int paint);
// 1 when a line feed or a wrap ended the line; 0 when the end of the file came first.
int SkipLine(ViewState* state, HDC dc);
void BreakAtWord(ViewState* state, int* count);
// Moves the top line into the next block and records where it starts; the only place the table thins.
void EnterNextBlock(ViewState* state);

void PaintIfLoaded(HDC dc, ViewState* state);
void PaintPage(ViewState* state, HDC dc);

HFONT SelectViewFont(HDC dc);
void UpdateTextMetrics(HWND window);

// While a ViewFontDC holds a device context, the walks ask it for each character's width once, not
// once per byte; a context held by none is asked every time. Holding starts with no width known.
HDC CharWidthsHolder();
void HoldCharWidths(HDC dc);

// The view font selected into a device context for one operation: restored, deleted and,
// when the holder got the context itself, released, in that order.
class ViewFontDC {
public:
    explicit ViewFontDC(HWND window) : window_(window), dc_(GetDC(window)) { Select(); }
    explicit ViewFontDC(HDC dc) : window_(nullptr), dc_(dc) { Select(); }
    ~ViewFontDC()
    {
        HoldCharWidths(outerHolder_);
        DeleteObject(SelectObject(dc_, previous_));
        if (window_ != nullptr)
            ReleaseDC(window_, dc_);
    }
    ViewFontDC(const ViewFontDC&) = delete;
    ViewFontDC& operator=(const ViewFontDC&) = delete;
    HDC dc() const { return dc_; }

private:
    void Select()
    {
        previous_ = SelectViewFont(dc_);
        outerHolder_ = CharWidthsHolder();
        HoldCharWidths(dc_);
    }
    HWND window_;
    HDC dc_;
    HGDIOBJ previous_ = nullptr;
    HDC outerHolder_ = nullptr;  // a holder this one is nested in, whose widths it forgets too
};
