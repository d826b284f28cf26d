// What the settings, misuse and font dialog tests share: window rectangles as text, and a driver
// for the font dialog.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "harness.h"

namespace testing_support {

RECT WindowRect(HWND window);
std::string RectText(const RECT& rect);
bool HasStyle(HWND window, DWORD style);

// One control of the dialog as it was when the dialog was driven.
struct SeenControl {
    int id;
    std::string className;
    std::string text;
    bool visible;
    RECT rect;  // client coordinates of the dialog
};

// What the font dialog showed while it was open.
struct SeenDialog {
    bool appeared = false;
    HWND owner = nullptr;
    std::string caption;
    RECT rect{};          // screen coordinates
    RECT ownerRect{};     // the owner's, screen coordinates
    std::vector<SeenControl> controls;
    Shot shot;            // the client area, once painted
    HFONT font = nullptr; // the dialog's font, valid only while it was open
    LOGFONTA dialogFont{};
    bool stuck = false;   // it did not close when the button was pressed
    const SeenControl* Control(int id) const;
};

// While alive, the next font dialog of this thread is recorded, given the choices, and closed
// with OK or Cancel.
class FontDialogDriver {
public:
    enum Press { PressOk, PressCancel };
    explicit FontDialogDriver(Press press);
    ~FontDialogDriver();
    FontDialogDriver(const FontDialogDriver&) = delete;
    FontDialogDriver& operator=(const FontDialogDriver&) = delete;

    // The face to pick in the font list, by its name.
    void PickFace(const std::string& face) { face_ = face; }
    // The style to pick by its name; the dialog's own names ("Bold Italic").
    void PickStyle(const std::string& style) { style_ = style; }
    // The size list's entry of the largest number (the list is not always in numeric order).
    void PickLargestSize() { largest_ = true; }
    // Run on the open dialog once it has been recorded and the choices made, before the press.
    void WhileOpen(std::function<void(HWND dialog)> probe) { probe_ = std::move(probe); }
    const SeenDialog& seen() const { return seen_; }

private:
    friend struct DialogDriving;
    Press press_;
    std::string face_;
    std::string style_;
    bool largest_ = false;
    std::function<void(HWND)> probe_;
    SeenDialog seen_;
    HHOOK hook_;
    HWND dialog_ = nullptr;
    int ticks_ = 0;
};

}  // namespace testing_support
