// A host that gets things wrong, through the library loaded from a folder of its own: handles that
// are not its viewers, comment lengths that do not fit the file or the buffer, paths too long for
// the record, and a settings file that cannot be read or written as a profile file.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "res/resource.h"
#include "settings_support.h"

using namespace testing_support;

namespace {

constexpr char Prefix[] = "Morvanet for Win32 - ";

// The whole record as bytes, to show that a call changed none of it.
std::string RecordBytes(HWND window)
{
    const ViewState* record = StateOf(window);
    return record == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(record), sizeof *record);
}

// A window closed by a key press from outside (another program driving the display) has no
// record left to read.
::testing::AssertionResult StillOpen(HWND window)
{
    if (IsWindow(window))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window was closed from outside the test";
}

// The process heap, where the library's fixed memory lives, walked and checked block by block.
bool HeapIsSound()
{
    return HeapValidate(GetProcessHeap(), 0, nullptr) != FALSE;
}

// A path of exactly `length` characters inside the folder.
std::string PathOfLength(const std::string& folder, size_t length, char fill)
{
    const std::string base = folder + "\\";
    return base + std::string(length - base.size() - 4, fill) + ".txt";
}

// A window of this program's own class with the same two window words, word 4 pointing at a
// record-sized block of its own: a library that trusted word 4 would write into it.
struct Decoy {
    Decoy()
    {
        WNDCLASSA decoyClass{};
        decoyClass.lpfnWndProc = DefWindowProcA;
        decoyClass.cbWndExtra = ViewWindowExtra;
        decoyClass.hInstance = GetModuleHandleA(nullptr);
        decoyClass.lpszClassName = "MISUSEDECOY";
        RegisterClassA(&decoyClass);
        window = CreateWindowExA(0, "MISUSEDECOY", "decoy", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        bytes.assign(sizeof(ViewState), '\x5A');
        SetWindowLongPtrA(window, RecordWord, reinterpret_cast<LONG_PTR>(&bytes[0]));
    }
    ~Decoy() { DestroyWindow(window); }
    HWND window;
    std::string bytes;
};

TEST(HostMisuse, DispFileOnAnythingButItsOwnLiveViewerTouchesNoRecord)
{
    LoadedLibrary library;
    LoadedLibrary other;
    ASSERT_TRUE(library.loaded());
    ASSERT_TRUE(other.loaded());
    ASSERT_NE(library.module(), other.module());
    TempDir dir;
    const std::string text = dir.File("a.txt");
    WriteBytes(text, "first line\r\nsecond line\r\n");
    WriteBytes(dir.File("zip"), "PK the comment");

    HWND comment = library.showComment(nullptr, dir.File("zip").c_str(), 11);
    HWND otherViewer = other.browseFile(nullptr);
    HWND viewer = library.browseFile(nullptr);
    ASSERT_NE(comment, nullptr);
    ASSERT_NE(otherViewer, nullptr);
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(other.dispFile(otherViewer, text.c_str()), 0);
    ASSERT_NE(library.dispFile(viewer, text.c_str()), 0);
    Settle(comment);
    Settle(otherViewer);
    Settle(viewer);
    Decoy decoy;
    ASSERT_NE(decoy.window, nullptr);

    struct Case {
        const char* what;
        HWND window;
        const char* path;
    };
    const Case cases[] = {
        {"comment window", comment, text.c_str()},
        {"viewer of another copy of the library", otherViewer, text.c_str()},
        {"window whose word 4 holds a record-sized block", decoy.window, text.c_str()},
        {"live viewer, no path", viewer, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string title = WindowText(c.window);
        const std::string before = RecordBytes(c.window);
        MessageBoxCatcher catcher;
        EXPECT_EQ(library.dispFile(c.window, c.path), 0);
        EXPECT_TRUE(catcher.boxes().empty());
        EXPECT_EQ(WindowText(c.window), title);
        EXPECT_TRUE(RecordBytes(c.window) == before) << "the record changed";
        Settle(c.window);
    }
    EXPECT_EQ(decoy.bytes, std::string(sizeof(ViewState), '\x5A'));
    // The viewers that were misaddressed still work as before.
    EXPECT_NE(other.dispFile(otherViewer, text.c_str()), 0);
    EXPECT_NE(library.dispFile(viewer, text.c_str()), 0);
    EXPECT_TRUE(HeapIsSound());
}

// A comment is the file's last bytes, as many as the host says, held to the file and to the
// buffer; whatever the length, the window comes back, shows the right bytes, and keeps them.
TEST(HostMisuse, CommentLengthsAreHeldToTheFileAndTheBuffer)
{
    LoadedLibrary library;
    ASSERT_TRUE(library.loaded());
    TempDir dir;
    const std::string big = RandomText(11, 20000, 70);
    const std::string small = "short file\r\nwith two lines";
    WriteBytes(dir.File("big.zip"), big);
    WriteBytes(dir.File("small.zip"), small);
    const LONG buffer = static_cast<LONG>(BufferSize);
    const LONG bigSize = static_cast<LONG>(big.size());

    struct Case {
        const char* what;
        const char* file;
        LONG length;
        size_t offset;  // where the shown bytes start in the file
        size_t count;   // how many are shown
    };
    const Case cases[] = {
        {"-1", "big.zip", -1, big.size(), 0},
        {"LONG_MIN", "big.zip", LONG_MIN, big.size(), 0},
        {"0", "big.zip", 0, big.size(), 0},
        {"100", "big.zip", 100, big.size() - 100, 100},
        {"BufferSize", "big.zip", buffer, big.size() - BufferSize, BufferSize},
        {"BufferSize + 1", "big.zip", buffer + 1, big.size() - BufferSize - 1, BufferSize},
        {"the file's size", "big.zip", bigSize, 0, BufferSize},
        {"the file's size + 1", "big.zip", bigSize + 1, 0, BufferSize},
        {"65,535", "big.zip", 65535, 0, BufferSize},
        {"LONG_MAX", "big.zip", LONG_MAX, 0, BufferSize},
        {"65,535 of a short file", "small.zip", 65535, 0, small.size()},
        {"the short file's size + 1", "small.zip", static_cast<LONG>(small.size()) + 1, 0, small.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& bytes = std::string(c.file) == "big.zip" ? big : small;
        const std::string expected = bytes.substr(c.offset, c.count);
        MessageBoxCatcher catcher;
        HWND window = library.showComment(nullptr, dir.File(c.file).c_str(), c.length);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(catcher.boxes().empty());
        ViewState* record = StateOf(window);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(GlobalSize(record->bufferHandle), BufferSize);
        auto shown = [&] { return std::string(reinterpret_cast<const char*>(record->buffer), record->fileSize); };
        EXPECT_EQ(record->fileSize, c.count);
        EXPECT_TRUE(shown() == expected) << "the buffer does not hold the comment";
        Settle(window);

        // Every way of moving, reloading included, stays inside the comment and the buffer.
        const WPARAM keys[] = {VK_NEXT, VK_NEXT, VK_END, VK_DOWN, VK_UP, VK_PRIOR, VK_HOME, VK_END, VK_HOME};
        for (WPARAM key : keys) {
            SendMessageA(window, WM_KEYDOWN, key, 0);
            Settle(window);
            ASSERT_TRUE(StillOpen(window));
            EXPECT_EQ(record->bufferStart, 0u) << "key " << key;
            EXPECT_LE(record->cursor, record->fileSize) << "key " << key;
        }
        for (WORD position : {WORD{4000}, WORD{1}, WORD{2000}, WORD{0}}) {
            SendMessageA(window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), 0);
            Settle(window);
            ASSERT_TRUE(StillOpen(window));
            EXPECT_EQ(record->bufferStart, 0u) << "thumb " << position;
            EXPECT_LE(record->cursor, record->fileSize) << "thumb " << position;
        }
        EXPECT_EQ(record->fileSize, c.count);
        EXPECT_TRUE(shown() == expected) << "after reloads the buffer holds other bytes";
        EXPECT_TRUE(catcher.boxes().empty());
        EXPECT_TRUE(HeapIsSound());
        DestroyWindow(window);
    }
}

// Every path the host hands over: up to 255 characters it is used whole; from 256 on it is
// refused whole, the message naming all of it, and nothing else changes.
TEST(HostMisuse, LongPathsAreUsedOrRefusedWhole)
{
    LoadedLibrary library;
    ASSERT_TRUE(library.loaded());
    TempDir dir;
    const std::string fits = PathOfLength(dir.path(), 255, 'f');
    WriteBytes(fits, "a file with a long name\r\n");
    const std::string name = fits.substr(fits.rfind('\\') + 1);

    HWND viewer = library.browseFile(nullptr);
    ASSERT_NE(viewer, nullptr);
    {
        MessageBoxCatcher catcher;
        EXPECT_NE(library.dispFile(viewer, fits.c_str()), 0);
        EXPECT_TRUE(catcher.boxes().empty());
        // The title holds the whole name, however long.
        EXPECT_EQ(WindowText(viewer), Prefix + name);
        HWND comment = library.showComment(nullptr, fits.c_str(), 6);
        ASSERT_NE(comment, nullptr);
        EXPECT_TRUE(catcher.boxes().empty());
        EXPECT_STREQ(StateOf(comment)->path, fits.c_str());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(StateOf(comment)->buffer), StateOf(comment)->fileSize),
                  "name\r\n");
        DestroyWindow(comment);
    }
    Settle(viewer);

