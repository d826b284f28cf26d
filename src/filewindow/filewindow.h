// The text buffer and the reads that slide it over the viewed file.
#pragma once

#include "window/viewstate.h"

enum SlideDirection { SlideBackward = 0, SlideForward = 1 };

// "Unable to open %s." with the whole path, captioned "Error", owned by the window.
void ShowOpenError(HWND owner, const char* path);

int AllocTextBuffer(ViewState* state);
// The viewed file for reading: within a message being handled it stays open from its first read
// on; otherwise each read opens it anew. Null when it cannot be opened, which is said once per
// action. Every open is given back with DoneWithFile.
HANDLE OpenViewedFile(ViewState* state);
void DoneWithFile(ViewState* state, HANDLE file);
// Closes the file kept open for the message now ending, if there is one.
void CloseHeldFile(ViewState* state);
// Used by the slides and the load; public for the tests, which read through it from a file they opened.
void ReadChunk(HANDLE file, ViewState* state, BYTE* destination, WORD count);
// Nonzero when the buffer moved; 0 when the file could not be opened and nothing changed.
int SlideBuffer(ViewState* state, int direction);
int LoadFromTop(ViewState* state);
// Reads up to count bytes of the viewed file at offset into memory of the caller's (not the text
// buffer), through the file the action holds, and takes the file's size anew; the bytes read.
// False when the file could not be opened (said once per action) or the action was cancelled; a
// read that fails reads nothing. Reads one after another over a file whose size the caller has just
// taken pass sizeKnown: asking the system costs more than reading 64 KB, so the size is asked
// again only when a read comes back short.
bool ReadFileBytes(ViewState* state, ULONGLONG offset, BYTE* destination, DWORD count, DWORD* read,
                   bool sizeKnown = false);

// Forward slides until the cursor is inside the buffer; false when a read failed.
bool BringCursorIntoBuffer(ViewState* state);
// Slides back until the top line's block start is in the buffer and puts the cursor on it.
// False when the file could not be read: the cursor is then at the buffer's first byte.
bool ReturnToBlockStart(ViewState* state);

// True when a walk must stop: the end of the file, or a read that failed during this action.
inline bool AtEndOfFile(const ViewState* state)
{
    return state->readFailed || state->bufferStart + state->cursor >= state->fileSize;
}
