#include <cstring>

#include "filewindow/filewindow.h"
#include "selection/selection.h"
#include "text/sse2.h"
#include "text/text.h"
#include "window/progress.h"

namespace {

constexpr char CopyCaption[] = "Copy";
constexpr char TooLargeText[] = "The selection is too large to copy: at most 64 MB can be copied at once.";
constexpr char NoMemoryText[] = "Not enough memory to copy the selection.";
constexpr char CopyingText[] = "Copying...";
constexpr DWORD SpareChunk = 4096;  // read at a time when the operation has no read-ahead bytes

// Text in moveable global memory, as the clipboard takes it, growing as it is written.
template <typename Unit>
class GlobalText {
public:
    GlobalText() = default;
    ~GlobalText()
    {
        if (handle_ == nullptr)
            return;
        GlobalUnlock(handle_);
        GlobalFree(handle_);
    }
    GlobalText(const GlobalText&) = delete;
    GlobalText& operator=(const GlobalText&) = delete;

    // Room for more units past the written ones and the terminating NUL.
    bool Reserve(SIZE_T more)
    {
        const SIZE_T need = used_ + more + 1;
        if (need <= capacity_)
            return true;
        SIZE_T want = capacity_ + capacity_ / 2;
        if (want < need)
            want = need;
        HGLOBAL grown = nullptr;
        if (handle_ == nullptr) {
            grown = GlobalAlloc(GMEM_MOVEABLE, want * sizeof(Unit));
        } else {
            GlobalUnlock(handle_);
            grown = GlobalReAlloc(handle_, want * sizeof(Unit), GMEM_MOVEABLE);
            if (grown == nullptr) {
                units_ = static_cast<Unit*>(GlobalLock(handle_));
                return false;
            }
        }
        if (grown == nullptr)
            return false;
        handle_ = grown;
        units_ = static_cast<Unit*>(GlobalLock(handle_));
        capacity_ = want;
        return units_ != nullptr;
    }
    Unit* end() { return units_ + used_; }
    void Wrote(const Unit* to) { used_ = static_cast<SIZE_T>(to - units_); }
    const Unit* data() const { return units_; }
    SIZE_T size() const { return used_; }
    // The terminated text for the clipboard, which owns it from then on.
    HGLOBAL Hand()
    {
        units_[used_] = 0;
        GlobalUnlock(handle_);
        HGLOBAL handle = handle_;
        handle_ = nullptr;
        units_ = nullptr;
        return handle;
    }

private:
    HGLOBAL handle_ = nullptr;
    Unit* units_ = nullptr;
    SIZE_T used_ = 0;
    SIZE_T capacity_ = 0;
};

// The length of the run of bytes at the start that holds no line feed and no NUL, copied to out,
// which has room for count bytes: bytes past the run may be written there too.
DWORD PlainRunByBytes(const BYTE* bytes, DWORD count, char* out)
{
    DWORD i = 0;
    while (i < count && bytes[i] != '\n' && bytes[i] != 0) {
        out[i] = static_cast<char>(bytes[i]);
        ++i;
    }
    return i;
}

#ifdef TQV_SSE2
TQV_SSE2_FUNCTION DWORD PlainRunBySse2(const BYTE* bytes, DWORD count, char* out)
{
    const __m128i feeds = _mm_set1_epi8('\n');
    const __m128i zeros = _mm_setzero_si128();
    DWORD i = 0;
    for (; count - i >= 16; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), block);
        const int marks =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, feeds), _mm_cmpeq_epi8(block, zeros)));
        if (marks != 0)
            return i + static_cast<DWORD>(__builtin_ctz(static_cast<unsigned>(marks)));
    }
    return i + PlainRunByBytes(bytes + i, count - i, out + i);
}

DWORD PlainRun(const BYTE* bytes, DWORD count, char* out)
{
    return HasSse2() ? PlainRunBySse2(bytes, count, out) : PlainRunByBytes(bytes, count, out);
}
#else
DWORD PlainRun(const BYTE* bytes, DWORD count, char* out)
{
    return PlainRunByBytes(bytes, count, out);
}
#endif

