// The shared core every folder stands on: the per-window record, the constants, the values shared
// by every viewer window, and the window words that hold the record.
#pragma once

#include <windows.h>

constexpr DWORD BufferSize = 12288;     // bytes in a window's text buffer
constexpr DWORD HalfSize = 6144;        // the buffer slides by this much
constexpr DWORD LinesPerBlock = 50;     // display lines per block of a freshly loaded file
constexpr DWORD BlockCapacity = 12288;  // entries in the block table
constexpr int MaxColumnShift = 160;     // farthest horizontal shift, in average character widths
constexpr int LineChars = 1000;         // characters one laid-out display line holds
constexpr int TabStopCount = 10;

// No buffer starts there: bufferStart is a multiple of HalfSize.
constexpr ULONGLONG UnknownPosition = ~0ull;

class LongOperation;

// How the bytes of a file are read as characters. ANSI draws them as the code page does, the
// others decode them and draw the characters.
enum class TextEncoding : int { Ansi, Oem, Utf8, Utf16Le, Utf16Be };

// What the system draws a scroll bar from: its size, the arrows' size, where the thumb lies and the
// states of the bar and its parts. Two bars with one look show the same pixels.
struct ScrollBarLook {
    LONG width;                         // pixels of the bar's rectangle
    LONG height;
    int arrowSize;                      // pixels of an arrow along the bar
    int thumbTop;                       // pixels from the bar's start to the thumb's, and to its end
    int thumbBottom;
    DWORD states[CCHILDREN_SCROLLBAR + 1];
};

// A scroll bar as the screen shows it, as far as the library can tell.
struct DrawnScrollBar {
    int seen;                           // look is what the screen shows; 0 before the bar was first looked at
    int unsure;                         // the bar changed behind the library: what the screen shows is not known
    int changing;                       // values are being set without drawing; look is the screen's until drawn
    ScrollBarLook look;
};

struct ViewState {
    HWND window;                        // the viewer window that owns the record
    HGLOBAL bufferHandle;               // fixed memory of BufferSize bytes; 0 when none was obtained
    BYTE* buffer;                       // start of the text buffer
    BYTE* lowerHalf;                    // == buffer
    BYTE* upperHalf;                    // == buffer + HalfSize
    int columnShift;                    // 0 ... -MaxColumnShift, in average character widths
    ULONGLONG bufferStart;              // file offset of buffer[0]; a multiple of HalfSize
    ULONGLONG fileSize;                 // bytes, as the last read saw them; the comment length in a comment window
    int loaded;                         // nonzero once text has been read
    int linesPerPage;                   // whole rows in the client area, set at every paint
    int scrollMax;                      // top of the vertical range, chosen from fileSize
    int clientWidth;                    // pixels, set at every paint
    char path[256];                     // the viewed file
    ULONGLONG blockStarts[BlockCapacity];  // entry k: offset of display line blockLength * k; entry 0 is 0
    DWORD cursor;                       // buffer index of the next byte a walk looks at
    DWORD block;                        // entry of blockStarts whose block holds the top line
    DWORD thumb;                        // vertical position last set by painting, 0 ... scrollMax
    DWORD lineInBlock;                  // the top line's number within its block, 0 ... blockLength - 1
    int commentMode;                    // nonzero in a comment window
    int wordWrap;                       // nonzero while lines wrap at the window width
    DWORD blockLength;                  // display lines per block: LinesPerBlock, doubled each time the table thins
    int readFailed;                     // an open failed during the current action: walks end as at the end of the file
    int quietReads;                     // nonzero while painting: a failed open shows no message
    int actionDepth;                    // nesting of the messages being handled for this window
    HGLOBAL recordHandle;               // this record's own memory, as word 0 holds it
    int destroyed;                      // the window is gone; the record is freed when the last action ends
    HANDLE heldFile;                    // the viewed file, open while a message that read it is handled; else null
    int heldDepth;                      // actionDepth of the message that opened heldFile
    ULONGLONG heldPosition;             // where heldFile's pointer stands; UnknownPosition when not known
    DWORD commentLength;                // comment window: the comment's whole length, as the last load found it
    DWORD loads;                        // loads begun in this window; a move that a nested load overtook leaves the position alone
    DrawnScrollBar verticalBar;         // what the screen shows of each bar, so that it is drawn only when that changes
    DrawnScrollBar horizontalBar;
    LongOperation* operation;           // the long operation whose progress window is up; null when none is
    int paintMissed;                    // a paint came while the progress window was up: repaint when it goes
    TextEncoding encoding;              // how the walks read the bytes; chosen at every load unless encodingChosen
    int encodingChosen;                 // the user picked the encoding: loads keep it until the next DispFile
    DWORD markLength;                   // bytes of the byte-order mark at offset 0 that the encoding hides; 0 when none
    ULONGLONG selectionAnchor;          // file offset where the selection began; equal to selectionEnd when there is none
    ULONGLONG selectionEnd;             // file offset the selection reaches to, on either side of the anchor
    int wheelDelta;                     // wheel turn not yet moved, in 1/120 lines (or pages), per direction
    int sidewaysWheelDelta;             // the same for the sideways wheel, in 1/120 average character widths
    int dragging;                       // 0; 1 while a press drags by characters; 2 by words from a double press
    POINT pointer;                      // client coordinates of the pointer during a drag
    DWORD pressTime;                    // GetMessageTime of the last press that was not a double one
    POINT pressPoint;                   // where that press was, client coordinates
    ULONGLONG wordStart;                // the word a double press selected, which a drag by words keeps
    ULONGLONG wordStop;
    HGLOBAL copiedText;                 // the last copy's text while this window owns the clipboard; else null
    int copiedWide;                     // copiedText is UTF-16 (else bytes of the code page)
    int copiedOem;                      // those bytes are of the OEM code page
    int dialogUp;                       // the Find or Go To dialog is up over this viewer
    ULONGLONG countedLine;              // a line of the file (from 1) whose start a count found; 0 when none
    ULONGLONG countedStart;             // the offset where that line starts
    DWORD countedLoads;                 // loads when it was counted: a later load forgets it
};

