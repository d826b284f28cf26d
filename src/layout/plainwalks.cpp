// The walk as first written, one byte and one width at a time: what the quick walks are held to.
// Compiled into the checked build only.
#include "filewindow/filewindow.h"
#include "layout/layout.h"

bool plainWalks = false;

int SkipByteByByte(ViewState* state, HDC dc)
{
    int count = 0;
    while (!AtEndOfFile(state)) {
        if (!BringCursorIntoBuffer(state))
            return 0;
        CHECK_INDEX(state->cursor, BufferSize);
        const BYTE byte = state->buffer[state->cursor];
        if (byte != LineFeed && byte != CarriageReturn) {
            ++count;
            if (state->wordWrap && AdvancePen(dc, byte, PenAdvance) > state->clientWidth) {
                BreakAtWord(state, &count);
                return 1;
            }
        }
        ++state->cursor;
        if (byte == LineFeed)
            return 1;
    }
    return 0;
}
