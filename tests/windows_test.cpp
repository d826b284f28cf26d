// The viewer windows as a host sees them: the library is copied into a folder of its own (so its
// settings file is this program's), loaded by path, and driven through its exports and real messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "include/tqv32.h"
#include "res/resource.h"

using namespace testing_support;

namespace {

// Start of a file viewer's title. The tests append what follows the last backslash of the path, so
// a path that ends in a backslash leaves just this text, its trailing space included.
constexpr char Prefix[] = "Morvanet for Win32 - ";
// Compared with the whole style word once WS_CLIPSIBLINGS is masked out, so a single extra or
// missing style bit fails the test.
constexpr DWORD ViewerStyle = 0x10fd0000;

// One copy of the library for the whole program; the tests share it and reset its settings file.
LoadedLibrary* library = nullptr;

// Googletest calls SetUp before the first test and TearDown after the last. The DLL is therefore
// loaded while tests run and not during static initialization, and the fixture can use the pointer
// without a null check.
class LibraryEnvironment : public testing::Environment {
public:
    void SetUp() override { library = new LoadedLibrary; }
    void TearDown() override { delete library; }
};
// The variable exists so that the registration runs during static initialization, before the tests
// are started. Googletest takes ownership of the environment, so it must not be deleted here.
testing::Environment* const environment = testing::AddGlobalTestEnvironment(new LibraryEnvironment);

// Asks two sources, the bar's reported state and the window's style bit. A disagreement is
// recorded as a failure of the running test without stopping it, and the result is true when both
// say shown.
bool HorizontalBarShown(HWND window)
{
    SCROLLBARINFO info{};
    // GetScrollBarInfo requires the structure's size to be filled in before the call. Entry 0 of
    // rgstate then describes the bar as a whole, the later entries its arrows and thumb.
    info.cbSize = sizeof info;
    GetScrollBarInfo(window, OBJID_HSCROLL, &info);
    const bool visible = (info.rgstate[0] & STATE_SYSTEM_INVISIBLE) == 0;
    const bool styled = (GetWindowLongA(window, GWL_STYLE) & WS_HSCROLL) != 0;
    EXPECT_EQ(visible, styled) << "the scroll bar and the window style disagree";
    return visible && styled;
}

// Same two sources as for the horizontal bar, but a disagreement is not reported: it simply counts
// as not shown.
bool VerticalBarShown(HWND window)
{
    SCROLLBARINFO info{};
    info.cbSize = sizeof info;
    GetScrollBarInfo(window, OBJID_VSCROLL, &info);
    return (info.rgstate[0] & STATE_SYSTEM_INVISIBLE) == 0 && (GetWindowLongA(window, GWL_STYLE) & WS_VSCROLL) != 0;
}

// The client area as painted: one value per pixel, row after row.
struct Picture : Shot {
    // The background must be given in the pixels' own order, 0x00RRGGBB, and the row must lie
    // between 0 and height - 1. The top byte is masked off because it carries no colour and could
    // make equal colours differ.
    bool RowHasInk(int row, DWORD background) const
    {
        for (int x = 0; x < width; ++x)
            if ((pixels[static_cast<size_t>(row) * width + x] & 0xFFFFFF) != background)
                return true;
        return false;
    }
    // Runs of rows that hold anything but the background: one for each text row shown.
    int InkBands() const
    {
        const DWORD background = GetSysColor(COLOR_WINDOW);
        // GetSysColor returns 0x00BBGGRR while the pixels are 0x00RRGGBB, so red and blue change
        // places: 0x00C0E0FF becomes 0x00FFE0C0. Without the swap, a window colour with unequal
        // red and blue would count as ink everywhere.
        const DWORD rgb = ((background & 0xFF) << 16) | (background & 0xFF00) | ((background >> 16) & 0xFF);
        int bands = 0;
        // Whether the row above had ink. A band is counted only where ink begins, so rows of
        // blank, ink, ink, blank, ink give 2. Text rows with no blank pixel row between them would
        // count as one, and an empty window gives 0.
        bool inBand = false;
        for (int y = 0; y < height; ++y) {
            const bool ink = RowHasInk(y, rgb);
            if (ink && !inBand)
                ++bands;
            inBand = ink;
        }
        return bands;
    }
};

// Repaints the window on top of every other (so nothing clips it) and reads its client area back.
Picture Snapshot(HWND window)
{
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // RDW_UPDATENOW has the window painted before the call returns, so the capture below reads
    // finished output and not a pending repaint.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    Picture picture;
    // The capture fills the base part. Picture adds functions but no data, so nothing is left
    // unset.
    static_cast<Shot&>(picture) = CaptureClient(window);
    // Topmost rank is given back so that a window captured later can rise above this one. Place,
    // size and activation stay as they were in both calls.
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return picture;
}

// Each test starts without a settings file and ends with its windows destroyed.
class ViewerTest : public testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body but still run TearDown, which
    // therefore has to cope with a null owner and an empty window list.
    void SetUp() override
    {
        ASSERT_TRUE(library->loaded()) << "TQV32.dll could not be copied, loaded or bound";
        // The result is ignored, since the file may well not exist yet. A leftover word wrap
        // setting would change how the next viewer starts.
        DeleteFileA(library->IniPath().c_str());
        // The host window is created without WS_VISIBLE and is not shown, so it cannot cover the
        // viewers in a capture. It serves as their owner and is checked as such.
        owner_ = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(owner_, nullptr);
    }
    void TearDown() override
    {
        // Installed before the windows go, so that a message box raised during destruction is
        // caught and does not wait for a user.
        MessageBoxCatcher catcher;
        // The list may hold null handles and windows a test has already closed, and IsWindow skips
        // both. The viewers go before their owner because the system would otherwise destroy them
        // along with it.
        for (HWND window : windows_)
            if (IsWindow(window))
                DestroyWindow(window);
        DestroyWindow(owner_);
        PumpMessages();
    }

