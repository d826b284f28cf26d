/*
 * Decides how a file's bytes are read as text: a byte-order mark wins, then a UTF-8 check of the
 * leading bytes, with ANSI as the fallback. ChooseEncoding needs those bytes already in the
 * buffer. An encoding picked through NextEncoding or UseEncoding overrides detection, but the mark
 * is still looked up to see whether that encoding hides it.
 */
#include <cstring>
#include <initializer_list>

#include "filewindow/filewindow.h"
#include "text/text.h"

WCHAR oemChars[256];

namespace {

bool oemKnown = false;

void KnowOemChars()
{
    if (oemKnown)
        return;
    char bytes[256];
    for (int b = 0; b < 256; ++b)
        bytes[b] = static_cast<char>(b);
    // Anything but one unit per byte, as with a double-byte code page, would misalign the table,
    // so each byte then stands for its own number.
    if (MultiByteToWideChar(CP_OEMCP, 0, bytes, 256, oemChars, 256) != 256)
        for (int b = 0; b < 256; ++b)
            oemChars[b] = static_cast<WCHAR>(b);
    oemKnown = true;
}

struct Mark {
    // The third byte of a two-byte mark is filler that length keeps out of the comparison.
    BYTE bytes[3];
    DWORD length;
    TextEncoding encoding;
};
constexpr Mark Marks[] = {
    {{0xEF, 0xBB, 0xBF}, 3, TextEncoding::Utf8},
    {{0xFF, 0xFE, 0}, 2, TextEncoding::Utf16Le},
    {{0xFE, 0xFF, 0}, 2, TextEncoding::Utf16Be},
};

const Mark* MarkAt(const BYTE* bytes, DWORD count)
{
    for (const Mark& mark : Marks)
        if (count >= mark.length && memcmp(bytes, mark.bytes, mark.length) == 0)
            return &mark;
    return nullptr;
}

// Valid UTF-8 with at least one sequence of more than a byte. When more of the file follows, a
// sequence cut at the end is judged by the bytes there are.
bool LooksLikeUtf8(const BYTE* bytes, DWORD count, bool whole)
{
    bool multiByte = false;
    DWORD i = 0;
    while (i < count) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        const TextChar c = DecodeUtf8(bytes + i, count - i);
        if (c.length == 1) {
            // A length of 1 here means the decoder refused the byte. With four bytes at hand, or
            // no more file to come, a cut cannot explain that.
            if (whole || count - i >= LongestChar)
                return false;
            // Judge a cut sequence by whether some continuation could complete it.
            for (BYTE pad : {BYTE{0x80}, BYTE{0x90}, BYTE{0xA0}}) {
                // One pad value is not enough: after E0 a second byte of 0x80 is refused as
                // overlong but 0xA0 passes, and F0 needs at least 0x90, while ED and F4 accept
                // 0x80.
                BYTE padded[LongestChar];
                for (DWORD k = 0; k < LongestChar; ++k)
                    padded[k] = i + k < count ? bytes[i + k] : pad;
                const TextChar cut = DecodeUtf8(padded, LongestChar);
                // E2 82 at the end pads to a character of 3 bytes, more than the 2 present, so it
                // was only cut.
                if (cut.length > count - i)
                    return true;
            }
            return false;
        }
        multiByte = true;
        i += c.length;
    }
    // Plain ASCII ends here as false and is taken for ANSI.
    return multiByte;
}

}  // namespace

TextEncoding DetectEncoding(const BYTE* bytes, DWORD count, bool whole, DWORD* markLength)
{
    *markLength = 0;
    if (const Mark* mark = MarkAt(bytes, count)) {
        *markLength = mark->length;
        return mark->encoding;
    }
    return LooksLikeUtf8(bytes, count, whole) ? TextEncoding::Utf8 : TextEncoding::Ansi;
}

void ChooseEncoding(ViewState* state)
{
    KnowOemChars();
    const DWORD count = state->fileSize < BufferSize ? static_cast<DWORD>(state->fileSize) : BufferSize;
    const bool whole = state->commentMode ? state->fileSize == state->commentLength : state->fileSize <= BufferSize;
    DWORD markLength = 0;
    const TextEncoding detected = DetectEncoding(state->buffer, count, whole, &markLength);
    if (!state->encodingChosen)
        state->encoding = detected;
    // A mark is hidden only by the encoding it names.
    const Mark* mark = MarkAt(state->buffer, count);
    // If the user picks ANSI for a file starting EF BB BF, this is 0 and the three bytes show as
    // text.
    state->markLength = mark != nullptr && mark->encoding == state->encoding ? mark->length : 0;
}

void NextEncoding(ViewState* state)
{
    // Relies on the encodings being numbered from 0: after 4 comes (4 + 1) % 5 = 0.
    UseEncoding(state, static_cast<TextEncoding>((static_cast<int>(state->encoding) + 1) % EncodingCount));
}

void UseEncoding(ViewState* state, TextEncoding encoding)
{
    KnowOemChars();
    state->encoding = encoding;
    // Set before the load, or detection there could replace the choice.
    state->encodingChosen = 1;
    LoadFromTop(state);
}
