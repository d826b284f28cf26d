// A long, seeded run of mixed operations on a 20 MB file of mixed text in one viewer: after every
// operation the record keeps its rules and agrees with an independent count of the display lines,
// and at the end the process holds no more GDI objects and no more memory than before.
//
// TQV_LONG=1 (./tqv test --long) runs 20,000 operations, otherwise 2,000; TQV_SOAK_SEED replays
// another seed. The figures go to standard output.
#include <gtest/gtest.h>

#include <windows.h>
// GetProcessMemoryInfo from kernel32, without the psapi library.
#define PSAPI_VERSION 2
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "filewindow/filewindow.h"
#include "harness.h"
#include "invariants.h"
#include "layout/layout.h"
#include "res/resource.h"
#include "settings/settings.h"

using namespace testing_support;

namespace {

constexpr size_t FileBytes = 20u << 20;
constexpr int LongestLine = 200;
constexpr unsigned DefaultSeed = 20240601;

unsigned EnvNumber(const char* name, unsigned fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? static_cast<unsigned>(std::strtoul(text, nullptr, 0)) : fallback;
}

// Private memory of the process. Wine answers 0 for PrivateUsage; the committed private pages
// are the same figure counted by hand.
SIZE_T PrivateMemory()
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof counters) &&
        counters.PrivateUsage != 0)
        return counters.PrivateUsage;
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region;
    const BYTE* at = nullptr;
    while (VirtualQuery(at, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            total += region.RegionSize;
        const BYTE* next = static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize;
        if (next <= at)
            break;
        at = next;
    }
    return total;
}

const FontChoice Fonts[] = {
    DefaultFont,
    {"Courier", -12, FIXED_PITCH | FF_MODERN},
    {"DejaVu Sans Mono", -14, FIXED_PITCH | FF_MODERN},
};
// Outer sizes of the window; each width gives its own wrapped layout.
const int Widths[] = {260, 430, 650, 900};
const int Heights[] = {130, 300, 520};

// The settings file of a library copy in a folder of its own: fonts go there through SaveSettings
// and come back through ReadSettings, as they do between viewers.
class SettingsStore {
public:
    // Nothing later writes into the copy's folder, which goes with it.
    ~SettingsStore() { settingsPath[0] = '\0'; }
    bool ready() const { return library_.loaded(); }

    // Writes the font with the viewer's other settings, forgets it, and reads it back.
    ::testing::AssertionResult StoreAndRead(const FontChoice& font, HWND window, ViewState* state)
    {
        Read();  // names the file, so that SaveSettings writes there
        viewFont.lfHeight = font.height;
        viewFont.lfPitchAndFamily = font.pitchAndFamily;
        lstrcpynA(viewFont.lfFaceName, font.face, LF_FACESIZE);
        SaveSettings(window, state);
        viewFont = LOGFONTA{};
        Read();
        if (viewFont.lfHeight != font.height || lstrcmpA(viewFont.lfFaceName, font.face) != 0 ||
            viewFont.lfPitchAndFamily != font.pitchAndFamily)
            return ::testing::AssertionFailure() << "the settings gave back " << viewFont.lfFaceName << " "
                                                 << viewFont.lfHeight << " for " << font.face << " " << font.height;
        return ::testing::AssertionSuccess();
    }

private:
    // ReadSettings names the file beside moduleInstance, which is this program, in the folder every
    // test program shares: pointed at the copy for the read, the file is the soak's alone.
    void Read()
    {
        const HINSTANCE own = moduleInstance;
        moduleInstance = library_.module();
        RECT placement;
        ReadSettings(&placement);
        moduleInstance = own;
    }

    LoadedLibrary library_;
};

enum Kind {
    KeyOp,
    VScrollOp,
    HScrollOp,
    ThumbJump,
    WrapSwitch,
    Resize,
    FontReload,
    FontInPlace,
    KindCount
};
const char* const KindNames[KindCount] = {"key", "vertical scroll code", "horizontal scroll code", "thumb jump",
                                          "word-wrap switch", "resize", "font from the settings, reloaded",
                                          "font from the settings, in place"};

class Soak {
public:
    Soak(Viewer& viewer, Invariants& invariants, SettingsStore& store, unsigned seed)
        : viewer_(viewer), invariants_(invariants), store_(store), random_(seed)
    {
    }

