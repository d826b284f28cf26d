// What a search or a line count reads: the file, a window at a time, through the one buffer the long
// operation holds; in a comment window the comment, which the text buffer holds whole.
#pragma once

#include "window/progress.h"
#include "window/viewstate.h"

class ByteSource {
public:
    ByteSource(ViewState* state, LongOperation* operation);
    // Takes the file's size anew; false when the file cannot be read or no buffer could be had.
    bool Open();
    // Up to count (at most window()) bytes from the offset, fewer at the end; false when cancelled or
    // unreadable. A short read ends the file there for the rest of the operation.
    bool Fetch(ULONGLONG offset, DWORD count, const BYTE** data, DWORD* got);
    ULONGLONG size() const { return size_; }
    DWORD window() const { return window_; }
    // The operation has come this far (bytes, from 0 to what it said it would read).
    void Progress(ULONGLONG done);

private:
    ViewState* state_;
    LongOperation* operation_;
    ULONGLONG size_ = 0;
    DWORD window_ = 0;
};

// Where a line feed ends a line in the encoding: the byte 0x0A, or in UTF-16 the unit 0x000A.
struct LineFeedRule {
    bool utf16;
    bool bigEndian;
};
LineFeedRule LineFeedsOf(TextEncoding encoding);