    // The handle is recorded even when it is null, as TearDown filters the list. Callers assert on
    // the result themselves.
    HWND Browse()
    {
        HWND window = library->browseFile(owner_);
        windows_.push_back(window);
        return window;
    }
    HWND Comment(const std::string& path, LONG length)
    {
        HWND window = library->showComment(owner_, path.c_str(), length);
        windows_.push_back(window);
        return window;
    }
    // Returns the export's own result: zero when the file was not opened or the window was
    // refused, anything else on success.
    LONG Disp(HWND window, const std::string& path) { return library->dispFile(window, path.c_str()); }
    // Puts a window that a test created directly under the same cleanup as those from Browse and
    // Comment.
    HWND Keep(HWND window)
    {
        windows_.push_back(window);
        return window;
    }

    // Googletest builds a new fixture object for each test, so the tests can reuse names such as
    // "a.txt" without seeing one another's files.
    TempDir dir_;
    HWND owner_ = nullptr;
    std::vector<HWND> windows_;
};

// The lookup goes through the library's module handle, because the classes belong to that module.
// Both share one window procedure and differ in their menu.
TEST_F(ViewerTest, ClassesAreRegisteredAsTheHostExpects)
{
    struct Case {
        const char* className;
        const char* menuName;
    };
    for (const Case& c : {Case{"TQVIEW", "TQVMENU"}, Case{"COMMENTVIEW", nullptr}}) {
        SCOPED_TRACE(c.className);
        WNDCLASSA info{};
        ASSERT_TRUE(GetClassInfoA(library->module(), c.className, &info));
        EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
        EXPECT_EQ(info.cbClsExtra, 0);
        // Two window words: 32 bits each in the 32-bit library, pointers of 64 bits in the 64-bit one.
        EXPECT_EQ(info.cbWndExtra, sizeof(void*) == 8 ? 16 : 8);
        EXPECT_EQ(info.hInstance, library->module());
        EXPECT_EQ(info.hIcon, nullptr);
        // Loading a system cursor with a null instance yields a shared handle, so two loads can be
        // compared for equality.
        EXPECT_EQ(info.hCursor, LoadCursorA(nullptr, IDC_ARROW));
        // A class brush may be given as a system colour index plus one. The added one keeps index
        // 0 from reading as no brush.
        EXPECT_EQ(info.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
        EXPECT_EQ(reinterpret_cast<void*>(info.lpfnWndProc), reinterpret_cast<void*>(library->viewWndProc));
        // Resource names are matched without regard to case, hence lstrcmpiA. The null test comes
        // first so that a missing name is reported as "(none)" and not passed to the comparison.
        if (c.menuName == nullptr)
            EXPECT_EQ(info.lpszMenuName, nullptr);
        else
            EXPECT_TRUE(info.lpszMenuName != nullptr && lstrcmpiA(info.lpszMenuName, c.menuName) == 0)
                << (info.lpszMenuName ? info.lpszMenuName : "(none)");
    }
}

TEST_F(ViewerTest, WindowsHaveTheirStyleOwnerPlaceTitleAndMenu)
{
    WriteBytes(dir_.File("zip"), "PK comment at the end");
    HWND viewer = Browse();
    HWND comment = Comment(dir_.File("zip"), 7);
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(comment, nullptr);
    char className[32];
    GetClassNameA(viewer, className, sizeof className);
    EXPECT_STREQ(className, "TQVIEW");
    GetClassNameA(comment, className, sizeof className);
    EXPECT_STREQ(className, "COMMENTVIEW");

    for (HWND window : {viewer, comment}) {
        SCOPED_TRACE(window == viewer ? "file viewer" : "comment window");
        // The system adds WS_CLIPSIBLINGS and WS_EX_WINDOWEDGE to every captioned top-level window.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & ~WS_CLIPSIBLINGS, ViewerStyle);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)) & ~WS_EX_WINDOWEDGE, 0u);
        EXPECT_TRUE(IsWindowVisible(window));
        // Owned, not a child: the owner is the host's window while the parent is the desktop. The
        // two are asked for separately because GetParent would return the owner for such a window.
        EXPECT_EQ(GetWindow(window, GW_OWNER), owner_);
        EXPECT_EQ(GetAncestor(window, GA_PARENT), GetDesktopWindow());
        RECT outer;
        GetWindowRect(window, &outer);
        EXPECT_EQ(outer.left, 367);
        EXPECT_EQ(outer.top, 280);
        EXPECT_EQ(outer.right - outer.left, 400);
        EXPECT_EQ(outer.bottom - outer.top, 200);
        Settle(window);
        EXPECT_TRUE(HorizontalBarShown(window));
        EXPECT_TRUE(VerticalBarShown(window));
    }
    // A file viewer has no title until its first file is displayed, whereas a comment window has
    // its fixed one from the start.
    EXPECT_EQ(WindowText(viewer), "");
    EXPECT_EQ(WindowText(comment), "Zip File Comment");
    EXPECT_EQ(GetMenu(comment), nullptr);

    // The menu bar holds one popup with the three commands, none checked.
    HMENU bar = GetMenu(viewer);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 1);
    char caption[64];
    GetMenuStringA(bar, 0, caption, sizeof caption, MF_BYPOSITION);
    EXPECT_STREQ(caption, "&Settings");
    HMENU settings = GetSubMenu(bar, 0);
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(GetMenuItemCount(settings), 3);
    struct Item {
        const char* caption;
        UINT id;
    };
    // The trailing spaces are part of the captions, and the comparison below is exact, so trimming
    // them here would fail the test.
    const Item items[] = {{"&WordWrap ", CMD_WORDWRAP}, {"&Fonts...", CMD_FONTS}, {"E&xit     ", CMD_EXIT}};
    for (int i = 0; i < 3; ++i) {
        GetMenuStringA(settings, i, caption, sizeof caption, MF_BYPOSITION);
        EXPECT_EQ(std::string(caption), items[i].caption) << "item " << i;
        EXPECT_EQ(GetMenuItemID(settings, i), items[i].id) << "item " << i;
        // A result of zero means unchecked and enabled. The mask leaves out the other state bits,
        // which are not under test.
        EXPECT_EQ(GetMenuState(settings, i, MF_BYPOSITION) & (MF_CHECKED | MF_GRAYED | MF_DISABLED), 0u)
            << "item " << i;
    }
}

