/*
 * Shows progress and takes a cancel on the thread that does the reading. A LongOperation links
 * itself into the record; Step, called as the reads advance, goes by the clock to open the window,
 * move the bar and pump messages. Esc, the button and closing the window all end in Cancel, which
 * flags the record so that the reads stop and the operation unwinds to its destructor. Meanwhile
 * WhileBusy answers for the viewer and notes missed paints, which the outermost destructor makes
 * good.
 */
#include "window/progress.h"

#include "res/resource.h"

DWORD progressDelay = 500;

namespace {

constexpr DWORD LookInterval = 50;  // milliseconds between two looks at the window's messages
constexpr char ProgressText[] = "Reading...";
constexpr RECT TextPlace = {12, 10, 268, 26};
constexpr RECT BarPlace = {12, 32, 268, 50};
constexpr RECT CancelPlace = {100, 60, 180, 84};
constexpr SIZE ClientSize = {280, 94};
constexpr DWORD ProgressStyle = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;

LongOperation* OperationOf(HWND window)
{
    return reinterpret_cast<LongOperation*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// Splits the inside of the frame at the done share: BarPlace less its border runs from 13 to 267,
// so 500 permille of 254 pixels is 127 and the highlight ends at 140. Together the fills cover the
// whole bar, so it needs no erasing.
void PaintBar(HWND window, const LongOperation* operation)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT bar = BarPlace;
    FrameRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&bar, -1, -1);
    const DWORD permille = operation != nullptr ? operation->permille() : 0;
    RECT done = bar;
    done.right = bar.left + static_cast<LONG>((bar.right - bar.left) * permille / 1000);
    RECT rest = bar;
    rest.left = done.right;
    FillRect(dc, &done, GetSysColorBrush(COLOR_HIGHLIGHT));
    FillRect(dc, &rest, GetSysColorBrush(COLOR_WINDOW));
    EndPaint(window, &paint);
}

LRESULT CALLBACK ProgressWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LongOperation* operation = OperationOf(window);
    switch (message) {
    case WM_NCCREATE:
        // The operation arrives as the creation parameter. Messages sent before this one find no
        // pointer, hence the null tests in the other cases.
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL && operation != nullptr)
            operation->Cancel();
        return 0;
    case WM_CLOSE:
        // Closing just cancels. The window stays until the operation's destructor removes it, so
        // window_ does not go stale here.
        if (operation != nullptr)
            operation->Cancel();
        return 0;
    case WM_PAINT: PaintBar(window, operation); return 0;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool IsEscape(const MSG& message)
{
    return message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE;
}

bool IsInput(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

HWND MakeChild(HWND parent, const char* className, const char* text, DWORD style, const RECT& place, int id)
{
    HWND child = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                                 place.right - place.left, place.bottom - place.top, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), moduleInstance, nullptr);
    // A control made this way starts with the system font; it is set before the parent is shown,
    // so no redraw is asked for.
    if (child != nullptr)
        SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return child;
}

}  // namespace

ATOM RegisterProgressClass(HINSTANCE instance)
{
    WNDCLASSA progressClass{};
    progressClass.lpfnWndProc = ProgressWndProc;
    progressClass.hInstance = instance;
    progressClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    progressClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    progressClass.lpszClassName = ProgressClass;
    return RegisterClassA(&progressClass);
}

// An end before the start is raised to it, so to_ - from_ cannot wrap: from 100 to 40 becomes an
// empty span. Nested operations must end in reverse order, because each destructor puts its outer_
// back into the record.
LongOperation::LongOperation(ViewState* state, const char* what, ULONGLONG from, ULONGLONG to)
    : state_(state), outer_(state->operation), what_(what), from_(from), to_(to > from ? to : from),
      started_(GetTickCount()), lastLook_(started_)
{
    state_->operation = this;
}

LongOperation::~LongOperation()
{
    // The viewer owns this window and may have taken it along when destroyed, so the handle is
    // tested first.
    if (window_ != nullptr && IsWindow(window_))
        DestroyWindow(window_);
    window_ = nullptr;
    state_->operation = outer_;
    // What was hidden or left unpainted while the window was up is painted now.
    if (state_->paintMissed && outer_ == nullptr) {
        // Under an outer operation the flag is left set for that one's destructor, since its
        // window may still be up.
        state_->paintMissed = 0;
        InvalidateRect(state_->window, nullptr, TRUE);
    }
}

void LongOperation::Cancel()
{
    cancelled_ = true;
    // The walks stop as at the end of the file, and no read of this action is tried again.
    state_->readFailed = 1;
}

