#include "invariants.h"

#include "harness.h"
#include "layout/layout.h"

namespace testing_support {

void Invariants::SetText(std::string text)
{
    text_ = std::move(text);
    starts_.clear();
}

void Invariants::Reloaded()
{
    highest_ = 0;
    blockLength_ = LinesPerBlock;
    layoutKnown_ = true;
}

const std::vector<DWORD>& Invariants::StartsFor(const ViewState* state)
{
    const auto key = std::make_tuple(state->wordWrap ? 1 : 0, state->wordWrap ? state->clientWidth : 0,
                                     std::string(viewFont.lfFaceName), viewFont.lfHeight);
    auto found = starts_.find(key);
    if (found != starts_.end())
        return found->second;
    HDC screen = GetDC(nullptr);
    HFONT font = CreateFontIndirectA(&viewFont);
    HGDIOBJ previous = SelectObject(screen, font);
    std::vector<DWORD> starts = ReferenceLineStarts(text_, state->wordWrap != 0, state->clientWidth, screen);
    SelectObject(screen, previous);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    return starts_.emplace(key, std::move(starts)).first->second;
}

::testing::AssertionResult Invariants::Check(const ViewState* state)
{
    if (state->bufferStart % HalfSize != 0)
        return ::testing::AssertionFailure() << "bufferStart " << state->bufferStart << " is not a multiple of HalfSize";
    if (state->cursor > BufferSize)
        return ::testing::AssertionFailure() << "cursor " << state->cursor << " outside the buffer";
    if (state->block >= BlockCapacity)
        return ::testing::AssertionFailure() << "block " << state->block << " outside the table";
    if (state->blockLength < LinesPerBlock || state->blockLength % LinesPerBlock != 0)
        return ::testing::AssertionFailure() << "block length " << state->blockLength;
    if (state->lineInBlock >= state->blockLength)
        return ::testing::AssertionFailure()
               << "lineInBlock " << state->lineInBlock << " not below the block length " << state->blockLength;
    // Each thinning halves the entries in use.
    for (; blockLength_ < state->blockLength; blockLength_ *= 2)
        highest_ /= 2;
    if (state->block > highest_)
        highest_ = state->block;
    if (state->blockStarts[0] != 0)
        return ::testing::AssertionFailure() << "blockStarts[0] is " << state->blockStarts[0];
    // After a layout change the entries above the top line's block may still be the old layout's:
    // a walk in the new one rewrites them before anything reads them, but may pass the old ones.
    const DWORD ordered = layoutKnown_ ? highest_ : state->block;
    for (DWORD k = 1; k <= ordered; ++k)
        if (state->blockStarts[k] < state->blockStarts[k - 1])
            return ::testing::AssertionFailure() << "blockStarts[" << k << "] " << state->blockStarts[k]
                                                 << " below blockStarts[" << k - 1 << "] " << state->blockStarts[k - 1];
    if (!layoutKnown_ || state->commentMode || !state->loaded || state->fileSize != text_.size())
        return ::testing::AssertionSuccess();
    const std::vector<DWORD>& starts = StartsFor(state);
    for (DWORD k = 0; k <= highest_; ++k) {
        const ULONGLONG line = static_cast<ULONGLONG>(k) * state->blockLength;
        // A block may start at the end of the file, after its last line.
        const DWORD expected = line < starts.size() ? starts[line] : static_cast<DWORD>(text_.size());
        if (line > starts.size() || state->blockStarts[k] != expected)
            return ::testing::AssertionFailure() << "blockStarts[" << k << "] is " << state->blockStarts[k]
                                                 << ", display line " << line << " starts at " << expected;
    }
    const ULONGLONG top = static_cast<ULONGLONG>(state->block) * state->blockLength + state->lineInBlock;
    // The top line is a line of the file, or the empty line after its last line feed.
    if (top > starts.size() || (top == starts.size() && top > 0 && !text_.empty() && text_.back() != '\n'))
        return ::testing::AssertionFailure() << "top line " << top << " past the file's " << starts.size()
                                             << " display lines";
    return ::testing::AssertionSuccess();
}

}  // namespace testing_support