TEST_F(ViewerTest, WordWrapFromTheSettingsAppliesToFileViewersOnly)
{
    // Has to be on disk before the windows are opened, because SetUp has just deleted the settings
    // file. Both windows then start with the same setting, and their difference comes from their
    // kind alone.
    WritePrivateProfileStringA("TQView", "wordwrap", "1", library->IniPath().c_str());
    // One line far wider than the window, so wrapping shows as more than one text row.
    std::string line;
    // 60 times the five characters of "word " make one line of 300 characters with no line break.
    for (int i = 0; i < 60; ++i)
        line += "word ";
    WriteBytes(dir_.File("wide.txt"), line);
    HWND viewer = Browse();
    HWND comment = Comment(dir_.File("wide.txt"), static_cast<LONG>(line.size()));
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(comment, nullptr);
    ASSERT_NE(Disp(viewer, dir_.File("wide.txt")), 0);
    Settle(viewer);
    Settle(comment);

    EXPECT_FALSE(HorizontalBarShown(viewer));
    EXPECT_TRUE(VerticalBarShown(viewer));
    EXPECT_TRUE(WrapChecked(viewer));
    EXPECT_GT(Snapshot(viewer).InkBands(), 1);

    EXPECT_TRUE(HorizontalBarShown(comment));
    EXPECT_TRUE(VerticalBarShown(comment));
    // The record is checked as well as the picture, so a comment window that stored the setting
    // but did not yet act on it would still fail.
    EXPECT_EQ(StateOf(comment)->wordWrap, 0);
    EXPECT_EQ(Snapshot(comment).InkBands(), 1);
}