// The selected bytes turned into clipboard text as they come: line feeds after no carriage
// return become CR LF, NULs blanks; the single-byte modes keep the bytes, the others decode them.
class TextCopier {
public:
    explicit TextCopier(TextEncoding encoding) : encoding_(encoding) {}

    bool Start(ULONGLONG bytes)
    {
        const SIZE_T estimate = static_cast<SIZE_T>(bytes + bytes / 16 + 16);
        return IsWide(encoding_) ? wide_.Reserve(estimate) : narrow_.Reserve(estimate);
    }

    // Takes the bytes, all of them when they are the last, otherwise up to the last character
    // they surely hold whole; the count taken, or -1 when memory ran out.
    long long Take(const BYTE* bytes, DWORD count, bool last)
    {
        if (!IsWide(encoding_)) {
            if (!narrow_.Reserve(2 * static_cast<SIZE_T>(count)))
                return -1;
            narrow_.Wrote(CopyBytes(bytes, count, narrow_.end()));
            return count;
        }
        if (!wide_.Reserve(2 * static_cast<SIZE_T>(count)))
            return -1;
        WCHAR* out = wide_.end();
        const DWORD whole = last ? count : (count >= LongestChar ? count - (LongestChar - 1) : 0);
        bool afterReturn = afterReturn_;
        DWORD i = 0;
        while (i < whole) {
            const TextChar c = DecodeChar(encoding_, bytes + i, count - i);
            if (c.code == '\n' && !afterReturn)
                *out++ = L'\r';
            out += ToUnits(c.code == 0 ? ' ' : c.code, out);
            afterReturn = c.code == '\r';
            i += c.length;
        }
        afterReturn_ = afterReturn;
        wide_.Wrote(out);
        return i;
    }

    // On the clipboard: the text as the window's to render in either form when asked, and the
    // locale. Handing a large text to the system costs more than reading it, so it is handed over
    // only when someone pastes. False when there was no memory for the locale.
    bool Finish(ViewState* state)
    {
        const bool wide = IsWide(encoding_);
        HGLOBAL locale = GlobalAlloc(GMEM_MOVEABLE, sizeof(LCID));
        if (locale == nullptr)
            return false;
        *static_cast<LCID*>(GlobalLock(locale)) = GetUserDefaultLCID();
        GlobalUnlock(locale);
        // Held by another program: the clipboard stays as it is.
        if (!OpenClipboard(state->window)) {
            GlobalFree(locale);
            return true;
        }
        // The clipboard's last owner lets its text go here, this window too.
        EmptyClipboard();
        state->copiedText = wide ? wide_.Hand() : narrow_.Hand();
        state->copiedWide = wide;
        state->copiedOem = encoding_ == TextEncoding::Oem;
        SetClipboardData(CF_UNICODETEXT, nullptr);
        SetClipboardData(state->copiedOem ? CF_OEMTEXT : CF_TEXT, nullptr);
        Put(CF_LOCALE, locale);
        CloseClipboard();
        return true;
    }

private:
    // The bytes as text of their code page, to out; where the text written ends. Only line feeds
    // and NULs change: the runs between them are copied as they are, 16 bytes at a time where the
    // processor can.
    char* CopyBytes(const BYTE* bytes, DWORD count, char* out)
    {
        DWORD i = 0;
        while (i < count) {
            const DWORD run = PlainRun(bytes + i, count - i, out);
            out += run;
            i += run;
            if (i == count)
                break;
            const BYTE b = bytes[i];
            if (b == '\n') {
                if (!(i > 0 ? bytes[i - 1] == '\r' : afterReturn_))
                    *out++ = '\r';
                *out++ = '\n';
            } else {
                *out++ = b == 0 ? ' ' : static_cast<char>(b);
            }
            ++i;
        }
        if (count > 0)
            afterReturn_ = bytes[count - 1] == '\r';
        return out;
    }