// Module-wide values, one copy for the library.
extern int penX;                        // pixels reached by the line walk in progress
extern int lineHeight;                  // tmHeight of the view font + 1
extern int avgCharWidth;                // tmAveCharWidth of the view font
extern int tabStops[TabStopCount];      // entry i is i * 8 * avgCharWidth
extern LOGFONTA viewFont;               // the font every viewer window draws with
extern char settingsPath[MAX_PATH];     // the settings file beside the library; empty when it cannot be named
extern int defaultWordWrap;             // word wrap for new file viewers
extern DWORD platformId;                // dwPlatformId seen at attach
extern HINSTANCE moduleInstance;        // the library's own module

// a * b / c rounded down, exact for any a, any b below 2^16 and any c from 1 to 2^63 - 1: offsets
// put on the scroll bar's scale and back without a 64-bit product.
ULONGLONG ScaleExactly(ULONGLONG a, DWORD b, ULONGLONG c);

// The extra window memory of both classes: word 0 holds the record's memory handle, word 4 its address.
constexpr int RecordHandleWord = 0;
constexpr int RecordWord = sizeof(LONG_PTR);
constexpr int ViewWindowExtra = 2 * sizeof(LONG_PTR);

// The system's wait cursor, shown while a paint or a thumb jump works; loaded once, as a shared
// cursor it never changes, and loading it costs more than showing it.
inline HCURSOR WaitCursor()
{
    static const HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    return wait;
}

// The record of a viewer window, or null when it has none.
ViewState* StateOf(HWND window);
// Gives the window its record (both words), or takes it away with null.
void SetStateOf(HWND window, ViewState* state);

// Bounds checks of the checked build; nothing in the shipped library.
#ifdef TQV_CHECKED
void IndexCheckFailed(const char* file, int line, const char* what, long long index, long long limit);
#define CHECK_INDEX(index, limit)                                                                \
    do {                                                                                         \
        long long checkedIndex = static_cast<long long>(index);                                  \
        if (checkedIndex < 0 || checkedIndex >= static_cast<long long>(limit))                   \
            IndexCheckFailed(__FILE__, __LINE__, #index, checkedIndex, static_cast<long long>(limit)); \
    } while (0)
#else
#define CHECK_INDEX(index, limit) ((void)0)
#endif

// The checked build can walk and read the slow way, one width asked and one open made per byte
// and per read, so that tests can hold the quick walks to it (plainwalks.cpp); the shipped library
// has only the quick ones.
#ifdef TQV_CHECKED
extern bool plainWalks;
inline bool PlainWalks() { return plainWalks; }
#else
constexpr bool PlainWalks() { return false; }
#endif

// The checked build can also set the scroll bars the plain way, every value with a redraw at every
// paint, for tests to hold the bars to.
#ifdef TQV_CHECKED
extern bool plainScrollBars;
inline bool PlainScrollBars() { return plainScrollBars; }
#else
constexpr bool PlainScrollBars() { return false; }
#endif