TEST_F(ViewerTest, TitleNamesTheFileAfterTheLastBackslash)
{
    CreateDirectoryA(dir_.File("sub").c_str(), nullptr);
    // Sixty characters before the extension, to show that a long name reaches the title uncut.
    const std::string longName(60, 'n');
    WriteBytes(dir_.File("README.TXT"), "readme\n");
    WriteBytes(dir_.File("sub\\" + longName + ".txt"), "long\n");
    WriteBytes(dir_.File("plain.txt"), "plain\n");
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    // The second case passes a bare file name, which is found only through the current directory.
    SetCurrentDirectoryA(dir_.path().c_str());

    struct Case {
        std::string path;
        std::string title;
        bool opens;
    };
    // The path ending in a backslash has nothing after it, so its title is the prefix alone. It
    // cannot be opened as a file, and that costs exactly one message box. Failing to open does not
    // keep the title from changing.
    const Case cases[] = {
        {dir_.File("README.TXT"), std::string(Prefix) + "README.TXT", true},
        {"plain.txt", std::string(Prefix) + "plain.txt", true},
        {dir_.path() + "\\sub\\", std::string(Prefix), false},
        {dir_.File("sub\\" + longName + ".txt"), std::string(Prefix) + longName + ".txt", true},
    };
    HWND viewer = Browse();
    ASSERT_NE(viewer, nullptr);
    for (const Case& c : cases) {
        MessageBoxCatcher catcher;
        const LONG result = Disp(viewer, c.path);
        EXPECT_EQ(result != 0, c.opens) << c.path;
        EXPECT_EQ(WindowText(viewer), c.title) << c.path;
        EXPECT_EQ(catcher.boxes().size(), c.opens ? 0u : 1u) << c.path;
    }
    // The current directory belongs to the whole process, so it is put back for the tests that
    // follow. The loop uses EXPECT and not ASSERT, which lets a failed case still reach this line.
    SetCurrentDirectoryA(previous);
}

TEST_F(ViewerTest, SecondDispFileReplacesTheFileAndStartsAtItsTop)
{
    WriteBytes(dir_.File("first.txt"), NumberedLines(300, 22, "\r\n"));
    // The first two lines differ from the numbered ones, so a view still showing the first file
    // cannot be mistaken for the second.
    const std::string second = "Second file, first line\r\nand its second line\r\n" + NumberedLines(100, 22, "\r\n");
    WriteBytes(dir_.File("second.txt"), second);
    HWND viewer = Browse();
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(Disp(viewer, dir_.File("first.txt")), 0);
    Settle(viewer);
    // Three pages down and one column right move the view off zero in both directions. The
    // assertions below confirm it, since otherwise the later checks for zero would prove nothing.
    for (int i = 0; i < 3; ++i) {
        SendMessageA(viewer, WM_KEYDOWN, VK_NEXT, 0);
        Settle(viewer);
    }
    SendMessageA(viewer, WM_KEYDOWN, VK_RIGHT, 0);
    Settle(viewer);
    ASSERT_GT(GetScrollPos(viewer, SB_VERT), 0) << "the first file did not move";
    ASSERT_GT(StateOf(viewer)->block * 50 + StateOf(viewer)->lineInBlock, 0u);
    ASSERT_EQ(GetScrollPos(viewer, SB_HORZ), 1);

    ASSERT_NE(Disp(viewer, dir_.File("second.txt")), 0);
    Settle(viewer);
    EXPECT_EQ(WindowText(viewer), std::string(Prefix) + "second.txt");
    EXPECT_EQ(GetScrollPos(viewer, SB_VERT), 0);
    EXPECT_EQ(GetScrollPos(viewer, SB_HORZ), 0);
    const ViewState* record = StateOf(viewer);
    EXPECT_STREQ(record->path, dir_.File("second.txt").c_str());
    EXPECT_EQ(record->fileSize, second.size());
    EXPECT_EQ(record->block, 0u);
    EXPECT_EQ(record->lineInBlock, 0u);
    EXPECT_EQ(record->columnShift, 0);

    // It shows exactly what a fresh viewer of the second file shows.
    HWND fresh = Browse();
    ASSERT_NE(Disp(fresh, dir_.File("second.txt")), 0);
    Settle(fresh);
    const Picture replaced = Snapshot(viewer);
    const Picture opened = Snapshot(fresh);
    // Guards the comparison below: two blank pictures would be equal too.
    EXPECT_GT(opened.InkBands(), 2);
    EXPECT_EQ(replaced.width, opened.width);
    EXPECT_EQ(replaced.height, opened.height);
    EXPECT_TRUE(replaced.pixels == opened.pixels) << "the replaced view differs from a fresh one";
}

