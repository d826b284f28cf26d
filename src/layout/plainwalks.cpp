// The walk as first written, one character and one width at a time: what the quick walks are
// held to. Compiled into the checked build only.
#include "filewindow/filewindow.h"
#include "layout/layout.h"
#include "text/text.h"

bool plainWalks = false;

int SkipCharByChar(ViewState* state, HDC dc)
{
    const bool wide = IsWide(state->encoding);
    int count = 0;
    TextChar c;
    while (PeekChar(state, &c)) {
        if (c.code != LineFeed && c.code != CarriageReturn && c.code != ByteOrderMark) {
            ++count;
            if (state->wordWrap && AdvancePenBy(dc, c.code, wide) > state->clientWidth) {
                BreakAtWord(state, &count);
                return 1;
            }
        }
        state->cursor += c.length;
        if (c.code == LineFeed)
            return 1;
    }
    return 0;
}
