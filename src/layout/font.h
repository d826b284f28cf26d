// The view font in a device context, its metrics, and the widths the walks measure with.
#pragma once

#include "window/viewstate.h"

// Puts a font made from viewFont into the context and returns the font it displaced; null, with
// nothing selected, when the font cannot be made.
HFONT SelectViewFont(HDC dc);
void UpdateTextMetrics(HWND window);

// While a ViewFontDC holds a device context, the walks ask it for the characters' widths once, not
// once per byte; a context held by none is asked every time. Holding starts with no width known.
HDC CharWidthsHolder();
void HoldCharWidths(HDC dc);
// What a walk does with a byte, and by how much a measured one moves the pen.
enum class StepKind : BYTE { Measured, TabStop, LineEnd, Dropped };
struct CharStep {
    int width;      // pixels, for a measured byte
    StepKind kind;
};
// Each byte's step in the held context, asked for at the first call of a holding; null when this
// context is not the held one.
const CharStep* HeldCharSteps(HDC dc);
// The same for the first 256 characters of Unicode, which the decoding modes measure.
const CharStep* HeldWideSteps(HDC dc);

// The view font selected into a device context for one operation: restored, deleted and, when the
// holder got the context itself, released, in that order.
class ViewFontDC {
public:
    // The window's context (the screen's for null), got here and released here.
    explicit ViewFontDC(HWND window) : window_(window), dc_(GetDC(window)), ownsDC_(true) { Select(); }
    // A context the caller got and keeps.
    explicit ViewFontDC(HDC dc) : window_(nullptr), dc_(dc), ownsDC_(false) { Select(); }
    ~ViewFontDC()
    {
        HoldCharWidths(outerHolder_);
        if (previous_ != nullptr)
            DeleteObject(SelectObject(dc_, previous_));
        if (ownsDC_)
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
    bool ownsDC_;                // the context came from GetDC here
    HGDIOBJ previous_ = nullptr; // what the view font displaced; null when none was selected
    HDC outerHolder_ = nullptr;  // a holder this one is nested in, whose widths it forgets too
};