    static void Put(UINT format, HGLOBAL data)
    {
        if (SetClipboardData(format, data) == nullptr)
            GlobalFree(data);
    }

    TextEncoding encoding_;
    bool afterReturn_ = false;
    GlobalText<char> narrow_;
    GlobalText<WCHAR> wide_;
};

void Tell(HWND owner, const char* text)
{
    MessageBoxA(owner, text, CopyCaption, MB_OK | MB_ICONINFORMATION);
}

// Reads the bytes from..to of the viewed file into the copier, under the progress window when it
// takes long. The end reached: to, or less when the file ended first; 0 with *copied false when
// nothing is to be copied (no file, cancelled, no memory).
ULONGLONG ReadInto(ViewState* state, TextCopier* copier, ULONGLONG from, ULONGLONG to, bool* copied)
{
    *copied = false;
    HANDLE file = OpenViewedFile(state);
    if (file == nullptr)
        return 0;
    LongOperation operation(state, CopyingText, from, to);
    BYTE spare[SpareChunk];
    BYTE* chunk = operation.readAhead()->bytes;
    DWORD chunkSize = ReadAhead::Size;
    if (chunk == nullptr) {
        chunk = spare;
        chunkSize = SpareChunk;
    }
    // What the operation's bytes held no longer belongs to the slides.
    operation.readAhead()->length = 0;
    LARGE_INTEGER place;
    place.QuadPart = static_cast<LONGLONG>(from);
    bool ok = SetFilePointerEx(file, place, nullptr, FILE_BEGIN) != FALSE;
    state->heldPosition = UnknownPosition;
    ULONGLONG at = from;
    DWORD kept = 0;  // bytes of a character the last chunk cut, at the chunk's start
    bool last = at >= to;
    while (ok && !last) {
        const ULONGLONG left = to - at;
        const DWORD want = left < chunkSize - kept ? static_cast<DWORD>(left) : chunkSize - kept;
        DWORD read = 0;
        if (!ReadFile(file, chunk + kept, want, &read, nullptr))
            read = 0;
        at += read;
        // A file that shrank ends the copy where it ends now.
        last = at >= to || read < want;
        const DWORD held = kept + read;
        const long long taken = copier->Take(chunk, held, last);
        if (taken < 0) {
            ok = false;
            Tell(state->window, NoMemoryText);
            break;
        }
        kept = held - static_cast<DWORD>(taken);
        memmove(chunk, chunk + taken, kept);
        operation.Step(at);
        if (operation.cancelled())
            ok = false;
    }
    DoneWithFile(state, file);
    *copied = ok;
    return at;
}

// The copied text in a format, in fresh memory for the clipboard; null when it is not one of its
// formats or there is no memory.
HGLOBAL RenderCopied(const ViewState* state, UINT format)
{
    const UINT narrowFormat = state->copiedOem ? CF_OEMTEXT : CF_TEXT;
    if (state->copiedText == nullptr || (format != CF_UNICODETEXT && format != narrowFormat))
        return nullptr;
    const UINT codePage = state->copiedOem ? CP_OEMCP : CP_ACP;
    const void* text = GlobalLock(state->copiedText);
    HGLOBAL rendered = nullptr;
    // NULs were copied as blanks: the first one ends the text.
    if (state->copiedWide) {
        const WCHAR* wide = static_cast<const WCHAR*>(text);
        const int units = lstrlenW(wide);
        if (format == CF_UNICODETEXT) {
            rendered = GlobalAlloc(GMEM_MOVEABLE, (static_cast<SIZE_T>(units) + 1) * sizeof(WCHAR));
            if (rendered != nullptr)
                memcpy(GlobalLock(rendered), wide, (static_cast<SIZE_T>(units) + 1) * sizeof(WCHAR));
        } else {
            const int bytes = WideCharToMultiByte(codePage, 0, wide, units + 1, nullptr, 0, nullptr, nullptr);
            rendered = bytes > 0 ? GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(bytes)) : nullptr;
            if (rendered != nullptr)
                WideCharToMultiByte(codePage, 0, wide, units + 1, static_cast<char*>(GlobalLock(rendered)), bytes,
                                    nullptr, nullptr);
        }
    } else {
        const char* narrow = static_cast<const char*>(text);
        const int bytes = lstrlenA(narrow);
        if (format != CF_UNICODETEXT) {
            rendered = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(bytes) + 1);
            if (rendered != nullptr)
                memcpy(GlobalLock(rendered), narrow, static_cast<SIZE_T>(bytes) + 1);
        } else {
            const int units = MultiByteToWideChar(codePage, 0, narrow, bytes + 1, nullptr, 0);
            rendered = units > 0 ? GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(units) * sizeof(WCHAR)) : nullptr;
            if (rendered != nullptr)
                MultiByteToWideChar(codePage, 0, narrow, bytes + 1, static_cast<WCHAR*>(GlobalLock(rendered)), units);
        }
    }
    GlobalUnlock(state->copiedText);
    if (rendered != nullptr)
        GlobalUnlock(rendered);
    return rendered;
}