TEST_F(ViewerTest, FilesThatCannotBeOpenedAreReportedInTheViewer)
{
    const std::string missing = dir_.File("no such file.txt");
    {
        HWND viewer = Browse();
        ASSERT_NE(viewer, nullptr);
        // Has to exist before the call, because a real message box would stop the test until
        // someone answered it.
        MessageBoxCatcher catcher;
        EXPECT_EQ(Disp(viewer, missing), 0);
        ASSERT_EQ(catcher.boxes().size(), 1u);
        const CaughtBox& box = catcher.boxes()[0];
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.text, "Unable to open " + missing + ".");
        // The box belongs to the viewer, not to the host window that owns the viewer.
        EXPECT_EQ(box.owner, viewer);
        EXPECT_EQ(box.iconStyle, static_cast<UINT>(MB_ICONERROR));
        // The title names the file all the same.
        EXPECT_EQ(WindowText(viewer), std::string(Prefix) + "no such file.txt");
        Settle(viewer);
        EXPECT_EQ(Snapshot(viewer).InkBands(), 0);
    }
    {
        // For a comment window the file is read while the window is being created, so the catcher
        // comes before that call. The failure is reported, yet a live, empty window is returned.
        MessageBoxCatcher catcher;
        HWND comment = Comment(missing, 10);
        ASSERT_NE(comment, nullptr);
        EXPECT_TRUE(IsWindow(comment));
        EXPECT_EQ(WindowText(comment), "Zip File Comment");
        ASSERT_EQ(catcher.boxes().size(), 1u);
        EXPECT_EQ(catcher.boxes()[0].text, "Unable to open " + missing + ".");
        EXPECT_EQ(catcher.boxes()[0].owner, comment);
        Settle(comment);
        EXPECT_EQ(Snapshot(comment).InkBands(), 0);
    }
}

TEST_F(ViewerTest, PathsOfTwoHundredFiftySixCharactersAreRefusedWhole)
{
    // Real files on both sides of the limit: 255 characters fit the record, 256 do not.
    const std::string base = dir_.path() + "\\";
    // The 4 is the length of ".txt". With a base of 40 characters this adds 211 letters, and 40 +
    // 211 + 4 = 255. The base must not exceed 251 characters, or the unsigned subtraction wraps.
    const std::string fits = base + std::string(255 - base.size() - 4, 'a') + ".txt";
    const std::string tooLong = base + std::string(256 - base.size() - 4, 'b') + ".txt";
    ASSERT_EQ(fits.size(), 255u);
    ASSERT_EQ(tooLong.size(), 256u);
    WriteBytes(fits, "fits\r\n");
    WriteBytes(tooLong, "too long\r\n");

    HWND viewer = Browse();
    ASSERT_NE(viewer, nullptr);
    {
        MessageBoxCatcher catcher;
        EXPECT_NE(Disp(viewer, fits), 0);
        EXPECT_TRUE(catcher.boxes().empty());
    }
    Settle(viewer);
    const std::string title = WindowText(viewer);
    EXPECT_EQ(title, std::string(Prefix) + fits.substr(base.size()));
    // Reference picture of the accepted file, against which the view is compared after each
    // refusal.
    const Picture shown = Snapshot(viewer);
    EXPECT_EQ(shown.InkBands(), 1);

    // The second path has 256 + 300 = 556 characters, well past MAX_PATH. The message must still
    // quote it whole, so a report cut to the size of the record would show up here.
    for (const std::string& path : {tooLong, tooLong + std::string(300, 'c')}) {
        SCOPED_TRACE(path.size());
        MessageBoxCatcher catcher;
        EXPECT_EQ(Disp(viewer, path), 0);
        ASSERT_EQ(catcher.boxes().size(), 1u);
        EXPECT_EQ(catcher.boxes()[0].text, "Unable to open " + path + ".");
        EXPECT_EQ(catcher.boxes()[0].owner, viewer);
        // Nothing else changes: the earlier file stays named and shown.
        EXPECT_EQ(WindowText(viewer), title);
        EXPECT_STREQ(StateOf(viewer)->path, fits.c_str());
        Settle(viewer);
        EXPECT_TRUE(Snapshot(viewer).pixels == shown.pixels);
    }

    MessageBoxCatcher catcher;
    HWND comment = Comment(tooLong, 4);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(WindowText(comment), "Zip File Comment");
    ASSERT_EQ(catcher.boxes().size(), 1u);
    EXPECT_EQ(catcher.boxes()[0].text, "Unable to open " + tooLong + ".");
    // The refused path is not stored even in part: the record's path stays an empty string.
    EXPECT_EQ(StateOf(comment)->path[0], '\0');
    Settle(comment);
    EXPECT_EQ(Snapshot(comment).InkBands(), 0);
}