    // One operation picked at random; false (with a failure recorded) when a rule broke.
    ::testing::AssertionResult Step(std::string* what)
    {
        const unsigned pick = random_() % 100;
        const Kind kind = pick < 40   ? KeyOp
                          : pick < 55 ? VScrollOp
                          : pick < 65 ? HScrollOp
                          : pick < 76 ? ThumbJump
                          : pick < 81 ? WrapSwitch
                          : pick < 90 ? Resize
                          : pick < 95 ? FontReload
                                      : FontInPlace;
        ++counts_[kind];
        char text[96];
        ViewState* s = viewer_.state();
        switch (kind) {
        case KeyOp: {
            static const WPARAM keys[] = {VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT, VK_HOME, VK_END, VK_LEFT, VK_RIGHT};
            const WPARAM key = keys[random_() % 8];
            wsprintfA(text, "key 0x%02x", static_cast<unsigned>(key));
            viewer_.Key(key);
            if (key == VK_HOME)
                invariants_.Reloaded();
            break;
        }
        case VScrollOp: {
            // SB_LINEUP ... SB_THUMBPOSITION and SB_THUMBTRACK, the track at a random place.
            const WORD code = static_cast<WORD>(random_() % 6);
            const WORD position = static_cast<WORD>(random_() % (s->scrollMax + 1));
            wsprintfA(text, "vertical code %u at %u", code, position);
            viewer_.VScroll(code, position);
            if (code == SB_THUMBPOSITION && position == 0)
                invariants_.Reloaded();
            break;
        }
        case HScrollOp: {
            const WORD code = static_cast<WORD>(random_() % 6);
            const WORD position = static_cast<WORD>(random_() % (MaxColumnShift + 1));
            wsprintfA(text, "horizontal code %u at %u", code, position);
            viewer_.HScroll(code, position);
            break;
        }
        case ThumbJump: {
            const WORD position = static_cast<WORD>(random_() % (s->scrollMax + 1));
            wsprintfA(text, "thumb released at %u of %d", position, s->scrollMax);
            viewer_.VScroll(SB_THUMBPOSITION, position);
            if (position == 0)
                invariants_.Reloaded();
            break;
        }
        case WrapSwitch:
            wsprintfA(text, "word wrap %s", s->wordWrap ? "off" : "on");
            SendMessageA(viewer_.window(), WM_COMMAND, CMD_WORDWRAP, 0);
            invariants_.Reloaded();
            break;
        case Resize: {
            const int width = Widths[random_() % 4];
            const int height = Heights[random_() % 3];
            wsprintfA(text, "resize to %d x %d", width, height);
            const int before = s->clientWidth;
            SetWindowPos(viewer_.window(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            viewer_.Paint();
            if (s->wordWrap && s->clientWidth != before)
                invariants_.LayoutChanged();
            break;
        }
        case FontReload:
        case FontInPlace: {
            const FontChoice& font = Fonts[random_() % 3];
            wsprintfA(text, "%s %ld, %s", font.face, font.height, kind == FontReload ? "reloaded" : "in place");
            ::testing::AssertionResult stored = store_.StoreAndRead(font, viewer_.window(), s);
            if (!stored)
                return stored << " (" << text << ")";
            UpdateTextMetrics(viewer_.window());
            if (kind == FontReload) {
                // As a new viewer would show it: the file read again under the new font.
                LoadFromTop(s);
                invariants_.Reloaded();
            } else {
                // As the font dialog leaves it: new metrics, the same top line, a repaint.
                InvalidateRect(viewer_.window(), nullptr, TRUE);
                if (s->wordWrap)
                    invariants_.LayoutChanged();
            }
            break;
        }
        default: break;
        }
        *what = text;
        // Most operations are painted before the next, as the message loop does; some are not,
        // so that movements also add up before a paint.
        PumpMessages();
        if (random_() % 10 < 7)
            viewer_.Paint();
        if (s->blockLength > longestBlock_)
            longestBlock_ = s->blockLength;
        return invariants_.Check(s);
    }

    void PrintCounts() const
    {
        for (int k = 0; k < KindCount; ++k)
            std::printf("  %-34s %lu\n", KindNames[k], counts_[k]);
        std::printf("  longest block reached: %lu lines (%s)\n", static_cast<unsigned long>(longestBlock_),
                    longestBlock_ > LinesPerBlock ? "the table thinned" : "the table never thinned");
    }

private:
    Viewer& viewer_;
    Invariants& invariants_;
    SettingsStore& store_;
    std::mt19937 random_;
    unsigned long counts_[KindCount] = {};
    DWORD longestBlock_ = LinesPerBlock;
};

TEST(Soak, MixedOperationsKeepTheRulesAndLeakNothing)
{
    const unsigned seed = EnvNumber("TQV_SOAK_SEED", DefaultSeed);
    const bool longRun = EnvNumber("TQV_LONG", 0) != 0;
    const unsigned operations = longRun ? 20000 : 2000;
    std::printf("soak: seed %u (replay with TQV_SOAK_SEED=%u), %u operations%s\n", seed, seed, operations,
                longRun ? " (long run)" : "");

    TempDir dir;
    const std::string path = dir.File("mixed.txt");
    const std::string text = RandomText(seed, FileBytes, LongestLine);
    WriteBytes(path, text);
    SettingsStore store;
    ASSERT_TRUE(store.ready());
    Invariants invariants(text);
    Viewer viewer(400, 300);
    ASSERT_NE(viewer.window(), nullptr);
    ASSERT_NE(viewer.Load(path), 0);
    ViewState* s = viewer.state();
    ASSERT_TRUE(invariants.Check(s));

    // Warm-up, not measured: every font, width and wrap state once, so the reference layouts the
    // check keeps, and the system's font caches, are made before the figures are taken.
    for (const FontChoice& font : Fonts) {
        ASSERT_TRUE(store.StoreAndRead(font, viewer.window(), s));
        UpdateTextMetrics(viewer.window());
        for (int wrap = 0; wrap < 2; ++wrap) {
            if (s->wordWrap != wrap)
                SendMessageA(viewer.window(), WM_COMMAND, CMD_WORDWRAP, 0);
            for (int width : Widths) {
                SetWindowPos(viewer.window(), nullptr, 0, 0, width, Heights[1], SWP_NOMOVE | SWP_NOZORDER);
                viewer.Paint();
                LoadFromTop(s);
                viewer.Paint();
                viewer.Key(VK_NEXT);
                viewer.Paint();
                invariants.Reloaded();
                ASSERT_TRUE(invariants.Check(s)) << font.face << ", wrap " << wrap << ", width " << width;
            }
        }
    }
    GdiHeadroom();

    const int headroomBefore = GdiHeadroom();
    const SIZE_T memoryBefore = PrivateMemory();
    Soak soak(viewer, invariants, store, seed);
    unsigned done = 0;
    // The last operations, named, for a failure's report.
    std::string recent[12];
    for (; done < operations; ++done) {
        std::string& what = recent[done % 12];
        // Another program's key presses on the shared display could close it; nothing to read then.
        if (!IsWindow(viewer.window())) {
            ADD_FAILURE() << "the viewer was closed from outside the test after operation " << done;
            break;
        }
        const ::testing::AssertionResult kept = soak.Step(&what);
        if (!kept) {
            std::string before;
            for (unsigned i = done > 11 ? done - 11 : 0; i < done; ++i)
                before += "\n  " + std::to_string(i + 1) + ": " + recent[i % 12];
            ADD_FAILURE() << "operation " << done + 1 << " of seed " << seed << " (" << what << "): " << kept.message()
                          << "\nafter" << before;
            break;
        }
        if ((done + 1) % (operations / 10) == 0)
            std::printf("soak: after %u operations: private memory %lu KB\n", done + 1,
                        static_cast<unsigned long>(PrivateMemory() / 1024));
    }
    // Whatever the last operation left waiting is handled before the figures are taken.
    PumpMessages();
    viewer.Paint();
    const int headroomAfter = GdiHeadroom();
    const SIZE_T memoryAfter = PrivateMemory();

    std::printf("soak: %u operations run, seed %u, file %lu bytes\n", done, seed, static_cast<unsigned long>(FileBytes));
    soak.PrintCounts();
    std::printf("soak: GDI headroom before %d, after %d\n", headroomBefore, headroomAfter);
    std::printf("soak: private memory before %lu KB, after %lu KB\n", static_cast<unsigned long>(memoryBefore / 1024),
                static_cast<unsigned long>(memoryAfter / 1024));
    std::fflush(stdout);

    EXPECT_EQ(done, operations);
    EXPECT_GE(headroomAfter, headroomBefore) << "GDI objects were leaked";
    // The viewer's memory is fixed; the slack is for the system's own heaps (message and
    // font caches, heap fragments) which grow by pages of their own.
    constexpr SIZE_T Slack = 1u << 20;
    EXPECT_LE(memoryAfter, memoryBefore + Slack) << "private memory grew by " << (memoryAfter - memoryBefore) / 1024
                                                 << " KB";
}

}  // namespace