void RenderFormat(ViewState* state, UINT format)
{
    HGLOBAL rendered = RenderCopied(state, format);
    if (rendered != nullptr && SetClipboardData(format, rendered) == nullptr)
        GlobalFree(rendered);
}

// Every format put on the clipboard, for good: the window will not be there to render them.
void RenderAllFormats(ViewState* state)
{
    if (state->copiedText == nullptr || GetClipboardOwner() != state->window || !OpenClipboard(state->window))
        return;
    RenderFormat(state, CF_UNICODETEXT);
    RenderFormat(state, state->copiedOem ? CF_OEMTEXT : CF_TEXT);
    CloseClipboard();
}

void ForgetCopiedText(ViewState* state)
{
    if (state->copiedText != nullptr)
        GlobalFree(state->copiedText);
    state->copiedText = nullptr;
}

}  // namespace

bool IsClipboardMessage(UINT message)
{
    return message == WM_RENDERFORMAT || message == WM_RENDERALLFORMATS || message == WM_DESTROYCLIPBOARD;
}

void OnClipboardMessage(ViewState* state, UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_RENDERFORMAT: RenderFormat(state, static_cast<UINT>(wParam)); break;
    case WM_RENDERALLFORMATS: RenderAllFormats(state); break;
    case WM_DESTROYCLIPBOARD: ForgetCopiedText(state); break;
    default: break;
    }
}

void ReleaseCopiedText(ViewState* state)
{
    RenderAllFormats(state);
    ForgetCopiedText(state);
}

void CopySelection(ViewState* state)
{
    ClampSelection(state);
    if (!state->loaded || !HasSelection(state))
        return;
    ULONGLONG from = SelectionStart(state);
    const ULONGLONG to = SelectionStop(state);
    if (to - from > MaxCopyBytes) {
        Tell(state->window, TooLargeText);
        return;
    }
    // The byte-order mark is not text.
    if (from < state->markLength)
        from = state->markLength < to ? state->markLength : to;
    TextCopier copier(state->encoding);
    if (!copier.Start(to - from)) {
        Tell(state->window, NoMemoryText);
        return;
    }
    ULONGLONG end = to;
    if (state->commentMode) {
        // The comment is held whole in the buffer: what is shown is what is copied.
        if (copier.Take(state->buffer + from, static_cast<DWORD>(to - from), true) < 0) {
            Tell(state->window, NoMemoryText);
            return;
        }
    } else {
        bool copied = false;
        end = ReadInto(state, &copier, from, to, &copied);
        if (!copied)
            return;
    }
    if (!copier.Finish(state)) {
        Tell(state->window, NoMemoryText);
        return;
    }
    if (end < to)
        SetSelection(state, state->selectionAnchor < end ? state->selectionAnchor : end,
                     state->selectionEnd < end ? state->selectionEnd : end);
}