TEST_F(ViewerTest, DispFileRefusesEveryHandleButALiveFileViewer)
{
    WriteBytes(dir_.File("a.txt"), "text\r\n");
    WriteBytes(dir_.File("zip"), "the comment");
    HWND comment = Comment(dir_.File("zip"), 11);
    ASSERT_NE(comment, nullptr);
    // Created through the export and not through Browse, so that the dead handle does not enter
    // the cleanup list.
    HWND destroyed = library->browseFile(owner_);
    ASSERT_NE(destroyed, nullptr);
    DestroyWindow(destroyed);
    ASSERT_FALSE(IsWindow(destroyed));
    HWND other = Keep(CreateWindowExA(0, "STATIC", "another class", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr));
    // The same class name, registered by another module (this program).
    HWND lookalike = Keep(CreateWindowExA(0, "TQVIEW", "lookalike", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                          GetModuleHandleA(nullptr), nullptr));
    ASSERT_NE(other, nullptr);
    ASSERT_NE(lookalike, nullptr);

    // A null title marks the cases without a live window, whose text cannot be read afterwards.
    struct Case {
        const char* what;
        HWND window;
        const char* title;
    };
    const Case cases[] = {{"comment window", comment, "Zip File Comment"},
                          {"destroyed viewer", destroyed, nullptr},
                          {"window of another class", other, "another class"},
                          {"TQVIEW of another module", lookalike, "lookalike"},
                          {"no window", nullptr, nullptr}};
    for (const Case& c : cases) {
        MessageBoxCatcher catcher;
        EXPECT_EQ(Disp(c.window, dir_.File("a.txt")), 0) << c.what;
        // A wrong handle is refused silently, unlike a file that cannot be opened, which is
        // reported in a box.
        EXPECT_TRUE(catcher.boxes().empty()) << c.what;
        if (c.title != nullptr) {
            EXPECT_EQ(WindowText(c.window), c.title) << c.what;
        }
    }
    EXPECT_STREQ(StateOf(comment)->path, dir_.File("zip").c_str());
    EXPECT_EQ(StateOf(comment)->fileSize, 11u);
    // The lookalike has a record of its own, which must stay empty. A check by class name alone
    // would have let the load through.
    EXPECT_STREQ(StateOf(lookalike)->path, "");
}

