#include <cstring>

#include "filewindow/filewindow.h"
#include "selection/selection.h"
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
            char* out = narrow_.end();
            for (DWORD i = 0; i < count; ++i) {
                const BYTE b = bytes[i];
                if (b == '\n' && !afterReturn_)
                    *out++ = '\r';
                *out++ = b == 0 ? ' ' : static_cast<char>(b);
                afterReturn_ = b == '\r';
            }
            narrow_.Wrote(out);
            return count;
        }
        if (!wide_.Reserve(2 * static_cast<SIZE_T>(count)))
            return -1;
        WCHAR* out = wide_.end();
        const DWORD whole = last ? count : (count >= LongestChar ? count - (LongestChar - 1) : 0);
        DWORD i = 0;
        while (i < whole) {
            const TextChar c = DecodeChar(encoding_, bytes + i, count - i);
            if (c.code == '\n' && !afterReturn_)
                *out++ = L'\r';
            out += ToUnits(c.code == 0 ? ' ' : c.code, out);
            afterReturn_ = c.code == '\r';
            i += c.length;
        }
        wide_.Wrote(out);
        return i;
    }

    // The other form of the text, and both with the locale on the clipboard; false when none of it
    // could be put there.
    bool Finish(HWND owner)
    {
        const UINT codePage = encoding_ == TextEncoding::Oem ? CP_OEMCP : CP_ACP;
        if (!IsWide(encoding_)) {
            const int length = static_cast<int>(narrow_.size());
            const int units = length > 0 ? MultiByteToWideChar(codePage, 0, narrow_.data(), length, nullptr, 0) : 0;
            if (!wide_.Reserve(static_cast<SIZE_T>(units)))
                return false;
            if (units > 0)
                MultiByteToWideChar(codePage, 0, narrow_.data(), length, wide_.end(), units);
            wide_.Wrote(wide_.end() + units);
        } else {
            const int length = static_cast<int>(wide_.size());
            const int bytes =
                length > 0 ? WideCharToMultiByte(codePage, 0, wide_.data(), length, nullptr, 0, nullptr, nullptr) : 0;
            if (!narrow_.Reserve(static_cast<SIZE_T>(bytes)))
                return false;
            if (bytes > 0)
                WideCharToMultiByte(codePage, 0, wide_.data(), length, narrow_.end(), bytes, nullptr, nullptr);
            narrow_.Wrote(narrow_.end() + bytes);
        }
        HGLOBAL locale = GlobalAlloc(GMEM_MOVEABLE, sizeof(LCID));
        if (locale != nullptr) {
            *static_cast<LCID*>(GlobalLock(locale)) = GetUserDefaultLCID();
            GlobalUnlock(locale);
        }
        if (!OpenClipboard(owner)) {
            if (locale != nullptr)
                GlobalFree(locale);
            return true;
        }
        EmptyClipboard();
        Put(CF_UNICODETEXT, wide_.Hand());
        Put(encoding_ == TextEncoding::Oem ? CF_OEMTEXT : CF_TEXT, narrow_.Hand());
        if (locale != nullptr)
            Put(CF_LOCALE, locale);
        CloseClipboard();
        return true;
    }

private:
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

}  // namespace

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
    if (!copier.Finish(state->window)) {
        Tell(state->window, NoMemoryText);
        return;
    }
    if (end < to)
        SetSelection(state, state->selectionAnchor < end ? state->selectionAnchor : end,
                     state->selectionEnd < end ? state->selectionEnd : end);
}