    for (size_t length : {size_t{256}, size_t{1000}}) {
        SCOPED_TRACE(length);
        const std::string path = PathOfLength(dir.path(), length, 'x');
        ASSERT_EQ(path.size(), length);
        const std::string title = WindowText(viewer);
        const std::string before = RecordBytes(viewer);
        MessageBoxCatcher catcher;
        EXPECT_EQ(library.dispFile(viewer, path.c_str()), 0);
        ASSERT_EQ(catcher.boxes().size(), 1u);
        EXPECT_EQ(catcher.boxes()[0].text, "Unable to open " + path + ".");
        EXPECT_EQ(catcher.boxes()[0].owner, viewer);
        EXPECT_EQ(WindowText(viewer), title);
        EXPECT_TRUE(RecordBytes(viewer) == before) << "a refused path changed the viewer";

        catcher.Clear();
        HWND comment = library.showComment(nullptr, path.c_str(), 10);
        ASSERT_NE(comment, nullptr);
        ASSERT_EQ(catcher.boxes().size(), 1u);
        EXPECT_EQ(catcher.boxes()[0].text, "Unable to open " + path + ".");
        EXPECT_EQ(catcher.boxes()[0].owner, comment);
        EXPECT_EQ(WindowText(comment), "Zip File Comment");
        EXPECT_EQ(StateOf(comment)->path[0], '\0');
        EXPECT_EQ(StateOf(comment)->loaded, 0);
        // Nothing to show and nothing to reload: the keys say nothing more.
        for (WPARAM key : {VK_HOME, VK_NEXT, VK_END})
            SendMessageA(comment, WM_KEYDOWN, key, 0);
        Settle(comment);
        EXPECT_EQ(catcher.boxes().size(), 1u);
        DestroyWindow(comment);
    }
    EXPECT_TRUE(HeapIsSound());
}

