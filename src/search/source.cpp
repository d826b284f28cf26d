#include "search/source.h"

#include <algorithm>

#include "filewindow/filewindow.h"
#include "search/search.h"

DWORD searchWindow = ReadAhead::Size;

namespace {

constexpr DWORD MinimumWindow = 4096;

}  // namespace

ByteSource::ByteSource(ViewState* state, LongOperation* operation) : state_(state), operation_(operation) {}

bool ByteSource::Open()
{
    if (state_->commentMode) {
        size_ = state_->fileSize < BufferSize ? state_->fileSize : BufferSize;
        window_ = BufferSize;
        return true;
    }
    // The long operation's read-ahead is the one buffer the search reads through; the slides do
    // not read ahead meanwhile, and nothing it held is kept.
    ReadAhead* ahead = operation_->readAhead();
    ahead->length = 0;
    if (ahead->bytes == nullptr)
        return false;
    // Never so small that a window cannot hold the longest pattern with a character either side.
    window_ = std::max<DWORD>(std::min(searchWindow, ReadAhead::Size), MinimumWindow);
    DWORD got = 0;
    if (!ReadFileBytes(state_, 0, ahead->bytes, 0, &got))
        return false;
    size_ = state_->fileSize;
    return true;
}

bool ByteSource::Fetch(ULONGLONG offset, DWORD count, const BYTE** data, DWORD* got)
{
    *got = 0;
    if (offset >= size_)
        return true;
    count = static_cast<DWORD>(std::min<ULONGLONG>(std::min(count, window_), size_ - offset));
    if (state_->commentMode) {
        *data = state_->buffer + offset;
        *got = count;
        return !operation_->cancelled();
    }
    BYTE* bytes = operation_->readAhead()->bytes;
    // The size was taken when the search began; a short read takes it again.
    if (!ReadFileBytes(state_, offset, bytes, count, got, true) || operation_->cancelled())
        return false;
    *data = bytes;
    // Truncated meanwhile: the file ends where the read did.
    if (*got < count)
        size_ = offset + *got;
    return true;
}

void ByteSource::Progress(ULONGLONG done)
{
    operation_->Step(done);
}

LineFeedRule LineFeedsOf(TextEncoding encoding)
{
    return {encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be, encoding == TextEncoding::Utf16Be};
}