void LongOperation::Step(ULONGLONG at)
{
    if (cancelled_)
        return;
    // Unsigned subtraction survives the tick counter's wrap: started at 0xFFFFFF00 and now 0x100
    // gives 512 ms, past a delay of 500.
    const DWORD now = GetTickCount();
    if (window_ == nullptr) {
        if (shown_ || now - started_ < progressDelay)
            return;
        Show();
        if (window_ == nullptr)
            return;
    } else if (now - lastLook_ < LookInterval) {
        return;
    }
    lastLook_ = now;
    // Reads outside the span are clamped to its ends. From 1000 to 5000, a read at 3000 is 2000 of
    // 4000, so 500 permille; an empty span counts as finished, because ScaleExactly cannot divide
    // by zero.
    const ULONGLONG done = at < from_ ? 0 : at > to_ ? to_ - from_ : at - from_;
    const DWORD permille = to_ > from_ ? static_cast<DWORD>(ScaleExactly(done, 1000, to_ - from_)) : 1000;
    if (permille != permille_) {
        permille_ = permille;
        // Repainting waits for a change of a whole permille and skips the erase, which would make
        // the bar flicker.
        InvalidateRect(window_, &BarPlace, FALSE);
    }
    HandleMessages();
}

void LongOperation::Show()
{
    // One try: an operation whose window cannot be made runs on as one under the delay does.
    shown_ = true;
    RECT frame = {0, 0, ClientSize.cx, ClientSize.cy};
    AdjustWindowRectEx(&frame, ProgressStyle, FALSE, WS_EX_DLGMODALFRAME);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT owner{};
    GetWindowRect(state_->window, &owner);
    const int x = owner.left + (owner.right - owner.left - width) / 2;
    const int y = owner.top + (owner.bottom - owner.top - height) / 2;
    char title[512];
    GetWindowTextA(state_->window, title, sizeof title);
    window_ = CreateWindowExA(WS_EX_DLGMODALFRAME, ProgressClass, title, ProgressStyle, x, y, width, height,
                              state_->window, nullptr, moduleInstance, this);
    if (window_ == nullptr)
        return;
    MakeChild(window_, "STATIC", what_, SS_LEFT, TextPlace, IDC_PROGRESSTEXT);
    HWND cancel = MakeChild(window_, "BUTTON", "Cancel", BS_DEFPUSHBUTTON | WS_TABSTOP, CancelPlace, IDCANCEL);
    ShowWindow(window_, SW_SHOW);
    // Focus on the button lets the keyboard press it; Esc is caught in HandleMessages before it
    // gets there.
    if (cancel != nullptr)
        SetFocus(cancel);
    // Paints at once, as the reading thread will not return to an ordinary message loop before the
    // operation ends.
    UpdateWindow(window_);
}

void LongOperation::HandleMessages()
{
    MSG message;
    // Input: Esc cancels wherever it is aimed; the progress window's own goes to it; the rest is
    // dropped, so nothing typed or clicked meanwhile acts once the operation is over.
    const UINT ranges[][2] = {{WM_KEYFIRST, WM_KEYLAST}, {WM_MOUSEFIRST, WM_MOUSELAST}, {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}};
    for (const auto& range : ranges) {
        // The null window takes input for all windows of this thread, not just the viewer's.
        while (PeekMessageA(&message, nullptr, range[0], range[1], PM_REMOVE)) {
            if (IsEscape(message)) {
                Cancel();
            } else if (window_ != nullptr && (message.hwnd == window_ || IsChild(window_, message.hwnd))) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
    }
    // Commands, timers and scroll requests posted to the viewer meanwhile are dropped as well.
    while (PeekMessageA(&message, state_->window, WM_COMMAND, WM_VSCROLL, PM_REMOVE)) {
    }
    // The window's own messages: its paint, and the button's.
    while (window_ != nullptr && PeekMessageA(&message, window_, 0, 0, PM_REMOVE)) {
        if (IsEscape(message)) {
            Cancel();
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // A viewer destroyed meanwhile took its progress window with it.
    if (state_->destroyed || (window_ != nullptr && !IsWindow(window_))) {
        // Clearing the handle makes showing() false and keeps the destructor from destroying a
        // window that is gone; the cancel then ends the reads.
        window_ = nullptr;
        Cancel();
    }
}

// Catches what reaches the viewer's procedure directly, past the queue that HandleMessages
// empties. A paint is validated, or the system would keep asking for it, and noted for later.
// Input, commands, scrolling and closing are swallowed so the walk's record is not changed
// underneath it; the rest gets default handling.
LRESULT WhileBusy(ViewState* state, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        ValidateRect(window, nullptr);
        state->paintMissed = 1;
        return 0;
    }
    if (IsInput(message))
        return 0;
    switch (message) {
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_TIMER:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CLOSE:
    case WM_CONTEXTMENU: return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}