TEST_F(ViewerTest, WordWrapCommandTogglesWithAnyNotificationCode)
{
    WriteBytes(dir_.File("a.txt"), NumberedLines(300, 22, "\r\n"));
    HWND viewer = Browse();
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(Disp(viewer, dir_.File("a.txt")), 0);
    Settle(viewer);
    const Picture start = Snapshot(viewer);

    // The expected wrap state, flipped along with each command: 1, 0, 1, 0 over the four codes.
    int wrap = 0;
    for (WORD code : {WORD{0}, WORD{1}, WORD{0xFFFF}, WORD{BN_CLICKED}}) {
        SCOPED_TRACE(code);
        // Away from the top first, so the reload shows.
        SendMessageA(viewer, WM_KEYDOWN, VK_NEXT, 0);
        SendMessageA(viewer, WM_KEYDOWN, VK_RIGHT, 0);
        Settle(viewer);
        ASSERT_GT(StateOf(viewer)->lineInBlock + StateOf(viewer)->block, 0u);
        // MAKEWPARAM puts the command in the low word and the notification code in the high word.
        // The toggle must depend on the low word alone; comparing the whole value would miss the
        // codes 1 and 0xFFFF.
        EXPECT_EQ(SendMessageA(viewer, WM_COMMAND, MAKEWPARAM(CMD_WORDWRAP, code), 0), 1);
        wrap ^= 1;
        Settle(viewer);
        EXPECT_EQ(WrapChecked(viewer), wrap == 1);
        EXPECT_EQ(HorizontalBarShown(viewer), wrap == 0);
        EXPECT_EQ(GetScrollPos(viewer, SB_VERT), 0);
        EXPECT_EQ(StateOf(viewer)->block, 0u);
        EXPECT_EQ(StateOf(viewer)->lineInBlock, 0u);
        EXPECT_EQ(StateOf(viewer)->columnShift, 0);
        EXPECT_EQ(StateOf(viewer)->wordWrap, wrap);
    }
    // An even number of switches: back to the start, exactly as first shown.
    EXPECT_TRUE(Snapshot(viewer).pixels == start.pixels);

    // An unknown command changes nothing, not even the position.
    SendMessageA(viewer, WM_KEYDOWN, VK_NEXT, 0);
    Settle(viewer);
    const DWORD line = StateOf(viewer)->lineInBlock;
    const int position = GetScrollPos(viewer, SB_VERT);
    const Picture moved = Snapshot(viewer);
    // An unknown command gets the same answer, 1, as a known one, so the answer alone proves
    // nothing. The state, position and picture saved above are what show that nothing happened.
    EXPECT_EQ(SendMessageA(viewer, WM_COMMAND, 203, 0), 1);
    Settle(viewer);
    EXPECT_FALSE(WrapChecked(viewer));
    EXPECT_TRUE(HorizontalBarShown(viewer));
    EXPECT_EQ(StateOf(viewer)->lineInBlock, line);
    EXPECT_EQ(GetScrollPos(viewer, SB_VERT), position);
    EXPECT_TRUE(Snapshot(viewer).pixels == moved.pixels);
}

TEST_F(ViewerTest, WordWrapCommandBeforeAnyFileSwitchesOnlyTheState)
{
    HWND viewer = Browse();
    ASSERT_NE(viewer, nullptr);
    // Toggling reloads the current file, and there is none yet. An attempt to open an empty path
    // would show up as a caught box.
    MessageBoxCatcher catcher;
    SendMessageA(viewer, WM_COMMAND, CMD_WORDWRAP, 0);
    Settle(viewer);
    EXPECT_TRUE(WrapChecked(viewer));
    EXPECT_FALSE(HorizontalBarShown(viewer));
    SendMessageA(viewer, WM_COMMAND, CMD_WORDWRAP, 0);
    Settle(viewer);
    EXPECT_FALSE(WrapChecked(viewer));
    EXPECT_TRUE(HorizontalBarShown(viewer));
    EXPECT_TRUE(catcher.boxes().empty());
    EXPECT_EQ(WindowText(viewer), "");
}