// The library itself in a folder whose path leaves little room: a 255-character module name still
// names its settings file beside it.
TEST(HostMisuse, LibraryInADeepFolderKeepsItsSettingsBesideIt)
{
    TempDir outer;
    std::string folder = outer.path();
    // Nested folders, each under the component limit, up to a module name of 255 characters.
    const size_t target = 255 - (std::string("\\") + TQV_LIBRARY_FILE).size();
    while (folder.size() < target) {
        const size_t step = std::min<size_t>(100, target - folder.size() - 1);
        folder += "\\" + std::string(step, 'd');
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder.size();
    }
    ASSERT_EQ(folder.size() + 10, 255u);
    LoadedLibrary library(folder);
    ASSERT_TRUE(library.loaded());
    const std::string ini = library.IniPath();
    WritePrivateProfileStringA("TQView", "viewerrect", "100 120 500 320", ini.c_str());
    HWND viewer = library.browseFile(nullptr);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(RectText(WindowRect(viewer)), "(100, 120, 500, 320)");
    MoveWindow(viewer, 140, 160, 400, 200, TRUE);
    PumpMessages();
    DestroyWindow(viewer);
    char stored[64] = {};
    GetPrivateProfileStringA("TQView", "viewerrect", "", stored, sizeof stored, ini.c_str());
    EXPECT_STREQ(stored, "140 160 540 360");
}

