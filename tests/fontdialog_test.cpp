// The font dialog: its two forms, what OK and Cancel do to the view, the template as built into
// the library, and the control library that frames and colours it.
#include <gtest/gtest.h>

#include <windows.h>
// The common font dialog's control ids, which the template keeps.
#include <dlgs.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "layout/layout.h"
#include "res/resource.h"
#include "settings/settings.h"
#include "settings_support.h"
#include "vxctl/vxctl32.h"
#include "window/window.h"

using namespace testing_support;

namespace {

// The frames of the face, style and size lists, and of the sample.
constexpr int FrameIds[] = {IDC_FONTFRAME, IDC_STYLEFRAME, IDC_SIZEFRAME, grp2};
// The face, style and size lists.
constexpr int Lists[] = {cmb1, cmb2, cmb3};

COLORREF Rgb(DWORD pixel)  // a Shot's 0x00RRGGBB as a COLORREF
{
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

POINT Centre(const RECT& r)
{
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Centred when the centres agree to the pixel that halving an odd size loses.
::testing::AssertionResult CentredOver(const RECT& inner, const RECT& outer)
{
    const POINT a = Centre(inner), b = Centre(outer);
    if (std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << RectText(inner) << " is not centred over " << RectText(outer);
}

RECT WorkArea()
{
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

// The start offset of each line of the text.
std::vector<DWORD> LineStarts(const std::string& text)
{
    std::vector<DWORD> starts;
    for (size_t at = 0; at < text.size();) {
        starts.push_back(static_cast<DWORD>(at));
        size_t end = text.find('\n', at);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return starts;
}

// What a file viewer's page must look like: white rows of lineHeight, each line drawn in the view
// font three pixels in, from the given line on.
void DrawExpectedPage(Canvas& page, const std::string& text, size_t firstLine, int rows)
{
    const std::vector<DWORD> starts = LineStarts(text);
    for (int row = 0; row < rows && firstLine + row < starts.size(); ++row) {
        const DWORD from = starts[firstLine + row];
        size_t end = text.find_first_of("\r\n", from);
        DrawRowText(page.dc(), 3, row * lineHeight, text.substr(from, end - from), 0);
    }
}

// The first pixel of the area where the window's pixels differ from the canvas; false when none does.
bool ShotDiffers(const Shot& shot, const Canvas& canvas, const RECT& area, POINT* where)
{
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (Rgb(shot.At(x, y)) != canvas.Pixel(x, y)) {
                *where = {x, y};
                return true;
            }
    return false;
}

std::string DescribeFont(const LOGFONTA& f)
{
    char text[200];
    wsprintfA(text, "{h %ld w %ld esc %ld or %ld wt %ld it %d ul %d so %d cs %d out %d clip %d q %d pf %d \"%.32s\"}",
              f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight, f.lfItalic, f.lfUnderline,
              f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily,
              f.lfFaceName);
    return text;
}

bool SameFont(const LOGFONTA& a, const LOGFONTA& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether the point of the window's client area lies in its update region.
bool WaitsForPaintAt(HWND window, int x, int y)
{
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(window, update, FALSE);
    const bool inside = PtInRegion(update, x, y) != FALSE;
    DeleteObject(update);
    return inside;
}

// The part of the window's update region that lies outside a screen rectangle (where a closed
// dialog stood, whose uncovering the system repaints anyway).
bool UpdateOutside(HWND window, RECT screenRect, RECT* box)
{
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&screenRect), 2);
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(window, update, FALSE);
    HRGN covered = CreateRectRgnIndirect(&screenRect);
    const int kind = CombineRgn(update, update, covered, RGN_DIFF);
    GetRgnBox(update, box);
    DeleteObject(covered);
    DeleteObject(update);
    return kind != NULLREGION && kind != ERROR;
}

// The module-wide values the dialog changes, put back after each test; the platform as chosen.
class FontDialogTest : public ::testing::Test {
protected:
    void SetUp() override { savedPlatform_ = platformId; }
    void TearDown() override
    {
        platformId = savedPlatform_;
        PumpMessages();
    }
    struct Metrics {
        int lineHeight, avgCharWidth;
        int tabStops[TabStopCount];
        bool operator==(const Metrics& o) const
        {
            return lineHeight == o.lineHeight && avgCharWidth == o.avgCharWidth &&
                   std::memcmp(tabStops, o.tabStops, sizeof tabStops) == 0;
        }
    };
    static Metrics Now()
    {
        Metrics m{lineHeight, avgCharWidth, {}};
        std::memcpy(m.tabStops, tabStops, sizeof m.tabStops);
        return m;
    }

private:
    DWORD savedPlatform_ = 0;
    ScopedViewFont font_{DefaultFont};
};

// What a colour message sent to the open dialog does to an opaque device context.
struct ColourProbe {
    LRESULT brush = 0;
    int modeAfter = 0;
};
ColourProbe ProbeColour(HWND dialog, UINT message, int control)
{
    HDC dc = CreateCompatibleDC(nullptr);
    SetBkMode(dc, OPAQUE);
    ColourProbe probe;
    probe.brush = SendMessageA(dialog, message, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(GetDlgItem(dialog, control)));
    probe.modeAfter = GetBkMode(dc);
    DeleteDC(dc);
    return probe;
}

COLORREF BrushColour(HBRUSH brush)
{
    LOGBRUSH info{};
    if (brush == nullptr || GetObjectA(brush, sizeof info, &info) != sizeof info)
        return CLR_INVALID;
    return info.lbColor;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The two forms of the dialog, and the hook.

TEST_F(FontDialogTest, OnWin32sAndNtTheTemplateComesCentredCaptionedAndWithoutLowerCase)
{
    for (DWORD platform : {DWORD(VER_PLATFORM_WIN32s), DWORD(VER_PLATFORM_WIN32_NT)}) {
        SCOPED_TRACE(::testing::Message() << "platform " << platform);
        platformId = platform;
        Viewer viewer(600, 450);
        ASSERT_NE(viewer.window(), nullptr);
        ColourProbe staticColour, editColour;
        FontDialogDriver driver(FontDialogDriver::PressCancel);
        driver.WhileOpen([&](HWND dialog) {
            staticColour = ProbeColour(dialog, WM_CTLCOLORSTATIC, IDC_FONTFRAME);
            editColour = ProbeColour(dialog, WM_CTLCOLOREDIT, cmb1);
        });
        ChooseViewFont(viewer.window());

        const SeenDialog& seen = driver.seen();
        ASSERT_TRUE(seen.appeared);
        EXPECT_FALSE(seen.stuck);
        EXPECT_EQ(seen.caption, "Morvanet for Win32");
        EXPECT_EQ(seen.owner, viewer.window());
        EXPECT_TRUE(CentredOver(seen.rect, seen.ownerRect));
        // The template's own controls: the frames with their labels, and the hidden check box.
        const char* labels[] = {"Font", "Font Style", "Size", "Sample"};
        for (int i = 0; i < 4; ++i) {
            const SeenControl* frame = seen.Control(FrameIds[i]);
            ASSERT_NE(frame, nullptr) << "no frame " << FrameIds[i];
            EXPECT_EQ(frame->className, VXBLACKRECT_CLASS);
            EXPECT_EQ(frame->text, labels[i]);
            EXPECT_TRUE(frame->visible);
        }
        const SeenControl* lowerCase = seen.Control(IDC_LOWERCASE);
        ASSERT_NE(lowerCase, nullptr);
        EXPECT_EQ(lowerCase->text, "&Lower case");
        EXPECT_FALSE(lowerCase->visible);
        for (int list : Lists) {
            const SeenControl* control = seen.Control(list);
            ASSERT_NE(control, nullptr);
            EXPECT_TRUE(control->visible);
        }
        // The hook colours statics with the control library (transparent text on the face colour)
        // and leaves the edit parts to the dialog.
        EXPECT_EQ(BrushColour(reinterpret_cast<HBRUSH>(staticColour.brush)), GetSysColor(COLOR_BTNFACE));
        EXPECT_EQ(staticColour.modeAfter, TRANSPARENT);
        EXPECT_EQ(editColour.modeAfter, OPAQUE);
    }
}

// Over the screen's work area when the owner cannot be seen.
TEST_F(FontDialogTest, WithAHiddenOwnerTheDialogIsCentredOnTheWorkArea)
{
    platformId = VER_PLATFORM_WIN32_NT;
    Viewer viewer(300, 200);
    ASSERT_NE(viewer.window(), nullptr);
    ShowWindow(viewer.window(), SW_HIDE);
    FontDialogDriver driver(FontDialogDriver::PressCancel);
    ChooseViewFont(viewer.window());
    ASSERT_TRUE(driver.seen().appeared);
    EXPECT_EQ(driver.seen().caption, "Morvanet for Win32");
    EXPECT_TRUE(CentredOver(driver.seen().rect, WorkArea()));
}

TEST_F(FontDialogTest, OnWindows9xTheSystemsOwnDialogWithoutHook)
{
    platformId = VER_PLATFORM_WIN32_WINDOWS;
    Viewer viewer(600, 450);
    ASSERT_NE(viewer.window(), nullptr);
    ColourProbe staticColour;
    FontDialogDriver driver(FontDialogDriver::PressCancel);
    driver.WhileOpen([&](HWND dialog) { staticColour = ProbeColour(dialog, WM_CTLCOLORSTATIC, cmb1); });
    ChooseViewFont(viewer.window());

    const SeenDialog& seen = driver.seen();
    ASSERT_TRUE(seen.appeared);
    EXPECT_FALSE(seen.stuck);
    EXPECT_NE(seen.caption, "Morvanet for Win32");
    EXPECT_EQ(seen.Control(IDC_LOWERCASE), nullptr);
    for (const SeenControl& control : seen.controls)
        EXPECT_NE(control.className, VXBLACKRECT_CLASS) << "control " << control.id;
    ASSERT_NE(seen.Control(cmb1), nullptr) << "not the font dialog";
    // No hook: nothing makes a static's text transparent.
    EXPECT_EQ(staticColour.modeAfter, OPAQUE);
}

// Called straight, message by message: the brush of the control library for four colour
// messages (with its transparent text), nothing for the rest.
TEST_F(FontDialogTest, HookAnswersTheFourColourMessagesAndNothingElse)
{
    HWND window = CreateWindowExA(0, "STATIC", "x", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    struct Case {
        UINT message;
        bool coloured;
    };
    const Case cases[] = {
        {WM_CTLCOLORMSGBOX, true},   {WM_CTLCOLORBTN, true},     {WM_CTLCOLORDLG, true},
        {WM_CTLCOLORSTATIC, true},   {WM_CTLCOLOREDIT, false},   {WM_CTLCOLORLISTBOX, false},
        {WM_CTLCOLORSCROLLBAR, false}, {WM_PAINT, false},        {WM_COMMAND, false},
        {WM_ERASEBKGND, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "message 0x" << std::hex << c.message);
        HDC dc = CreateCompatibleDC(nullptr);
        SetBkMode(dc, OPAQUE);
        const UINT_PTR result =
            FontDialogHook(window, c.message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window));
        if (c.coloured) {
            EXPECT_EQ(BrushColour(reinterpret_cast<HBRUSH>(result)), GetSysColor(COLOR_BTNFACE));
            EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
        } else {
            EXPECT_EQ(result, 0u);
            EXPECT_EQ(GetBkMode(dc), OPAQUE);
        }
        DeleteDC(dc);
    }
    DestroyWindow(window);
}

// ---------------------------------------------------------------------------------------------
// What the choice does to the view.

// A viewer moved a page down a file of numbered lines, painted and with nothing left to paint.
struct MovedViewer {
    explicit MovedViewer(int width, int height, const TempDir& dir, const std::string& text) : viewer(width, height)
    {
        path = dir.File("lines.txt");
        WriteBytes(path, text);
        if (viewer.window() == nullptr || viewer.Load(path) == 0) {
            ADD_FAILURE() << "no viewer on " << path;
            return;
        }
        viewer.Key(VK_NEXT);
        viewer.Paint();
        PumpMessages();
        viewer.Validate();
    }
    // The position fields, which neither answer of the dialog may move.
    struct Position {
        DWORD block, lineInBlock;
        ULONGLONG bufferStart;
        int columnShift;
        bool operator==(const Position& o) const
        {
            return block == o.block && lineInBlock == o.lineInBlock && bufferStart == o.bufferStart &&
                   columnShift == o.columnShift;
        }
    };
    Position Now() const
    {
        ViewState* s = viewer.state();
        return {s->block, s->lineInBlock, s->bufferStart, s->columnShift};
    }
    Viewer viewer;
    std::string path;
};

TEST_F(FontDialogTest, CancelChangesNothingAndAsksForNoRepaint)
{
    for (DWORD platform : {DWORD(VER_PLATFORM_WIN32_NT), DWORD(VER_PLATFORM_WIN32_WINDOWS)}) {
        SCOPED_TRACE(::testing::Message() << "platform " << platform);
        platformId = platform;
        TempDir dir;
        MovedViewer moved(700, 520, dir, NumberedLines(300, 23, "\r\n"));
        ASSERT_NE(moved.viewer.state(), nullptr);
        UpdateTextMetrics(moved.viewer.window());
        const LOGFONTA fontBefore = viewFont;
        const Metrics metricsBefore = Now();
        const MovedViewer::Position positionBefore = moved.Now();
        const DWORD topBefore = moved.viewer.TopOffset();
        ASSERT_GT(topBefore, 0u);

        FontDialogDriver driver(FontDialogDriver::PressCancel);
        // A size picked and then cancelled; while the dialog is open the viewers keep the old font.
        driver.PickLargestSize();
        LOGFONTA fontWhileOpen{};
        driver.WhileOpen([&](HWND) { fontWhileOpen = viewFont; });
        ChooseViewFont(moved.viewer.window());
        ASSERT_TRUE(driver.seen().appeared);
        EXPECT_FALSE(driver.seen().stuck);

        EXPECT_TRUE(SameFont(fontWhileOpen, fontBefore))
            << "while open: " << DescribeFont(fontWhileOpen) << ", before: " << DescribeFont(fontBefore);
        EXPECT_TRUE(SameFont(viewFont, fontBefore))
            << "after: " << DescribeFont(viewFont) << ", before: " << DescribeFont(fontBefore);
        EXPECT_TRUE(Now() == metricsBefore);
        EXPECT_TRUE(moved.Now() == positionBefore);
        // Where the dialog stood the system repaints the uncovered part; nowhere else.
        RECT outside{};
        EXPECT_FALSE(UpdateOutside(moved.viewer.window(), driver.seen().rect, &outside))
            << "repaint asked for " << RectText(outside);
        moved.viewer.Paint();
        EXPECT_EQ(moved.viewer.TopOffset(), topBefore);
    }
}

TEST_F(FontDialogTest, OkWithALargerFontKeepsTheTopLineAndFitsFewerLines)
{
    for (DWORD platform : {DWORD(VER_PLATFORM_WIN32_NT), DWORD(VER_PLATFORM_WIN32_WINDOWS)}) {
        SCOPED_TRACE(::testing::Message() << "platform " << platform);
        platformId = platform;
        UseViewFont(DefaultFont);
        TempDir dir;
        MovedViewer moved(700, 520, dir, NumberedLines(300, 23, "\r\n"));
        ASSERT_NE(moved.viewer.state(), nullptr);
        UpdateTextMetrics(moved.viewer.window());
        moved.viewer.Paint();
        const int rowsBefore = moved.viewer.state()->linesPerPage;
        const int heightBefore = lineHeight;
        const MovedViewer::Position positionBefore = moved.Now();
        const DWORD topBefore = moved.viewer.TopOffset();
        ASSERT_GT(topBefore, 0u);

        FontDialogDriver driver(FontDialogDriver::PressOk);
        driver.PickLargestSize();
        ChooseViewFont(moved.viewer.window());
        ASSERT_TRUE(driver.seen().appeared);
        EXPECT_FALSE(driver.seen().stuck);

        EXPECT_LT(viewFont.lfHeight, -11) << "the dialog gave no larger font";
        EXPECT_GT(lineHeight, heightBefore);
        EXPECT_EQ(tabStops[1], 8 * avgCharWidth);
        EXPECT_TRUE(moved.Now() == positionBefore) << "the position moved before the paint";
        // The whole client area waits for the paint, corners included.
        RECT client;
        GetClientRect(moved.viewer.window(), &client);
        EXPECT_TRUE(WaitsForPaintAt(moved.viewer.window(), 0, 0));
        EXPECT_TRUE(WaitsForPaintAt(moved.viewer.window(), client.right - 1, client.bottom - 1));

        moved.viewer.Paint();
        EXPECT_EQ(moved.viewer.state()->linesPerPage, client.bottom / lineHeight);
        EXPECT_LT(moved.viewer.state()->linesPerPage, rowsBefore);
        EXPECT_EQ(moved.viewer.TopOffset(), topBefore);
    }
}

// The font belongs to the library: a viewer that did not ask draws with it at its next paint,
// each from its own top line.
TEST_F(FontDialogTest, TwoOpenViewersBothDrawWithTheNewFont)
{
    platformId = VER_PLATFORM_WIN32_NT;
    TempDir dir;
    const std::string text = NumberedLines(200, 23, "\r\n");
    MovedViewer asking(420, 360, dir, text);
    Viewer other(420, 360);
    ASSERT_NE(asking.viewer.state(), nullptr);
    ASSERT_NE(other.state(), nullptr);
    // Side by side, so neither hides the other.
    SetWindowPos(other.window(), nullptr, 640, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_NE(other.Load(asking.path), 0);
    const int heightBefore = lineHeight;

    FontDialogDriver driver(FontDialogDriver::PressOk);
    driver.PickFace("DejaVu Sans Mono");
    driver.PickLargestSize();
    ChooseViewFont(asking.viewer.window());
    ASSERT_TRUE(driver.seen().appeared);
    ASSERT_STREQ(viewFont.lfFaceName, "DejaVu Sans Mono");
    ASSERT_GT(lineHeight, heightBefore) << DescribeFont(viewFont);

    const std::vector<DWORD> starts = LineStarts(text);
    for (Viewer* viewer : {&asking.viewer, &other}) {
        SCOPED_TRACE(viewer == &other ? "the other viewer" : "the viewer that asked");
        InvalidateRect(viewer->window(), nullptr, TRUE);
        UpdateWindow(viewer->window());
        ViewState* s = viewer->state();
        RECT client;
        GetClientRect(viewer->window(), &client);
        EXPECT_EQ(s->linesPerPage, client.bottom / lineHeight);
        const DWORD top = viewer->TopOffset();
        size_t firstLine = 0;
        while (firstLine < starts.size() && starts[firstLine] < top)
            ++firstLine;
        ASSERT_EQ(starts[firstLine], top);
        EXPECT_EQ(firstLine == 0, viewer == &other);

        const Shot shot = CaptureClient(viewer->window());
        Canvas expected(shot.width, shot.height, RGB(255, 255, 255));
        DrawExpectedPage(expected, text, firstLine, s->linesPerPage);
        POINT where{};
        EXPECT_FALSE(ShotDiffers(shot, expected, {0, 0, shot.width, s->linesPerPage * lineHeight}, &where))
            << "first difference at (" << where.x << ", " << where.y << ")";
    }
}

// ---------------------------------------------------------------------------------------------
// A chosen font and the settings file, through the library as a host loads it.

namespace {

const char* const FileFontKeys[] = {"pitch", "height", "weight", "outprecision", "clipprecision", "quality",
                                    "facename"};


// The seven font values of the settings file, in their order.
std::vector<std::string> FileFontValues(const LoadedLibrary& library)
{
    std::vector<std::string> values;
    for (const char* key : FileFontKeys) {
        char value[64] = {};
        GetPrivateProfileStringA("tqvfonts", key, "(none)", value, sizeof value, library.IniPath().c_str());
        values.push_back(value);
    }
    return values;
}

std::string FileFont(const LoadedLibrary& library)
{
    std::string font;
    const std::vector<std::string> values = FileFontValues(library);
    for (size_t i = 0; i < values.size(); ++i)
        font += std::string(FileFontKeys[i]) + "=" + values[i] + "\n";
    return font;
}

// The font a dialog offers when it opens: face, style and size as its lists show them.
std::string OfferedFont(const SeenDialog& seen)
{
    std::string offered;
    for (int list : Lists) {
        const SeenControl* control = seen.Control(list);
        offered += (control != nullptr ? control->text : std::string("(no list)")) + "|";
    }
    return offered;
}

// Opens the Fonts command of a viewer and closes the dialog as the driver says.
void ChooseInViewer(HWND viewer, FontDialogDriver& driver)
{
    SendMessageA(viewer, WM_COMMAND, CMD_FONTS, 0);
    PumpMessages();
    ASSERT_TRUE(driver.seen().appeared);
    EXPECT_FALSE(driver.seen().stuck);
    EXPECT_EQ(driver.seen().caption, "Morvanet for Win32");
}

}  // namespace

TEST(FontDialogSettings, ANewWindowTakesTheFilesSevenFontFieldsAndKeepsTheDialogsOthers)
{
    LoadedLibrary library;
    ASSERT_TRUE(library.loaded());
    const std::string original =
        "[TQView]\r\nwordwrap=0\r\nviewerrect=40 40 540 440\r\n[tqvfonts]\r\npitch=34\r\nheight=-13\r\n"
        "weight=400\r\noutprecision=1\r\nclipprecision=2\r\nquality=1\r\nfacename=DejaVu Sans\r\n";
    library.WriteIni(original);
    const std::string fileFont = FileFont(library);
    const std::string text = library.File("a.txt");
    WriteBytes(text, NumberedLines(50, 23, "\r\n"));

    // A viewer made and closed at once offers the file's font and leaves it as it was.
    {
        HWND viewer = library.browseFile(nullptr);
        ASSERT_NE(viewer, nullptr);
        FontDialogDriver driver(FontDialogDriver::PressCancel);
        ChooseInViewer(viewer, driver);
        EXPECT_EQ(OfferedFont(driver.seen()), "DejaVu Sans|Regular|10|");
        DestroyWindow(viewer);
        EXPECT_EQ(FileFont(library), fileFont);
    }

    // What the dialog chooses reaches the file with the next viewer closed: all seven fields differ.
    {
        HWND viewer = library.browseFile(nullptr);
        ASSERT_NE(viewer, nullptr);
        FontDialogDriver driver(FontDialogDriver::PressOk);
        driver.PickFace("DejaVu Sans Mono");
        driver.PickStyle("Bold Italic");
        driver.PickLargestSize();
        ChooseInViewer(viewer, driver);
        DestroyWindow(viewer);
        const std::vector<std::string> chosen = FileFontValues(library);
        library.WriteIni(original);
        const std::vector<std::string> stored = FileFontValues(library);
        for (size_t i = 0; i < chosen.size(); ++i)
            EXPECT_NE(chosen[i], stored[i]) << FileFontKeys[i] << " is not the dialog's";
        EXPECT_EQ(chosen[2], "700");
        EXPECT_EQ(chosen[6], "DejaVu Sans Mono");
    }

    // Chosen in one open viewer, then another window made before any is closed.
    HWND asking = library.browseFile(nullptr);
    ASSERT_NE(asking, nullptr);
    ASSERT_NE(library.dispFile(asking, text.c_str()), 0);
    {
        FontDialogDriver driver(FontDialogDriver::PressOk);
        driver.PickFace("DejaVu Sans Mono");
        driver.PickStyle("Bold Italic");
        driver.PickLargestSize();
        ChooseInViewer(asking, driver);
    }
    HWND next = library.browseFile(nullptr);
    ASSERT_NE(next, nullptr);
    {
        // Face, weight and height are the file's again; the italic that the file does not hold stays.
        FontDialogDriver driver(FontDialogDriver::PressCancel);
        ChooseInViewer(next, driver);
        EXPECT_EQ(OfferedFont(driver.seen()), "DejaVu Sans|Italic|10|");
    }
    // The viewer that asked shares the font: closing it writes the file's seven values back.
    DestroyWindow(asking);
    EXPECT_EQ(FileFont(library), fileFont);
    DestroyWindow(next);
    EXPECT_EQ(FileFont(library), fileFont);
}

// ---------------------------------------------------------------------------------------------
// The template as the built library holds it.

namespace {

struct TemplateItem {
    DWORD style = 0, exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    std::string className, text;
    WORD extraBytes = 0;
};

struct DialogTemplate {
    DWORD style = 0, exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string menu, className, caption, face;
    WORD pointSize = 0;
    std::vector<TemplateItem> items;
    bool whole = false;  // every item read within the resource's size
};

// Reads the DLGTEMPLATE layout (not the extended one) word by word, within its size.
class TemplateReader {
public:
    TemplateReader(const BYTE* data, DWORD size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    WORD Word()
    {
        if (at_ + 2 > size_) {
            ok_ = false;
            return 0;
        }
        WORD value = static_cast<WORD>(data_[at_] | (data_[at_ + 1] << 8));
        at_ += 2;
        return value;
    }
    DWORD Dword()
    {
        DWORD low = Word();
        return low | (static_cast<DWORD>(Word()) << 16);
    }
    short Short() { return static_cast<short>(Word()); }
    // A name or an ordinal: empty for none, "#n" for an ordinal, else the text (ASCII here).
    std::string NameOrOrdinal()
    {
        WORD first = Word();
        if (first == 0xFFFF)
            return "#" + std::to_string(Word());
        std::string text;
        for (WORD c = first; c != 0 && ok_; c = Word())
            text += c < 0x80 ? static_cast<char>(c) : '?';
        return text;
    }
    void AlignDword() { at_ = (at_ + 3) & ~DWORD(3); }
    void Skip(DWORD bytes) { at_ += bytes; }

private:
    const BYTE* data_;
    DWORD size_;
    DWORD at_ = 0;
    bool ok_ = true;
};

// The predefined classes by their ordinals.
std::string ClassName(const std::string& name)
{
    static const char* const atoms[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
    if (name.size() > 1 && name[0] == '#') {
        const int atom = std::atoi(name.c_str() + 1);
        if (atom >= 0x80 && atom <= 0x85)
            return atoms[atom - 0x80];
    }
    std::string upper = name;
    CharUpperA(&upper[0]);
    return upper;
}

DialogTemplate ReadTemplate(const BYTE* data, DWORD size)
{
    DialogTemplate dialog;
    TemplateReader r(data, size);
    dialog.style = r.Dword();
    dialog.exStyle = r.Dword();
    const WORD count = r.Word();
    dialog.x = r.Short();
    dialog.y = r.Short();
    dialog.cx = r.Short();
    dialog.cy = r.Short();
    dialog.menu = r.NameOrOrdinal();
    dialog.className = r.NameOrOrdinal();
    dialog.caption = r.NameOrOrdinal();
    if (dialog.style & DS_SETFONT) {
        dialog.pointSize = r.Word();
        dialog.face = r.NameOrOrdinal();
    }
    for (WORD i = 0; i < count && r.ok(); ++i) {
        r.AlignDword();
        TemplateItem item;
        item.style = r.Dword();
        item.exStyle = r.Dword();
        item.x = r.Short();
        item.y = r.Short();
        item.cx = r.Short();
        item.cy = r.Short();
        item.id = r.Word();
        item.className = ClassName(r.NameOrOrdinal());
        item.text = r.NameOrOrdinal();
        item.extraBytes = r.Word();
        r.Skip(item.extraBytes);
        if (r.ok())
            dialog.items.push_back(item);
    }
    dialog.whole = r.ok() && dialog.items.size() == count;
    return dialog;
}

}  // namespace

TEST(FontDialogTemplate, TheBuiltResourceHoldsTheDialogAndItsNineteenControlsInTabOrder)
{
    LoadedLibrary library;
    ASSERT_TRUE(library.loaded());
    HRSRC found = FindResourceExA(library.module(), RT_DIALOG, "FONTSELECT",
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(found, nullptr) << "no US English dialog FONTSELECT";
    // The dialog asks for it by the name in the record; resource names do not heed case.
    EXPECT_EQ(FindResourceA(library.module(), "FontSelect", RT_DIALOG), found);
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(library.module(), found)));
    ASSERT_NE(data, nullptr);
    const DWORD size = SizeofResource(library.module(), found);
    ASSERT_GE(size, 4u);
    ASSERT_NE(data[2] | (data[3] << 8), 0xFFFF) << "an extended template";
    const DialogTemplate dialog = ReadTemplate(data, size);
    ASSERT_TRUE(dialog.whole) << "the template ends before its controls do";

    EXPECT_EQ(dialog.style, 0x80C800C0u);
    EXPECT_EQ(dialog.style, DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(dialog.exStyle, 0u);
    EXPECT_EQ(dialog.x, 37);
    EXPECT_EQ(dialog.y, 19);
    EXPECT_EQ(dialog.cx, 251);
    EXPECT_EQ(dialog.cy, 150);
    EXPECT_EQ(dialog.menu, "");
    EXPECT_EQ(dialog.className, "");
    EXPECT_EQ(dialog.caption, "Morvanet for Win32");
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.face, "MS Sans Serif");

    const TemplateItem expected[] = {
        {0x50210B51, 0, 12, 13, 94, 54, cmb1, "COMBOBOX", ""},
        {0x50210801, 0, 120, 13, 64, 54, cmb2, "COMBOBOX", ""},
        {0x50210B11, 0, 12, 82, 32, 54, cmb3, "COMBOBOX", ""},
        {0x50030001, 0, 200, 6, 43, 14, IDOK, "BUTTON", "OK"},
        {0x50030000, 0, 200, 23, 43, 14, IDCANCEL, "BUTTON", "Cancel"},
        {0x50030000, 0, 200, 40, 43, 14, psh3, "BUTTON", "&Apply"},
        {0x50030000, 0, 200, 57, 43, 14, pshHelp, "BUTTON", "&Help"},
        {0x50020000, 0, 16, 20, 84, 34, grp1, "BUTTON", "Effects"},
        {0x50010003, 0, 25, 32, 49, 10, chx1, "BUTTON", "Stri&keout"},
        {0x50000003, 0, 30, 38, 51, 10, chx2, "BUTTON", "&Underline"},
        {0x50020000, 0, 18, 110, 30, 9, stc4, "STATIC", "&Color:"},
        {0x50A10253, 0, 8, 116, 84, 100, cmb4, "COMBOBOX", ""},
        {0x40000080, 0, 19, 41, 160, 20, stc6, "STATIC", ""},
        {0x40020081, 0, 67, 83, 149, 37, stc5, "STATIC", "AaBbYyZz"},
        {0x50010003, 0, 65, 132, 113, 12, IDC_LOWERCASE, "BUTTON", "&Lower case"},
        {0x50000000, 0, 7, 3, 102, 67, IDC_FONTFRAME, "VXBLACKRECT", "Font"},
        {0x50000000, 0, 116, 3, 71, 67, IDC_STYLEFRAME, "VXBLACKRECT", "Font Style"},
        {0x50000000, 0, 7, 75, 40, 65, IDC_SIZEFRAME, "VXBLACKRECT", "Size"},
        {0x50030000, 0, 61, 75, 160, 49, grp2, "VXBLACKRECT", "Sample"},
    };
    ASSERT_EQ(dialog.items.size(), std::size(expected));
    for (size_t i = 0; i < dialog.items.size(); ++i) {
        const TemplateItem& got = dialog.items[i];
        const TemplateItem& want = expected[i];
        SCOPED_TRACE(::testing::Message() << "control #" << i + 1 << " (id " << want.id << ")");
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.className, want.className);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.style, want.style) << std::hex << "0x" << got.style;
        EXPECT_EQ(got.exStyle, 0u);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
        EXPECT_EQ(got.extraBytes, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// The control library.

namespace {

// A top-level window of the given outer rectangle, shown or not, owned or not.
HWND MakePopup(const RECT& rect, bool visible, HWND owner)
{
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_BORDER | (visible ? WS_VISIBLE : 0), rect.left,
                                  rect.top, rect.right - rect.left, rect.bottom - rect.top, owner, nullptr, nullptr,
                                  nullptr);
    EXPECT_NE(window, nullptr);
    return window;
}

// A parent for frame controls that hands them a font, as a dialog does.
HFONT parentFont = nullptr;
LRESULT CALLBACK FontParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETFONT)
        return reinterpret_cast<LRESULT>(parentFont);
    if (message == WM_ERASEBKGND) {
        RECT all;
        GetClientRect(window, &all);
        FillRect(reinterpret_cast<HDC>(wParam), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEXTMETRICA MetricsOf(HFONT font, SIZE* extentOf = nullptr, const std::string& text = "")
{
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(screen, &metrics);
    if (extentOf != nullptr)
        GetTextExtentPoint32A(screen, text.c_str(), static_cast<int>(text.size()), extentOf);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return metrics;
}

// Whether the shot has a black frame on the control's rectangle, its top edge half a text height
// down and broken where the label lies; pixels inside other controls are not looked at.
// The label: the same text drawn the same way into a canvas, pixel for pixel.
::testing::AssertionResult FramedWithLabel(const Shot& shot, const RECT& frame, const std::string& label,
                                           HFONT font, const std::vector<RECT>& covered)
{
    auto free = [&](int x, int y) {
        const POINT p = {x, y};
        for (const RECT& r : covered)
            if (PtInRect(&r, p))
                return false;
        return x >= 0 && y >= 0 && x < shot.width && y < shot.height;
    };
    SIZE extent{};
    const TEXTMETRICA metrics = MetricsOf(font, &extent, label);
    const int top = frame.top + metrics.tmHeight / 2;
    const int labelLeft = frame.left + 6, labelRight = labelLeft + (label.empty() ? 0 : extent.cx);
    int looked = 0, black = 0;
    auto edge = [&](int x, int y) {
        if (!free(x, y))
            return;
        ++looked;
        if (Rgb(shot.At(x, y)) == RGB(0, 0, 0))
            ++black;
    };
    for (int y = top; y < frame.bottom; ++y) {
        edge(frame.left, y);
        edge(frame.right - 1, y);
    }
    for (int x = frame.left; x < frame.right; ++x) {
        edge(x, frame.bottom - 1);
        if (x < labelLeft || x >= labelRight)
            edge(x, top);
    }
    const int perimeter = 2 * (frame.bottom - top) + 2 * (frame.right - frame.left);
    if (looked < perimeter / 2 || black != looked)
        return ::testing::AssertionFailure() << "frame " << RectText(frame) << ": " << black << " of " << looked
                                             << " edge pixels black, perimeter " << perimeter;
    if (label.empty())
        return ::testing::AssertionSuccess();

    // The label as the frame draws it: on the face colour, from six pixels in, at the top.
    Canvas expected(shot.width, shot.height, RGB(1, 2, 3));
    HGDIOBJ previous = SelectObject(expected.dc(), font);
    SetBkColor(expected.dc(), GetSysColor(COLOR_BTNFACE));
    SetBkMode(expected.dc(), OPAQUE);
    SetTextColor(expected.dc(), RGB(0, 0, 0));
    TextOutA(expected.dc(), labelLeft, frame.top, label.c_str(), static_cast<int>(label.size()));
    SelectObject(expected.dc(), previous);
    int compared = 0, ink = 0;
    for (int y = frame.top; y < frame.top + extent.cy; ++y)
        for (int x = labelLeft; x < labelRight; ++x) {
            if (!free(x, y))
                continue;
            const COLORREF want = expected.Pixel(x, y);
            if (Rgb(shot.At(x, y)) != want)
                return ::testing::AssertionFailure() << "label \"" << label << "\" differs at (" << x << ", " << y
                                                     << ")";
            ++compared;
            if (want == RGB(0, 0, 0))
                ++ink;
        }
    if (ink == 0 || compared < extent.cx * extent.cy / 2)
        return ::testing::AssertionFailure() << "label \"" << label << "\": only " << compared << " pixels seen, "
                                             << ink << " of them ink";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(ControlLibrary, CenterWindowCentresOverAVisibleOwnerElseOverTheWorkArea)
{
    struct Case {
        const char* what;
        bool owned;
        bool ownerVisible;
        RECT owner;
        RECT window;
    };
    const Case cases[] = {
        {"over a visible owner", true, true, {100, 120, 700, 620}, {0, 0, 200, 100}},
        {"over an owner smaller than the window", true, true, {300, 300, 420, 380}, {5, 5, 405, 305}},
        {"odd sizes", true, true, {101, 99, 602, 398}, {0, 0, 151, 77}},
        {"hidden owner: the work area", true, false, {100, 120, 700, 620}, {0, 0, 200, 100}},
        {"no owner: the work area", false, false, {}, {40, 50, 340, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND owner = c.owned ? MakePopup(c.owner, c.ownerVisible, nullptr) : nullptr;
        HWND window = MakePopup(c.window, true, owner);
        const RECT before = WindowRect(window);
        EXPECT_NE(CenterWindow(window), FALSE);
        const RECT after = WindowRect(window);
        EXPECT_EQ(after.right - after.left, before.right - before.left) << "resized";
        EXPECT_EQ(after.bottom - after.top, before.bottom - before.top) << "resized";
        EXPECT_TRUE(CentredOver(after, c.ownerVisible ? WindowRect(owner) : WorkArea()));
        DestroyWindow(window);
        if (owner != nullptr)
            DestroyWindow(owner);
    }
}

TEST(ControlLibrary, DoCtlColorGivesTheButtonFaceBrushAndTransparentText)
{
    HWND button = CreateWindowExA(0, "BUTTON", "b", WS_POPUP, 0, 0, 40, 20, nullptr, nullptr, nullptr, nullptr);
    HWND label = CreateWindowExA(0, "STATIC", "s", WS_POPUP, 0, 0, 40, 20, nullptr, nullptr, nullptr, nullptr);
    for (HWND control : {button, label, HWND(nullptr)}) {
        HDC dc = CreateCompatibleDC(nullptr);
        SetBkMode(dc, OPAQUE);
        HBRUSH brush = DoCtlColor(dc, control);
        EXPECT_EQ(BrushColour(brush), GetSysColor(COLOR_BTNFACE));
        EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
        // A brush that the dialog may use again and again, never one to free.
        EXPECT_EQ(DoCtlColor(dc, control), brush);
        DeleteDC(dc);
    }
    DestroyWindow(button);
    DestroyWindow(label);
}

TEST(ControlLibrary, BlackRectIsAGlobalClassOfTheLibraryThatDrawsAFrameAndItsCaption)
{
    HMODULE vxctl = GetModuleHandleA(VXCTL_LIBRARY_FILE);
    ASSERT_NE(vxctl, nullptr) << "the viewer library's import is not loaded";
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    // Found from this program's instance: only a global class is.
    ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), VXBLACKRECT_CLASS, &info));
    EXPECT_NE(info.style & CS_GLOBALCLASS, 0u);
    // Its window procedure is the control library's own code.
    MEMORY_BASIC_INFORMATION where{};
    VirtualQuery(reinterpret_cast<const void*>(info.lpfnWndProc), &where, sizeof where);
    EXPECT_EQ(where.AllocationBase, static_cast<void*>(vxctl));

    WNDCLASSA parentClass{};
    parentClass.lpfnWndProc = FontParentProc;
    parentClass.hInstance = GetModuleHandleA(nullptr);
    parentClass.lpszClassName = "FRAMEPARENT";
    RegisterClassA(&parentClass);
    LOGFONTA face{};
    face.lfHeight = -11;
    face.lfWeight = FW_NORMAL;
    lstrcpyA(face.lfFaceName, "MS Sans Serif");
    parentFont = CreateFontIndirectA(&face);
    HWND parent = CreateWindowExA(0, "FRAMEPARENT", "", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    struct Case {
        const char* caption;
        RECT rect;
    };
    const Case cases[] = {{"Font", {10, 10, 130, 90}}, {"Font Style", {150, 10, 300, 120}}, {"", {10, 150, 90, 250}}};
    std::vector<HWND> frames;
    for (const Case& c : cases)
        frames.push_back(CreateWindowExA(0, VXBLACKRECT_CLASS, c.caption, WS_CHILD | WS_VISIBLE, c.rect.left,
                                         c.rect.top, c.rect.right - c.rect.left, c.rect.bottom - c.rect.top, parent,
                                         nullptr, GetModuleHandleA(nullptr), nullptr));
    RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Shot shot = CaptureClient(parent);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].caption);
        ASSERT_NE(frames[i], nullptr);
        EXPECT_TRUE(FramedWithLabel(shot, cases[i].rect, cases[i].caption, parentFont, {}));
        // The inside is left to the parent (white here), so enclosed controls stay visible.
        EXPECT_EQ(Rgb(shot.At((cases[i].rect.left + cases[i].rect.right) / 2, cases[i].rect.bottom - 10)),
                  RGB(255, 255, 255));
    }
    // A shorter caption in place of a longer one: nothing of the old one stays.
    SetWindowTextA(frames[1], "Size");
    UpdateWindow(parent);
    shot = CaptureClient(parent);
    EXPECT_TRUE(FramedWithLabel(shot, cases[1].rect, "Size", parentFont, {}));
    DestroyWindow(parent);
    DeleteObject(parentFont);
    parentFont = nullptr;
}

// The dialog as the screen shows it: the four parts framed in black, each with its label.
TEST_F(FontDialogTest, TheOpenDialogShowsFourFramedPartsWithTheirLabels)
{
    platformId = VER_PLATFORM_WIN32_NT;
    Viewer viewer(600, 450);
    ASSERT_NE(viewer.window(), nullptr);
    FontDialogDriver driver(FontDialogDriver::PressCancel);
    ChooseViewFont(viewer.window());
    const SeenDialog& seen = driver.seen();
    ASSERT_TRUE(seen.appeared);
    ASSERT_GT(seen.shot.width, 0);
    if (const char* keep = std::getenv("TQV_KEEP_SHOT"))
        seen.shot.SaveBmp(keep);

    // What the frames must not be judged by: the other controls on show, and the sample, which
    // the dialog paints where its hidden static lies.
    std::vector<RECT> covered;
    for (const SeenControl& control : seen.controls) {
        const bool frame = control.className == VXBLACKRECT_CLASS;
        if (!frame && (control.visible || control.id == stc5))
            covered.push_back(control.rect);
    }
    HFONT font = CreateFontIndirectA(&seen.dialogFont);
    const char* labels[] = {"Font", "Font Style", "Size", "Sample"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(labels[i]);
        const SeenControl* frame = seen.Control(FrameIds[i]);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(FramedWithLabel(seen.shot, frame->rect, labels[i], font, covered));
    }
    DeleteObject(font);
    // And what they enclose shows: the three lists on their window colour, the sample's ink.
    for (int list : Lists) {
        SCOPED_TRACE(::testing::Message() << "list " << list);
        const SeenControl* control = seen.Control(list);
        ASSERT_NE(control, nullptr);
        int window = 0, all = 0;
        for (int y = control->rect.top; y < control->rect.bottom; ++y)
            for (int x = control->rect.left; x < control->rect.right; ++x, ++all)
                window += Rgb(seen.shot.At(x, y)) == GetSysColor(COLOR_WINDOW);
        EXPECT_GT(window, all / 2) << window << " of " << all << " pixels in the window colour";
    }
    const SeenControl* sample = seen.Control(stc5);
    ASSERT_NE(sample, nullptr);
    int ink = 0;
    for (int y = sample->rect.top; y < sample->rect.bottom; ++y)
        for (int x = sample->rect.left; x < sample->rect.right; ++x)
            ink += Rgb(seen.shot.At(x, y)) == RGB(0, 0, 0);
    EXPECT_GT(ink, 0) << "no sample text";
}