TEST_F(ViewerTest, ExitClosesTheWindowAndFreesItsMemory)
{
    WriteBytes(dir_.File("a.txt"), NumberedLines(20, 22, "\r\n"));
    WriteBytes(dir_.File("zip"), "comment");
    HWND viewer = Browse();
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(Disp(viewer, dir_.File("a.txt")), 0);
    Settle(viewer);
    // Both handles are read while the window lives, because its window words are gone once it is
    // destroyed.
    auto record = reinterpret_cast<HGLOBAL>(GetWindowLongPtrA(viewer, RecordHandleWord));
    HGLOBAL buffer = StateOf(viewer)->bufferHandle;
    // The record is held to a minimum, as GlobalAlloc may round a block up, while the buffer must
    // have exactly its agreed size. Both checks also prove the handles valid, which gives the zero
    // sizes after closing their meaning.
    ASSERT_GE(GlobalSize(record), sizeof(ViewState));
    ASSERT_EQ(GlobalSize(buffer), BufferSize);

    // The command only posts the close: the window goes when the host's loop delivers it.
    EXPECT_EQ(SendMessageA(viewer, WM_COMMAND, CMD_EXIT, 0), 1);
    EXPECT_TRUE(IsWindow(viewer));
    PumpMessages();
    EXPECT_FALSE(IsWindow(viewer));
    // GlobalSize returns 0 for a handle that is no longer valid, which is how the release is
    // observed.
    EXPECT_EQ(GlobalSize(record), 0u);
    EXPECT_EQ(GlobalSize(buffer), 0u);
    // A file viewer leaves its settings behind.
    EXPECT_NE(GetFileAttributesA(library->IniPath().c_str()), INVALID_FILE_ATTRIBUTES);

    // A comment window is closed the same way through the system menu's close, and saves nothing.
    DeleteFileA(library->IniPath().c_str());
    HWND comment = Comment(dir_.File("zip"), 7);
    ASSERT_NE(comment, nullptr);
    Settle(comment);
    record = reinterpret_cast<HGLOBAL>(GetWindowLongPtrA(comment, RecordHandleWord));
    buffer = StateOf(comment)->bufferHandle;
    // The default processing turns SC_CLOSE into WM_CLOSE, so this takes the path of a user
    // closing the window.
    SendMessageA(comment, WM_SYSCOMMAND, SC_CLOSE, 0);
    PumpMessages();
    EXPECT_FALSE(IsWindow(comment));
    EXPECT_EQ(GlobalSize(record), 0u);
    EXPECT_EQ(GlobalSize(buffer), 0u);
    EXPECT_EQ(GetFileAttributesA(library->IniPath().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ViewerTest, WindowProcedureAnswersAsItsMessageTableSays)
{
    WriteBytes(dir_.File("a.txt"), NumberedLines(100, 22, "\r\n"));
    HWND viewer = Browse();
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(Disp(viewer, dir_.File("a.txt")), 0);
    Settle(viewer);
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT expected;
    };
    const LPARAM corner = MAKELPARAM(0, 0);
    // The expected values are computed while the array is built, before the loop sends its first
    // message. The direct DefWindowProcA calls bypass the viewer's procedure, so they do not
    // scroll the file.
    const Case cases[] = {
        {"WM_PAINT is handled", WM_PAINT, 0, 0, 1},
        {"an unknown command is handled", WM_COMMAND, 203, 0, 1},
        {"SB_ENDSCROLL of the vertical bar is handled", WM_VSCROLL, SB_ENDSCROLL, 0, 1},
        {"SB_ENDSCROLL of the horizontal bar is handled", WM_HSCROLL, SB_ENDSCROLL, 0, 1},
        // A key goes on to the default processing, whose result is returned.
        {"a key answers as the default processing", WM_KEYDOWN, VK_DOWN, 0,
         DefWindowProcA(viewer, WM_KEYDOWN, VK_DOWN, 0)},
        // Everything else is the default processing's.
        {"WM_GETTEXTLENGTH is the default processing's", WM_GETTEXTLENGTH, 0, 0,
         static_cast<LRESULT>(WindowText(viewer).size())},
        {"WM_NCHITTEST is the default processing's", WM_NCHITTEST, 0, corner,
         DefWindowProcA(viewer, WM_NCHITTEST, 0, corner)},
    };
    const auto procedure = reinterpret_cast<WNDPROC>(library->viewWndProc);
    for (const Case& c : cases)
        EXPECT_EQ(CallWindowProcA(procedure, viewer, c.message, c.wParam, c.lParam), c.expected) << c.what;
    // The key was acted on before it went on.
    EXPECT_EQ(StateOf(viewer)->lineInBlock, 1u) << "Down moved no line";
}

TEST_F(ViewerTest, FreshLibraryPaintsAViewerBeforeItsFirstFile)
{
    // A second copy, in a folder of its own, has never loaded a file: its text metrics are unset.
    LoadedLibrary fresh;
    ASSERT_TRUE(fresh.loaded());
    // The system returns the module already loaded when the same path is loaded again. The metrics
    // set by earlier tests would then be shared, and this test would no longer start from an
    // unused library.
    ASSERT_NE(fresh.module(), library->module()) << "the system handed back the copy already loaded";
    HWND viewer = fresh.browseFile(owner_);
    ASSERT_NE(viewer, nullptr);
    Settle(viewer);
    // Zero lines per page is the state under test: painting and scroll bar setup have to work with
    // it, without dividing by it or drawing text.
    EXPECT_EQ(StateOf(viewer)->linesPerPage, 0);
    EXPECT_EQ(GetScrollPos(viewer, SB_VERT), 0);
    EXPECT_EQ(Snapshot(viewer).InkBands(), 0);
    // A first load that fails is painted while its message box is up.
    MessageBoxCatcher catcher;
    EXPECT_EQ(fresh.dispFile(viewer, dir_.File("missing").c_str()), 0);
    EXPECT_EQ(catcher.boxes().size(), 1u);
    Settle(viewer);
    EXPECT_TRUE(IsWindow(viewer));
}

}  // namespace
