#include <algorithm>

#include "filewindow/filewindow.h"
#include "layout/layout.h"
#include "navigation/navigation.h"
#include "window/progress.h"

namespace {

constexpr char ReadingText[] = "Reading...";

ULONGLONG Position(const ViewState* state)
{
    return state->bufferStart + state->cursor;
}

// Walks on from the block start the cursor stands on, line by line, recording the block starts it
// passes, until `reached` says the top line (just walked over) is the one wanted.
template <typename Reached>
MoveResult WalkToLine(ViewState* state, const TopLine& before, ULONGLONG to, Reached reached)
{
    LongOperation operation(state, ReadingText, Position(state), to);
    operation.Step(Position(state));
    MoveResult result = MoveResult::OnLine;
    {
        ViewFontDC view(state->window);
        // Each line is counted once walked, so a walk past the last line of a block enters the next
        // one at the next SkipLine, which records its start.
        while (!operation.cancelled()) {
            if (!SkipLine(state, view.dc())) {
                result = MoveResult::OnLastLine;
                break;
            }
            if (reached(state))
                break;
            ++state->lineInBlock;
        }
    }
    if (operation.cancelled()) {
        before.Restore(state);
        // The page is painted again as it was, which also puts the walk position back at its end.
        InvalidateRect(state->window, nullptr, FALSE);
        return MoveResult::Stopped;
    }
    return result;
}

}  // namespace

MoveResult MoveToOffset(ViewState* state, ULONGLONG offset)
{
    const TopLine before(state);
    if (!ReturnToBlockStart(state))
        return MoveResult::Stopped;
    // Entries past the top line's block may be left from another file or layout: only those at or
    // before it are known, and the walk goes back among them, never forward.
    CHECK_INDEX(state->block, BlockCapacity);
    const DWORD topBlock = state->block;
    while (state->block > 0 && state->blockStarts[state->block] > offset) {
        --state->block;
        CHECK_INDEX(state->block, BlockCapacity);
    }
    state->lineInBlock = 0;
    if (state->block != topBlock && !ReturnToBlockStart(state)) {
        before.Restore(state);
        return MoveResult::Stopped;
    }
    return WalkToLine(state, before, offset, [offset](const ViewState* s) { return Position(s) > offset; });
}

MoveResult MoveToLine(ViewState* state, ULONGLONG line)
{
    const TopLine before(state);
    // From the last recorded block start at or before the line, among those known (see above).
    const ULONGLONG block = std::min<ULONGLONG>(line / state->blockLength, state->block);
    state->block = static_cast<DWORD>(block);
    state->lineInBlock = 0;
    if (!ReturnToBlockStart(state)) {
        before.Restore(state);
        return MoveResult::Stopped;
    }
    // Where the line lies is not known before the walk: the bar runs to the file's end.
    return WalkToLine(state, before, state->fileSize, [line](const ViewState* s) {
        return static_cast<ULONGLONG>(s->block) * s->blockLength + s->lineInBlock >= line;
    });
}