// A settings file the profile services cannot use as one. Windows still open where the read rules
// put them, no message is shown, closing a viewer neither loops nor crashes, and what could not
// be written is not lost.
TEST(SettingsMisuse, UnusableSettingsFilesLeaveWindowsSaneAndLoseNothing)
{
    TempDir dir;
    const std::string textFile = dir.File("a.txt");
    WriteBytes(textFile, RandomText(3, 5000, 90));
    WriteBytes(dir.File("zip"), "PK comment");

    // Garbage: binary bytes, a line of 100,000 characters, keys without sections, and numbers far
    // past 32 bits, which the read takes modulo 2^32.
    std::string garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 37 + 11) % 256);
    garbage += "\r\n" + std::string(100000, 'q') + "\r\nheight=-12\r\n[TQView\r\n=\r\n[]\r\n";
    garbage += "[TQView]\r\nwordwrap=99999999999999\r\nviewerrect=4294967296 4294967396 8589934992 4294967496 77\r\n";
    garbage += "[tqvfonts]\r\npitch=123456789012\r\nheight=-4294967285\r\nweight=99999999999\r\n";
    garbage += "outprecision=-7\r\nclipprecision=4294967298\r\nquality=x\r\nfacename=\x01\x02\xff no such face\r\n";

    enum Kind { ReadOnly, Directory, Garbage, HugeFont };
    struct Case {
        const char* what;
        Kind kind;
        const char* placed;      // where the first viewer opens
        const char* placedNext;  // where the next one opens after the first has been closed at (30, 40)
        int wrap;
        int rows;  // the fewest rows a page shows
    };
    // A font beyond what the system can measure gives no rows (its metrics come back negative),
    // but a window all the same.
    const Case cases[] = {
        {"read-only file", ReadOnly, "(60, 70, 460, 270)", "(60, 70, 460, 270)", 1, 1},
        {"a directory of that name", Directory, "(367, 280, 767, 480)", "(367, 280, 767, 480)", 0, 1},
        {"garbage and huge numbers", Garbage, "(0, 100, 400, 200)", "(30, 40, 430, 140)", 1, 1},
        {"font of the largest heights", HugeFont, "(367, 280, 767, 480)", "(30, 40, 430, 140)", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedLibrary library;
        ASSERT_TRUE(library.loaded());
        const std::string ini = library.IniPath();
        std::string original;
        HANDLE holder = INVALID_HANDLE_VALUE;
        switch (c.kind) {
        case ReadOnly:
            original = "[TQView]\r\nwordwrap=1\r\nviewerrect=60 70 460 270\r\n[tqvfonts]\r\nheight=-13\r\n"
                       "facename=Courier\r\n";
            library.WriteIni(original);
            ASSERT_TRUE(SetFileAttributesA(ini.c_str(), FILE_ATTRIBUTE_READONLY));
            // Wine lets root write a read-only file; held open for reading only, it cannot be
            // written by anyone, as the attribute means.
            holder = CreateFileA(ini.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(holder, INVALID_HANDLE_VALUE);
            break;
        case Directory: ASSERT_TRUE(CreateDirectoryA(ini.c_str(), nullptr)); break;
        case Garbage:
            original = garbage;
            library.WriteIni(original);
            break;
        case HugeFont:
            original = "[tqvfonts]\r\nheight=2147483647\r\nweight=2147483647\r\n";
            library.WriteIni(original);
            break;
        }

        MessageBoxCatcher catcher;
        HWND viewer = library.browseFile(nullptr);
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(RectText(WindowRect(viewer)), c.placed);
        EXPECT_TRUE(IsWindowVisible(viewer));
        EXPECT_EQ(StateOf(viewer)->wordWrap, c.wrap);
        HWND comment = library.showComment(nullptr, dir.File("zip").c_str(), 7);
        ASSERT_NE(comment, nullptr);
        EXPECT_EQ(RectText(WindowRect(comment)), c.placed);
        EXPECT_NE(library.dispFile(viewer, textFile.c_str()), 0);
        Settle(viewer);
        Settle(comment);
        // Whatever font the file names, the window shows rows of a real font.
        EXPECT_GE(StateOf(viewer)->linesPerPage, c.rows);
        SendMessageA(viewer, WM_KEYDOWN, VK_NEXT, 0);
        SendMessageA(viewer, WM_KEYDOWN, VK_END, 0);
        Settle(viewer);

        MoveWindow(viewer, 30, 40, 400, 100, TRUE);
        Settle(viewer);
        DestroyWindow(comment);
        DestroyWindow(viewer);
        PumpMessages();
        EXPECT_FALSE(IsWindow(viewer));
        switch (c.kind) {
        case ReadOnly: EXPECT_EQ(library.IniText(), original); break;
        case Directory:
            EXPECT_NE(GetFileAttributesA(ini.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
            break;
        case Garbage:
        case HugeFont: break;
        }

        HWND next = library.browseFile(nullptr);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(RectText(WindowRect(next)), c.placedNext);
        EXPECT_NE(library.dispFile(next, textFile.c_str()), 0);
        Settle(next);
        DestroyWindow(next);
        EXPECT_TRUE(catcher.boxes().empty()) << catcher.boxes().size() << " message boxes";
        EXPECT_TRUE(HeapIsSound());
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);
        SetFileAttributesA(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

}  // namespace
