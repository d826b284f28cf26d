#include "filewindow/filewindow.h"
#include "layout/layout.h"
#include "navigation/navigation.h"
#include "selection/selection.h"

namespace {

bool IsWordBreak(WCHAR unit)
{
    return unit == L' ' || unit == L'\t' || unit == L'-';
}

// The first unit of character k of the row.
WCHAR FirstUnit(const RowText& row, int k)
{
    return row.text[k > 0 ? row.ends[k - 1] : 0];
}

// The word of the row around character k, or that character alone when it is a break.
void WordAround(const RowText& row, int k, HitResult* hit)
{
    int first = k;
    int last = k;
    if (!IsWordBreak(FirstUnit(row, k))) {
        while (first > 0 && !IsWordBreak(FirstUnit(row, first - 1)))
            --first;
        while (last + 1 < row.count && !IsWordBreak(FirstUnit(row, last + 1)))
            ++last;
    }
    hit->wordStart = row.starts[first];
    hit->wordStop = row.starts[last + 1];
}

}  // namespace

bool HitTest(ViewState* state, POINT point, HitResult* hit)
{
    if (!ReadyToMove(state) || lineHeight <= 0)
        return false;
    const int rows = state->linesPerPage > 0 ? state->linesPerPage : 1;
    int target = point.y >= 0 ? point.y / lineHeight : 0;
    if (target >= rows)
        target = rows - 1;
    if (!ReturnToBlockStart(state))
        return false;
    ViewFontDC view(state->window);
    HDC dc = view.dc();
    for (DWORD i = 0; i < state->lineInBlock; ++i)
        LayOutLine(state, dc, 0, 0);
    for (int row = 0; row < target; ++row)
        LayOutLine(state, dc, row, 0);
    ULONGLONG starts[LineChars + 1];
    RowText text;
    text.starts = starts;
    text.marking = false;
    CollectRow(state, dc, &text);
    if (state->readFailed)
        return false;
    // The boundary whose x is nearest: the first at or right of the point, or the one before it.
    const int x = point.x - (state->columnShift * avgCharWidth + 3);
    int low = 0;
    int high = text.count;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (RowTextX(state, dc, text, middle) < x)
            low = middle + 1;
        else
            high = middle;
    }
    int nearest = low;
    if (low > 0) {
        const int right = RowTextX(state, dc, text, low);
        const int left = RowTextX(state, dc, text, low - 1);
        if (low == text.count && x > right)
            nearest = low;
        else if (x - left < right - x)
            nearest = low - 1;
    }
    hit->boundary = starts[nearest];
    hit->wordStart = hit->wordStop = hit->boundary;
    // The character under the point is the one whose cell holds it.
    const int under = low > 0 && (low == text.count || RowTextX(state, dc, text, low) > x) ? low - 1 : low;
    if (x >= 0 && under < text.count && x < RowTextX(state, dc, text, text.count))
        WordAround(text, under, hit);
    // The walk ends where a paint leaves it, at the page's end, which the moves down look at.
    for (int row = target + 1; row < state->linesPerPage; ++row)
        LayOutLine(state, dc, row, 0);
    return true;
}
