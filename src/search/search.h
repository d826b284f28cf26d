// Find and Go To: the search over the file's decoded text, the move to a line, a share or an
// offset, and their dialogs.
#pragma once

#include "window/viewstate.h"

constexpr int MaxFindText = 255;        // characters the Find dialog's text holds

struct FindOptions {
    bool matchCase = false;
    bool wholeWords = false;
    bool wrapAround = true;
    bool up = false;
};

enum class FindResult {
    Found,
    NotFound,
    Stopped,    // cancelled, or the file could not be read: view and selection are as they were
};

// Bytes a search or a count reads at a time, at most the long operation's read-ahead; the tests
// make it small to see many refills in a small file.
extern DWORD searchWindow;

// search.cpp
// The offset of the top line's first byte.
ULONGLONG TopLineStart(ViewState* state);
// Looks for the text, converted into the view's encoding, from the selection or the top line as
// the options say, in the file (a comment window: the comment); shows nothing. Long searches show
// the progress window.
FindResult FindText(ViewState* state, const WCHAR* text, const FindOptions& options, ULONGLONG* start,
                    ULONGLONG* stop);
// Makes the bytes the selection and brings them into sight: the view does not move when they are on
// the page, else their first display line becomes the top line (and, wrap off, the text shifts
// sideways to show them). False when the move was cancelled: view and selection are as they were.
bool ShowMatch(ViewState* state, ULONGLONG start, ULONGLONG stop);
// FindText, then the match shown, or "Cannot find "%s"." when there is none.
FindResult FindAndShow(ViewState* state, const WCHAR* text, const FindOptions& options);

// gotoline.cpp
enum class GoToKind { Invalid, Line, Percent, Offset };
struct GoToTarget {
    GoToKind kind;
    ULONGLONG value;    // a line from 1, a percentage 0 ... 100, or a byte offset
};
// "123", "50%", "0x1F40", with blanks around; anything else is Invalid.
GoToTarget ParseGoTo(const char* text);
// Makes the target's display line the top line; a line or offset past the end goes to the last
// line. False when cancelled or the file could not be read: the view is as it was.
bool GoTo(ViewState* state, const GoToTarget& target);
// "Line %I64u of the file, byte %I64u of %I64u (%u%%)" for the top line; false when cancelled.
bool DescribeTopLine(ViewState* state, char* text, int size);
// The line of the file (from 1) that holds the offset, counted from the nearest point known.
bool LineOfOffset(ViewState* state, ULONGLONG offset, ULONGLONG* line);

// dialogs.cpp
// Ctrl+F, F3, Shift+F3 and Ctrl+G; false for any other key.
bool OnSearchKey(ViewState* state, WPARAM key);
// Find, Find Next, Find Previous and Go To (302 ... 305).
void OnSearchCommand(ViewState* state, int command);
