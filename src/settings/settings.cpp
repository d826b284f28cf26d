#include "settings/settings.h"

namespace {

constexpr char SettingsName[] = "TQ32.INI";
constexpr char ViewSection[] = "TQView";
constexpr char FontSection[] = "tqvfonts";
constexpr RECT DefaultPlacement = {367, 280, 767, 480};
// Enough for the longest text the rectangle write produces: four 10-digit numbers and 3 blanks.
constexpr int RectangleText = 44;
// Room for any 32-bit number with its sign.
constexpr int NumberText = 12;
constexpr int FaceNameSize = LF_FACESIZE;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One number as "%u" scans it: optional sign, digits modulo 2^32. Null when no digit begins it.
const char* ScanUnsigned(const char* p, DWORD* value)
{
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (!IsDigit(*p))
        return nullptr;
    DWORD result = 0;
    while (IsDigit(*p))
        result = result * 10 + static_cast<DWORD>(*p++ - '0');
    *value = negative ? 0u - result : result;
    return p;
}

// The settings file's name beside the library; empty when the module's name does not fit.
void FormSettingsPath()
{
    char module[MAX_PATH];
    DWORD length = GetModuleFileNameA(moduleInstance, module, sizeof module);
    settingsPath[0] = '\0';
    if (length == 0 || length >= sizeof module)
        return;
    int directory = 0;
    for (DWORD i = 0; i < length; ++i)
        if (module[i] == '\\')
            directory = static_cast<int>(i) + 1;
    if (directory + static_cast<int>(sizeof SettingsName) > static_cast<int>(sizeof settingsPath))
        return;
    module[directory] = '\0';
    lstrcpyA(settingsPath, module);
    lstrcatA(settingsPath, SettingsName);
}

// A value of the file; without a settings path of its own the library keeps to the defaults.
void ReadText(const char* section, const char* key, const char* fallback, char* text, int size)
{
    if (settingsPath[0] == '\0')
        lstrcpynA(text, fallback, size);
    else
        GetPrivateProfileStringA(section, key, fallback, text, size, settingsPath);
}

LONG ReadFontNumber(const char* key, const char* fallback)
{
    char text[NumberText];
    ReadText(FontSection, key, fallback, text, sizeof text);
    return ParseDecimal(text);
}

void WriteFontNumber(const char* key, LONG value)
{
    char text[NumberText];
    wsprintfA(text, "%ld", value);
    WritePrivateProfileStringA(FontSection, key, text, settingsPath);
}

BYTE LowByte(LONG value)
{
    return static_cast<BYTE>(value & 0xFF);
}

}  // namespace

LONG ParseDecimal(const char* text)
{
    DWORD value = 0;
    ScanUnsigned(text, &value);
    return static_cast<LONG>(value);
}

int ParseRectangle(const char* text, DWORD sides[4])
{
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        p = ScanUnsigned(p, &sides[i]);
        if (p == nullptr)
            return i;
    }
    return 4;
}

void ReadSettings(RECT* placement)
{
    FormSettingsPath();
    *placement = DefaultPlacement;

    char rectangle[RectangleText];
    // Sides the file does not give keep the default's.
    ReadText(ViewSection, "viewerrect", "", rectangle, sizeof rectangle);
    DWORD sides[4] = {static_cast<DWORD>(DefaultPlacement.left), static_cast<DWORD>(DefaultPlacement.top),
                      static_cast<DWORD>(DefaultPlacement.right), static_cast<DWORD>(DefaultPlacement.bottom)};
    ParseRectangle(rectangle, sides);
    placement->left = static_cast<LONG>(sides[0]);
    placement->top = static_cast<LONG>(sides[1]);
    placement->right = static_cast<LONG>(sides[2]);
    placement->bottom = static_cast<LONG>(sides[3]);

    // Any nonzero flag means wrap; the command flips the lowest bit and the write needs a digit.
    UINT wrap = settingsPath[0] != '\0' ? GetPrivateProfileIntA(ViewSection, "wordwrap", 0, settingsPath) : 0;
    defaultWordWrap = wrap != 0 ? 1 : 0;

    viewFont.lfPitchAndFamily = LowByte(ReadFontNumber("pitch", "34"));
    viewFont.lfHeight = ReadFontNumber("height", "-11");
    viewFont.lfWeight = ReadFontNumber("weight", "400");
    viewFont.lfOutPrecision = LowByte(ReadFontNumber("outprecision", "1"));
    viewFont.lfClipPrecision = LowByte(ReadFontNumber("clipprecision", "2"));
    viewFont.lfQuality = LowByte(ReadFontNumber("quality", "1"));
    ReadText(FontSection, "facename", "MS Sans Serif", viewFont.lfFaceName, FaceNameSize);
}

void SaveSettings(HWND window, ViewState* state)
{
    if (settingsPath[0] == '\0')
        return;
    char wrap[2] = {static_cast<char>('0' + state->wordWrap), '\0'};
    WritePrivateProfileStringA(ViewSection, "wordwrap", wrap, settingsPath);

    RECT outer{};
    GetWindowRect(window, &outer);
    char rectangle[RectangleText];
    wsprintfA(rectangle, "%u %u %u %u", static_cast<unsigned>(outer.left), static_cast<unsigned>(outer.top),
              static_cast<unsigned>(outer.right), static_cast<unsigned>(outer.bottom));
    WritePrivateProfileStringA(ViewSection, "viewerrect", rectangle, settingsPath);

    WriteFontNumber("pitch", viewFont.lfPitchAndFamily);
    WriteFontNumber("height", viewFont.lfHeight);
    WriteFontNumber("weight", viewFont.lfWeight);
    WriteFontNumber("outprecision", viewFont.lfOutPrecision);
    WriteFontNumber("clipprecision", viewFont.lfClipPrecision);
    WriteFontNumber("quality", viewFont.lfQuality);
    WritePrivateProfileStringA(FontSection, "facename", viewFont.lfFaceName, settingsPath);
}
