// The scroll bars, drawn only when what they show changes, against the plain way that sets every
// value with a redraw at every paint: after every step the bars hold the same values, are shown or
// hidden alike, and show the same pixels; and a redraw of each bar changes none of them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "res/resource.h"

using namespace testing_support;

namespace {

constexpr int ClientWidth = 400;
constexpr int ClientHeight = 300;

struct BarSeen {
    SCROLLINFO values{};
    bool shown = false;
    Shot pixels;
};

BarSeen SeeBar(HWND window, int bar)
{
    BarSeen seen;
    seen.values.cbSize = sizeof seen.values;
    seen.values.fMask = SIF_ALL;
    GetScrollInfo(window, bar, &seen.values);
    const LONG object = bar == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL;
    SCROLLBARINFO info{};
    info.cbSize = sizeof info;
    GetScrollBarInfo(window, object, &info);
    const DWORD style = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    seen.shown = (info.rgstate[0] & STATE_SYSTEM_INVISIBLE) == 0 && (GetWindowLongA(window, GWL_STYLE) & style) != 0;
    seen.pixels = CaptureScrollBar(window, object);
    return seen;
}

// What differs between two sights of a bar; empty when nothing does.
std::string Difference(const BarSeen& a, const BarSeen& b)
{
    const SCROLLINFO& x = a.values;
    const SCROLLINFO& y = b.values;
    if (x.nMin != y.nMin || x.nMax != y.nMax || x.nPos != y.nPos || x.nPage != y.nPage || x.nTrackPos != y.nTrackPos)
        return "values " + std::to_string(x.nMin) + ".." + std::to_string(x.nMax) + " at " + std::to_string(x.nPos) +
               " against " + std::to_string(y.nMin) + ".." + std::to_string(y.nMax) + " at " + std::to_string(y.nPos);
    if (a.shown != b.shown)
        return a.shown ? "shown against hidden" : "hidden against shown";
    if (a.pixels.width != b.pixels.width || a.pixels.height != b.pixels.height)
        return "sizes differ";
    for (int y0 = 0; y0 < a.pixels.height; ++y0)
        for (int x0 = 0; x0 < a.pixels.width; ++x0)
            if (a.pixels.At(x0, y0) != b.pixels.At(x0, y0))
                return "pixels differ first at " + std::to_string(x0) + "," + std::to_string(y0);
    return "";
}

struct Step {
    const char* name;
    std::function<void(Viewer&, const std::string& path)> act;
};

void Repaint(Viewer& viewer)
{
    InvalidateRect(viewer.window(), nullptr, FALSE);
    viewer.Paint();
}

void KeyAndPaint(Viewer& viewer, WPARAM key)
{
    viewer.Key(key);
    viewer.Paint();
}

// Everything that moves or redraws the bars: moves that shift the thumb by whole pixels and by less
// than one, range changes with the thumb staying and moving, both bars hidden and shown, the
// window's size, and bars set behind the viewer's back, drawn or not, with and without a value it then sets.
const Step steps[] = {
    {"Page Down", [](Viewer& v, const std::string&) { KeyAndPaint(v, VK_NEXT); }},
    {"Page Down again", [](Viewer& v, const std::string&) { KeyAndPaint(v, VK_NEXT); }},
    {"Down", [](Viewer& v, const std::string&) { KeyAndPaint(v, VK_DOWN); }},
    {"Down again", [](Viewer& v, const std::string&) { KeyAndPaint(v, VK_DOWN); }},
    {"Down a third time", [](Viewer& v, const std::string&) { KeyAndPaint(v, VK_DOWN); }},
    {"Up", [](Viewer& v, const std::string&) { v.Key(VK_UP); v.Paint(); }},
    {"Page Up", [](Viewer& v, const std::string&) { KeyAndPaint(v, VK_PRIOR); }},
    {"repaint", [](Viewer& v, const std::string&) { Repaint(v); }},
    {"End",
     [](Viewer& v, const std::string&) {
         v.Key(VK_END);
         PumpMessages();
         v.Paint();
     }},
    {"thumb released at 1000", [](Viewer& v, const std::string&) { v.VScroll(SB_THUMBPOSITION, 1000); v.Paint(); }},
    {"bar line down", [](Viewer& v, const std::string&) { v.VScroll(SB_LINEDOWN); v.Paint(); }},
    {"Right", [](Viewer& v, const std::string&) { v.Key(VK_RIGHT); }},
    {"Right again", [](Viewer& v, const std::string&) { v.Key(VK_RIGHT); }},
    {"Left", [](Viewer& v, const std::string&) { v.Key(VK_LEFT); }},
    {"bar line right", [](Viewer& v, const std::string&) { v.HScroll(SB_LINERIGHT); }},
    {"bar page right", [](Viewer& v, const std::string&) { v.HScroll(SB_PAGERIGHT); v.Paint(); }},
    {"horizontal thumb at 100", [](Viewer& v, const std::string&) { v.HScroll(SB_THUMBPOSITION, 100); v.Paint(); }},
    {"horizontal thumb where it is", [](Viewer& v, const std::string&) { v.HScroll(SB_THUMBPOSITION, 100); v.Paint(); }},
    {"a resize", [](Viewer& v, const std::string&) { v.SetClientSize(ClientWidth - 40, ClientHeight - 60); }},
    {"Page Down after the resize", [](Viewer& v, const std::string&) { KeyAndPaint(v, VK_NEXT); }},
    {"a resize back", [](Viewer& v, const std::string&) { v.SetClientSize(ClientWidth, ClientHeight); }},
    {"word wrap on",
     [](Viewer& v, const std::string&) {
         SendMessageA(v.window(), WM_COMMAND, CMD_WORDWRAP, 0);
         v.Paint();
     }},
    {"Page Down wrapped", [](Viewer& v, const std::string&) { KeyAndPaint(v, VK_NEXT); }},
    {"Right wrapped", [](Viewer& v, const std::string&) { v.Key(VK_RIGHT); }},
    {"word wrap off",
     [](Viewer& v, const std::string&) {
         SendMessageA(v.window(), WM_COMMAND, CMD_WORDWRAP, 0);
         v.Paint();
     }},
    {"Page Down unwrapped", [](Viewer& v, const std::string&) { KeyAndPaint(v, VK_NEXT); }},
    {"vertical bar set behind, then a repaint",
     [](Viewer& v, const std::string&) {
         SetScrollPos(v.window(), SB_VERT, 3000, FALSE);
         Repaint(v);
     }},
    {"vertical bar set and drawn behind, then a repaint",
     [](Viewer& v, const std::string&) {
         SetScrollPos(v.window(), SB_VERT, 3000, TRUE);
         Repaint(v);
     }},
    {"horizontal bar set behind to the value a thumb release then sets",
     [](Viewer& v, const std::string&) {
         SetScrollPos(v.window(), SB_HORZ, 77, FALSE);
         v.HScroll(SB_THUMBPOSITION, 77);
         v.Paint();
     }},
    {"vertical range set behind, then Down",
     [](Viewer& v, const std::string&) {
         SetScrollRange(v.window(), SB_VERT, 0, 50, FALSE);
         KeyAndPaint(v, VK_DOWN);
     }},
    {"the file shrinks to 2,000 bytes, then Home",
     [](Viewer& v, const std::string& path) {
         WriteBytes(path, RandomText(7, 2000, 50));
         v.Key(VK_HOME);
         v.Paint();
     }},
    {"Page Down in the short file", [](Viewer& v, const std::string&) { KeyAndPaint(v, VK_NEXT); }},
    {"the file grows to 300 KB, then End",
     [](Viewer& v, const std::string& path) {
         WriteBytes(path, RandomText(8, 300000, 60));
         v.Key(VK_HOME);
         v.Paint();
         v.Key(VK_END);
         PumpMessages();
         v.Paint();
     }},
};

// The bars after the first paint and after every step, the viewer's bars set the plain way or not.
std::vector<BarSeen> Walk(bool plain, bool redrawEach)
{
    plainScrollBars = plain;
    TempDir dir;
    const std::string path = dir.File("text.txt");
    WriteBytes(path, RandomText(5, 250000, 60));
    std::vector<BarSeen> seen;
    Viewer viewer(ClientWidth, ClientHeight);
    viewer.Load(path);
    const auto look = [&](const char* name) {
        for (int bar : {SB_VERT, SB_HORZ}) {
            seen.push_back(SeeBar(viewer.window(), bar));
            if (!redrawEach)
                continue;
            // Drawn again from what it holds, the bar shows what it showed.
            const BarSeen& before = seen.back();
            SetScrollPos(viewer.window(), bar, GetScrollPos(viewer.window(), bar), TRUE);
            EXPECT_EQ(Difference(SeeBar(viewer.window(), bar), before), "")
                << name << ", " << (bar == SB_VERT ? "vertical" : "horizontal") << " bar drawn again";
        }
    };
    look("the first paint");
    for (const Step& step : steps) {
        step.act(viewer, path);
        look(step.name);
    }
    plainScrollBars = false;
    return seen;
}

TEST(ScrollBars, ShowAfterEveryStepWhatThePlainWayShows)
{
    const std::vector<BarSeen> plain = Walk(true, false);
    const std::vector<BarSeen> quick = Walk(false, true);
    ASSERT_EQ(plain.size(), quick.size());
    for (size_t i = 0; i < quick.size(); ++i) {
        const size_t at = i / 2;
        const char* name = at == 0 ? "the first paint" : steps[at - 1].name;
        EXPECT_EQ(Difference(quick[i], plain[i]), "") << name << ", " << (i % 2 == 0 ? "vertical" : "horizontal") << " bar";
    }
    // The steps do move both bars and hide one.
    EXPECT_NE(plain[2].values.nPos, plain[0].values.nPos);
    EXPECT_FALSE(plain[2 * 22 + 1].shown) << steps[21].name;
}

}  // namespace
