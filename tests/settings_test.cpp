// The settings file "TQ32.INI" beside the library: what windows get from it, and what closing a
// file viewer writes. The library is loaded from a folder of its own, so the file is the test's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "res/resource.h"
#include "settings/settings.h"
#include "settings_support.h"

using namespace testing_support;

namespace {

// The nine values as the file holds them, in their order.
struct Stored {
    // The values are kept as text, not numbers, so a case can hold malformed input such as "x" or
    // "+700abc". The defaults are what a viewer writes when there was no file.
    std::string wordwrap = "0";
    std::string viewerrect = "367 280 767 480";
    // 34 is VARIABLE_PITCH (2) plus FF_SWISS (32), the pair DefaultLineHeight builds its font
    // with.
    std::string pitch = "34";
    std::string height = "-11";
    std::string weight = "400";
    std::string outprecision = "1";
    std::string clipprecision = "2";
    std::string quality = "1";
    std::string facename = "MS Sans Serif";
};

// Sections and keys stand in the order that a viewer's write is expected to leave. The tests
// compare this list with the whole file, so a missing, extra or moved key fails as well as a wrong
// value.
std::vector<std::string> Lines(const Stored& s)
{
    return {"[TQView]",
            "wordwrap=" + s.wordwrap,
            "viewerrect=" + s.viewerrect,
            "[tqvfonts]",
            "pitch=" + s.pitch,
            "height=" + s.height,
            "weight=" + s.weight,
            "outprecision=" + s.outprecision,
            "clipprecision=" + s.clipprecision,
            "quality=" + s.quality,
            "facename=" + s.facename};
}

// The text handed to WriteIni, with CRLF line ends. Joined below uses plain line feeds because it
// only turns two line lists into strings that can be compared and printed.
std::string IniText(const Stored& s)
{
    std::string text;
    for (const std::string& line : Lines(s))
        text += line + "\r\n";
    return text;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The view font's row height as the font itself gives it.
int DefaultLineHeight()
{
    // These fields repeat the defaults of Stored in GDI's terms. If one side changes, the other
    // must follow, or the row bands measured with this height no longer match the viewer's rows.
    LOGFONTA font{};
    font.lfHeight = -11;
    font.lfWeight = FW_NORMAL;
    font.lfOutPrecision = OUT_STRING_PRECIS;
    font.lfClipPrecision = CLIP_STROKE_PRECIS;
    font.lfQuality = DRAFT_QUALITY;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    lstrcpyA(font.lfFaceName, "MS Sans Serif");
    HDC screen = GetDC(nullptr);
    HFONT created = CreateFontIndirectA(&font);
    HGDIOBJ previous = SelectObject(screen, created);
    TEXTMETRICA metrics{};
    GetTextMetricsA(screen, &metrics);
    // A font cannot be deleted while it is selected into a device context, so the previous one
    // goes back first.
    SelectObject(screen, previous);
    DeleteObject(created);
    ReleaseDC(nullptr, screen);
    // A row takes one pixel more than tmHeight. Callers use the result both as the height of a row
    // and as the top of the second row, so an error here would shift the band they probe.
    return metrics.tmHeight + 1;
}

// Whether the row band [top, top + height) of the window's client area holds any text.
bool RowHasInk(HWND window, int top, int height)
{
    // Invalidating and then updating makes the window paint before the call returns, so the
    // capture shows its present content.
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    Shot shot = CaptureClient(window);
    const DWORD background = GetSysColor(COLOR_WINDOW);
    // GetSysColor returns blue in the high byte and red in the low one, while the captured pixels
    // have red high. The outer bytes are swapped: 0x112233 becomes 0x332211.
    const DWORD backgroundRgb = ((background & 0xFF) << 16) | (background & 0xFF00) | ((background >> 16) & 0xFF);
    // A single pixel that differs from the window colour counts as text. The band is cut at the
    // bottom of the capture, so a band wholly below it gives false.
    for (int y = top; y < top + height && y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (shot.At(x, y) != backgroundRgb)
                return true;
    return false;
}

// The destination of ReadSettings for one call: the settings file of the loaded copy. ReadSettings
// names the file beside moduleInstance, and this program's own is the test program, whose folder
// every program of the build shares; pointing it at the copy gives the test a file of its own.
class ReadingFromLibraryFolder {
public:
    // The old handle is saved in the initialiser list, before the body overwrites it. Until this
    // object is destroyed, whatever else reads moduleInstance sees the copy too, so its scope
    // should be kept short.
    explicit ReadingFromLibraryFolder(HMODULE module) : saved_(moduleInstance) { moduleInstance = module; }
    ~ReadingFromLibraryFolder()
    {
        moduleInstance = saved_;
        // ReadSettings leaves the path of the copy's file here. It is emptied so that the path
        // does not outlive the test that made the folder.
        settingsPath[0] = '\0';
        // The wrap default goes to 0, not to the value it had before; only the module handle is
        // put back from a saved copy here.
        defaultWordWrap = 0;
    }

private:
    HINSTANCE saved_;
    ScopedViewFont font_;  // what the read puts into the view font
};

}  // namespace

TEST(SettingsFile, WithoutAFileWindowsTakeTheDefaultsAndAViewerWritesTheNineKeys)
{
    LoadedLibrary library;
    ASSERT_TRUE(library.loaded());
    const std::string text = library.File("a.txt");
    WriteBytes(text, "one\ntwo\nthree\n");

    // The comment window comes and goes before the viewer is made. The viewer writes the file when
    // destroyed, so in the other order the check that no file exists would prove nothing.
    HWND comment = library.showComment(nullptr, text.c_str(), 4);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(RectText(WindowRect(comment)), "(367, 280, 767, 480)");
    PumpMessages();
    DestroyWindow(comment);
    EXPECT_FALSE(library.IniExists()) << "a comment window wrote the settings file";

    HWND viewer = library.browseFile(nullptr);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(RectText(WindowRect(viewer)), "(367, 280, 767, 480)");
    EXPECT_TRUE(HasStyle(viewer, WS_HSCROLL)) << "word wrap is on";
    EXPECT_FALSE(WrapChecked(viewer));
    ASSERT_NE(library.dispFile(viewer, text.c_str()), 0);
    PumpMessages();
    DestroyWindow(viewer);
    // The write happens during DestroyWindow, and all nine keys appear although nothing was there
    // to read.
    EXPECT_EQ(Joined(library.IniLines()), Joined(Lines(Stored{})));
}

TEST(SettingsFile, WordWrapOfTheFileShapesNewFileViewersButNotCommentWindows)
{
    LoadedLibrary library;
    ASSERT_TRUE(library.loaded());
    // One line far wider than the window: wrapped, it takes more than one row.
    std::string line;
    // 80 times five characters gives one line of 400 characters without a line end, so ink in the
    // second row can come only from wrapping.
    for (int i = 0; i < 80; ++i)
        line += "word ";
    const std::string text = library.File("wide.txt");
    WriteBytes(text, line);
    const int rowHeight = DefaultLineHeight();

    struct Case {
        const char* stored;
        bool wraps;
    };
    // Any nonzero number turns wrap on, and text that is not a number reads as 0. The viewer
    // writes back its state, not the text it read: 7 returns as 1 and "x" as 0.
    for (const Case& c : {Case{"1", true}, Case{"7", true}, Case{"0", false}, Case{"x", false}}) {
        SCOPED_TRACE(std::string("wordwrap=") + c.stored);
        Stored in;
        in.wordwrap = c.stored;
        in.viewerrect = "100 120 520 380";
        library.WriteIni(IniText(in));

        HWND viewer = library.browseFile(nullptr);
        ASSERT_NE(viewer, nullptr);
        ASSERT_NE(library.dispFile(viewer, text.c_str()), 0);
        PumpMessages();
        EXPECT_EQ(HasStyle(viewer, WS_HSCROLL), !c.wraps);
        EXPECT_TRUE(HasStyle(viewer, WS_VSCROLL));
        EXPECT_EQ(WrapChecked(viewer), c.wraps);
        // The band starts one row down and is one row high, so it is exactly the second display
        // row.
        EXPECT_EQ(RowHasInk(viewer, rowHeight, rowHeight), c.wraps);

        // Made while the file says wrap: placed from the file, but both bars and one row.
        const std::string before = library.IniText();
        HWND comment = library.showComment(nullptr, text.c_str(), static_cast<LONG>(line.size()));
        ASSERT_NE(comment, nullptr);
        EXPECT_EQ(RectText(WindowRect(comment)), "(100, 120, 520, 380)");
        EXPECT_TRUE(HasStyle(comment, WS_HSCROLL | WS_VSCROLL));
        PumpMessages();
        EXPECT_TRUE(HasStyle(comment, WS_HSCROLL | WS_VSCROLL));
        EXPECT_TRUE(RowHasInk(comment, 0, rowHeight));
        EXPECT_FALSE(RowHasInk(comment, rowHeight, rowHeight)) << "the comment wraps";
        // The comment window is closed and the file compared while the viewer is still open,
        // because destroying the viewer writes the file.
        SendMessageA(comment, WM_CLOSE, 0, 0);
        EXPECT_FALSE(IsWindow(comment));
        EXPECT_EQ(library.IniText(), before) << "a comment window wrote the settings file";

        DestroyWindow(viewer);
        Stored out = in;
        out.wordwrap = c.wraps ? "1" : "0";
        EXPECT_EQ(Joined(library.IniLines()), Joined(Lines(out)));
    }
}

// Each case: the file before a viewer is made, where the viewer stands, and the file after it is
// destroyed unchanged.
TEST(SettingsFile, ValuesComeBackAsTheyWereWrittenOrAsTheReadRulesMakeThem)
{
    LoadedLibrary library;
    ASSERT_TRUE(library.loaded());
    // LF_FACESIZE is 32 with the terminating null, so 31 characters is the longest face name that
    // fits. The 40-character name must come back cut to these 31.
    const std::string face31 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde";
    const std::string face40 = face31 + "fghijklmn";
    ASSERT_EQ(face31.size(), 31u);

    struct Case {
        const char* what;
        Stored in;
        // Sides are read from left to right until the text no longer gives a number, and the
        // remaining ones keep their defaults. "200 x 600 400" sets only the left side, so 600 and
        // 400 are ignored and the window stands at (200, 280, 767, 480).
        const char* placed;
        // The write gives plain numbers, so signs and tails vanish. The byte fields keep the low
        // eight bits: pitch 300 is 256 + 44 and returns as 44, quality -1 as 255. An empty number
        // returns as 0, not as the default, which stands in only for a key that is absent.
        Stored out;
    };
    // Starts from the defaults and applies one change, so each case names only the fields it is
    // about. The parameter is generic because every lambda has a type of its own.
    auto with = [](auto change) {
        Stored s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"left edge -4", with([](Stored& s) { s.viewerrect = "4294967292 280 396 480"; }), "(-4, 280, 396, 480)",
         with([](Stored& s) { s.viewerrect = "4294967292 280 396 480"; })},
        {"short rectangle", with([](Stored& s) { s.viewerrect = "100 50"; }), "(100, 50, 767, 480)",
         with([](Stored& s) { s.viewerrect = "100 50 767 480"; })},
        {"garbage rectangle", with([](Stored& s) { s.viewerrect = "left top"; }), "(367, 280, 767, 480)", Stored{}},
        {"rectangle cut by garbage", with([](Stored& s) { s.viewerrect = "200 x 600 400"; }), "(200, 280, 767, 480)",
         with([](Stored& s) { s.viewerrect = "200 280 767 480"; })},
        {"empty rectangle", with([](Stored& s) { s.viewerrect = ""; }), "(367, 280, 767, 480)", Stored{}},
        {"rectangle with signs and a tail", with([](Stored& s) { s.viewerrect = "+150 -0 550 380 and more"; }),
         "(150, 0, 550, 380)", with([](Stored& s) { s.viewerrect = "150 0 550 380"; })},
        {"height -100", with([](Stored& s) { s.height = "-100"; }), "(367, 280, 767, 480)",
         with([](Stored& s) { s.height = "-100"; })},
        {"pitch 300", with([](Stored& s) { s.pitch = "300"; }), "(367, 280, 767, 480)",
         with([](Stored& s) { s.pitch = "44"; })},
        {"numbers with signs and tails",
         with([](Stored& s) { s.weight = "+700abc"; s.quality = "-1"; s.outprecision = "3x"; }),
         "(367, 280, 767, 480)",
         with([](Stored& s) { s.weight = "700"; s.quality = "255"; s.outprecision = "3"; })},
        {"face of 31 characters", with([&](Stored& s) { s.facename = face31; }), "(367, 280, 767, 480)",
         with([&](Stored& s) { s.facename = face31; })},
        {"face of 40 characters", with([&](Stored& s) { s.facename = face40; }), "(367, 280, 767, 480)",
         with([&](Stored& s) { s.facename = face31; })},
        {"empty values", with([](Stored& s) { s.pitch = ""; s.height = ""; s.facename = ""; }),
         "(367, 280, 767, 480)", with([](Stored& s) { s.pitch = "0"; s.height = "0"; s.facename = ""; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole file is written anew for each case, since the viewer of the previous case has
        // left its own values in it.
        library.WriteIni(IniText(c.in));
        HWND viewer = library.browseFile(nullptr);
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(RectText(WindowRect(viewer)), c.placed);
        PumpMessages();
        DestroyWindow(viewer);
        EXPECT_EQ(Joined(library.IniLines()), Joined(Lines(c.out)));
    }
}

TEST(SettingsFile, NegativeAndMaximisedPlacementsComeBackWhole)
{
    LoadedLibrary library;
    ASSERT_TRUE(library.loaded());

    // A viewer moved so its left edge is off the screen.
    HWND viewer = library.browseFile(nullptr);
    ASSERT_NE(viewer, nullptr);
    // MoveWindow takes a width and a height, so the right side is -4 + 400 = 396 and the bottom
    // 280 + 200 = 480.
    MoveWindow(viewer, -4, 280, 400, 200, TRUE);
    PumpMessages();
    ASSERT_EQ(RectText(WindowRect(viewer)), "(-4, 280, 396, 480)");
    DestroyWindow(viewer);
    // The fallback 9 is a value the viewer does not write, so reading 0 shows that the key is
    // really in the file.
    EXPECT_EQ(GetPrivateProfileIntA("TQView", "wordwrap", 9, library.IniPath().c_str()), 0u);
    char stored[64] = {};
    GetPrivateProfileStringA("TQView", "viewerrect", "", stored, sizeof stored, library.IniPath().c_str());
    // Sides are stored as unsigned 32-bit numbers: -4 becomes 4294967296 - 4 = 4294967292, and the
    // read turns it back into -4.
    EXPECT_STREQ(stored, "4294967292 280 396 480");
    viewer = library.browseFile(nullptr);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(RectText(WindowRect(viewer)), "(-4, 280, 396, 480)");

    // Maximised: a rectangle larger than the screen, usually with two negative sides.
    ShowWindow(viewer, SW_MAXIMIZE);
    PumpMessages();
    // The rectangle has to be taken before the window is destroyed. It depends on the screen, so
    // the expected text is built from it rather than fixed.
    const RECT maximised = WindowRect(viewer);
    DestroyWindow(viewer);
    // Four numbers of up to ten digits, three blanks and the null need 44 bytes at most.
    char expected[64];
    wsprintfA(expected, "%u %u %u %u", static_cast<unsigned>(maximised.left), static_cast<unsigned>(maximised.top),
              static_cast<unsigned>(maximised.right), static_cast<unsigned>(maximised.bottom));
    GetPrivateProfileStringA("TQView", "viewerrect", "", stored, sizeof stored, library.IniPath().c_str());
    EXPECT_STREQ(stored, expected);
    viewer = library.browseFile(nullptr);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(RectText(WindowRect(viewer)), RectText(maximised)) << "read back from \"" << stored << "\"";
    DestroyWindow(viewer);

    // The longest text the write can give: four sides of ten digits.
    Stored in;
    // As signed numbers these are -1, -2, -3 and -4. The right side then lies left of the left
    // one, so the text goes straight to ReadSettings and no window is placed with it.
    in.viewerrect = "4294967295 4294967294 4294967293 4294967292";
    library.WriteIni(IniText(in));
    RECT placement{};
    {
        // The inner block ends the redirection before the result is checked; placement is declared
        // outside it to survive.
        ReadingFromLibraryFolder reading(library.module());
        ReadSettings(&placement);
    }
    EXPECT_EQ(RectText(placement), "(-1, -2, -3, -4)");
}

TEST(SettingsFile, CommentWindowsLeaveTheFileAsItWas)
{
    LoadedLibrary library;
    ASSERT_TRUE(library.loaded());
    const std::string zip = library.File("a.zip");
    WriteBytes(zip, "PK....the comment");
    // Unusual but valid: a remark, spacing, keys of another program, wrap on.
    const std::string original =
        "; kept by hand\r\n[TQView]\r\nwordwrap = 1\r\nviewerrect=50 60 450 300\r\nother=x\r\n\r\n[tqvfonts]\r\n"
        "height=-13\r\nfacename=Courier\r\n";
    library.WriteIni(original);

    // 11 is the length of "the comment", the last bytes of the file.
    HWND comment = library.showComment(nullptr, zip.c_str(), 11);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(RectText(WindowRect(comment)), "(50, 60, 450, 300)");
    PumpMessages();
    SendMessageA(comment, WM_KEYDOWN, VK_NEXT, 0);
    // Scrolling and moving change the window's state, and the new position differs from the stored
    // one, so a write on closing would not go unnoticed.
    MoveWindow(comment, 10, 10, 300, 300, TRUE);
    PumpMessages();
    SendMessageA(comment, WM_CLOSE, 0, 0);
    PumpMessages();
    EXPECT_FALSE(IsWindow(comment));
    EXPECT_EQ(library.IniText(), original);
}

// What ReadSettings leaves in the module-wide values, case by case; the fields the file does not
// hold keep what was there.
TEST(SettingsRead, FillsThePlacementTheWrapAndTheSevenFontFields)
{
    LoadedLibrary library;
    ASSERT_TRUE(library.loaded());
    struct Expected {
        RECT placement;
        int wrap;
        BYTE pitch;
        LONG height;
        LONG weight;
        BYTE out;
        BYTE clip;
        BYTE quality;
        const char* face;
    };
    // The defaults of Stored again, as numbers. A key or section that is absent gives these
    // values, while a key that is present but empty gives 0 or an empty name.
    const Expected defaults = {{367, 280, 767, 480}, 0, 34, -11, 400, 1, 2, 1, "MS Sans Serif"};
    struct Case {
        const char* what;
        const char* ini;  // null: no file
        Expected expected;
    };
    auto changed = [&](auto change) {
        Expected e = defaults;
        change(e);
        return e;
    };
    // A sign also starts a new number, so "10-20+30 40" gives four sides without blanks between
    // them. A sign with no digit after it ends the reading: "1 - 3 4" sets only the left side. A
    // height keeps all 32 bits, unlike the byte fields.
    const Case cases[] = {
        {"no file", nullptr, defaults},
        {"other sections only", "[other]\r\nwordwrap=1\r\nheight=5\r\n", defaults},
        {"wordwrap 7", "[TQView]\r\nwordwrap=7\r\n", changed([](Expected& e) { e.wrap = 1; })},
        {"wordwrap 1", "[TQView]\r\nwordwrap=1\r\n", changed([](Expected& e) { e.wrap = 1; })},
        {"rectangle -4", "[TQView]\r\nviewerrect=4294967292 280 396 480\r\n",
         changed([](Expected& e) { e.placement = {-4, 280, 396, 480}; })},
        {"maximised rectangle", "[TQView]\r\nviewerrect=4294967292 4294967292 1284 1028\r\n",
         changed([](Expected& e) { e.placement = {-4, -4, 1284, 1028}; })},
        {"no blanks between signed numbers", "[TQView]\r\nviewerrect=10-20+30 40\r\n",
         changed([](Expected& e) { e.placement = {10, -20, 30, 40}; })},
        {"three sides", "[TQView]\r\nviewerrect=1 2 3\r\n", changed([](Expected& e) { e.placement = {1, 2, 3, 480}; })},
        {"sign without digits", "[TQView]\r\nviewerrect=1 - 3 4\r\n",
         changed([](Expected& e) { e.placement = {1, 280, 767, 480}; })},
        {"height -100", "[tqvfonts]\r\nheight=-100\r\n", changed([](Expected& e) { e.height = -100; })},
        {"height of 32 bits", "[tqvfonts]\r\nheight=-2147483648\r\nweight=2147483647\r\n",
         changed([](Expected& e) { e.height = LONG(0x80000000u); e.weight = 2147483647; })},
        {"pitch 300", "[tqvfonts]\r\npitch=300\r\n", changed([](Expected& e) { e.pitch = 44; })},
        {"byte fields take the low 8 bits", "[tqvfonts]\r\noutprecision=-1\r\nclipprecision=258\r\nquality=+7q\r\n",
         changed([](Expected& e) { e.out = 255; e.clip = 2; e.quality = 7; })},
        {"not numbers", "[tqvfonts]\r\npitch=abc\r\nheight=-x\r\n", changed([](Expected& e) { e.pitch = 0; e.height = 0; })},
        {"empty values", "[TQView]\r\nviewerrect=\r\nwordwrap=\r\n[tqvfonts]\r\nweight=\r\nfacename=\r\n",
         changed([](Expected& e) { e.weight = 0; e.face = ""; })},
        {"face of 31", "[tqvfonts]\r\nfacename=ABCDEFGHIJKLMNOPQRSTUVWXYZabcde\r\n",
         changed([](Expected& e) { e.face = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde"; })},
        {"face of 40", "[tqvfonts]\r\nfacename=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn\r\n",
         changed([](Expected& e) { e.face = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde"; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's file must go, or the case without a file would read it.
        DeleteFileA(library.IniPath().c_str());
        if (c.ini != nullptr)
            library.WriteIni(c.ini);
        // Made inside the loop, so the module handle, the path and the wrap default are reset
        // after every case.
        ReadingFromLibraryFolder reading(library.module());
        // What the dialog may have put into the fields that the file never holds.
        viewFont = LOGFONTA{};
        // Nonzero values, so that a read which cleared the whole structure would be caught by the
        // checks on these fields below.
        viewFont.lfWidth = 3;
        viewFont.lfEscapement = 5;
        viewFont.lfOrientation = 7;
        viewFont.lfItalic = 1;
        viewFont.lfUnderline = 1;
        viewFont.lfStrikeOut = 1;
        viewFont.lfCharSet = 2;
        // Neither 0 nor 1, the two values a read may leave, so the check fails if the read does
        // not assign the wrap at all. The placement below is filled with ones for the same
        // purpose.
        defaultWordWrap = 5;
        RECT placement = {1, 1, 1, 1};
        ReadSettings(&placement);

        const Expected& e = c.expected;
        EXPECT_EQ(RectText(placement), RectText(e.placement));
        EXPECT_EQ(defaultWordWrap, e.wrap);
        EXPECT_EQ(viewFont.lfPitchAndFamily, e.pitch);
        EXPECT_EQ(viewFont.lfHeight, e.height);
        EXPECT_EQ(viewFont.lfWeight, e.weight);
        EXPECT_EQ(viewFont.lfOutPrecision, e.out);
        EXPECT_EQ(viewFont.lfClipPrecision, e.clip);
        EXPECT_EQ(viewFont.lfQuality, e.quality);
        EXPECT_STREQ(viewFont.lfFaceName, e.face);
        EXPECT_EQ(viewFont.lfWidth, 3);
        EXPECT_EQ(viewFont.lfEscapement, 5);
        EXPECT_EQ(viewFont.lfOrientation, 7);
        EXPECT_EQ(viewFont.lfItalic, 1);
        EXPECT_EQ(viewFont.lfUnderline, 1);
        EXPECT_EQ(viewFont.lfStrikeOut, 1);
        EXPECT_EQ(viewFont.lfCharSet, 2);
        // The path is set even in the case without a file, so a later write knows where to go.
        EXPECT_STREQ(settingsPath, library.IniPath().c_str());
    }
}

TEST(SettingsRead, NumberFormsOfTheFile)
{
    struct Decimal {
        const char* text;
        LONG value;
    };
    // Leading white space is skipped, then one sign is allowed, and the digits must follow it
    // directly: "--9" and "- 9" both give 0. Reading stops at the first other character. Values
    // wrap at 32 bits, so 4294967296 gives 0 and 4294967295 gives -1.
    for (const Decimal& c : {Decimal{"", 0}, Decimal{" \t\n\v\f\r42", 42}, Decimal{"-11", -11}, Decimal{"+9", 9},
                             Decimal{"--9", 0}, Decimal{"- 9", 0}, Decimal{"12 34", 12}, Decimal{"4294967296", 0},
                             Decimal{"4294967295", -1}, Decimal{"-2147483648", LONG(0x80000000u)}}) {
        EXPECT_EQ(ParseDecimal(c.text), c.value) << '"' << c.text << '"';
    }
    struct Rectangle {
        const char* text;
        int given;
        DWORD sides[4];
    };
    // The result is the number of sides stored, at most four, and a fifth number is ignored. In "7
    // +" the bare sign does not count, so the result is 1.
    for (const Rectangle& c : {Rectangle{"1 2 3 4", 4, {1, 2, 3, 4}}, Rectangle{"  1\t2\r\n3 4 5", 4, {1, 2, 3, 4}},
                               Rectangle{"-1 -2", 2, {0xFFFFFFFF, 0xFFFFFFFE, 9, 9}},
                               Rectangle{"4294967296 4294967297", 2, {0, 1, 9, 9}}, Rectangle{"x", 0, {9, 9, 9, 9}},
                               Rectangle{"1+2-3", 3, {1, 2, 0xFFFFFFFD, 9}}, Rectangle{"7 +", 1, {7, 9, 9, 9}}}) {
        // The 9 marks sides that must stay untouched. ReadSettings depends on this to keep the
        // default sides when the text is short.
        DWORD sides[4] = {9, 9, 9, 9};
        EXPECT_EQ(ParseRectangle(c.text, sides), c.given) << '"' << c.text << '"';
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(sides[i], c.sides[i]) << '"' << c.text << "\" side " << i;
    }
}
