// Where display lines end and how a page is painted.
#pragma once

#include "layout/font.h"
#include "window/viewstate.h"

enum PenMode { PenAdvance = 100, PenReset = 200 };

constexpr BYTE LineFeed = 0x0A;
constexpr BYTE CarriageReturn = 0x0D;

int AdvancePen(HDC dc, BYTE character, int mode);
// AdvancePen by a character the reader gave: a byte in ANSI mode, a code point (wide) in the others.
int AdvancePenBy(HDC dc, UINT code, bool wide);
void LayOutLine(ViewState* state, HDC dc, int row, int paint);

// A display line as LayOutLine collects it for a row.
struct RowText {
    WCHAR text[2 * LineChars];  // the characters as UTF-16; in ANSI mode one unit per byte
    WORD ends[LineChars];       // units of text up to and including character k
    int count;                  // characters collected, 0 ... LineChars
    ULONGLONG* starts;          // null, or LineChars + 1 offsets: where character k starts; entry count, where the row's text ends
    bool marking;               // find the selected characters
    int firstSelected;          // the selected characters shown, -1 ... -1 when none
    int lastSelected;
    bool lineEndSelected;       // the line feed that ends the row is selected
};
// LayOutLine's walk without the paint: the cursor moves over the display line.
void CollectRow(ViewState* state, HDC dc, RowText* row);
// Pixels from the row's text start to where character k begins, as the row is drawn.
int RowTextX(const ViewState* state, HDC dc, const RowText& row, int k);
// 1 when a line feed or a wrap ended the line; 0 when the end of the file came first.
int SkipLine(ViewState* state, HDC dc);
void BreakAtWord(ViewState* state, int* count);
// Moves the top line into the next block and records where it starts; the only place the table thins.
void EnterNextBlock(ViewState* state);

void PaintIfLoaded(HDC dc, ViewState* state);
// What PaintIfLoaded draws; public for the tests, which paint into a context of their own.
void PaintPage(ViewState* state, HDC dc);

#ifdef TQV_CHECKED
// SkipLine one character and one width at a time (plainwalks.cpp).
int SkipCharByChar(ViewState* state, HDC dc);
#endif
