#include "settings_support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <dlgs.h>

#include <cstdlib>

namespace testing_support {

namespace {

std::string ClassOf(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

}  // namespace

RECT WindowRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

std::string RectText(const RECT& rect)
{
    char text[64];
    wsprintfA(text, "(%ld, %ld, %ld, %ld)", rect.left, rect.top, rect.right, rect.bottom);
    return text;
}

bool HasStyle(HWND window, DWORD style)
{
    return (static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & style) == style;
}

const SeenControl* SeenDialog::Control(int id) const
{
    for (const SeenControl& control : controls)
        if (control.id == id)
            return &control;
    return nullptr;
}

namespace {
thread_local FontDialogDriver* currentDriver = nullptr;
constexpr UINT_PTR DriveTimer = 0x7151;
}  // namespace

// The driver's steps, run inside the dialog's own message loop.
struct DialogDriving {
    static void Observe(FontDialogDriver* driver, HWND dialog)
    {
        SeenDialog& seen = driver->seen_;
        seen.appeared = true;
        seen.caption = WindowText(dialog);
        seen.rect = WindowRect(dialog);
        seen.owner = GetWindow(dialog, GW_OWNER);
        if (seen.owner != nullptr)
            seen.ownerRect = WindowRect(seen.owner);
        for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            RECT rect = WindowRect(child);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
            seen.controls.push_back({GetDlgCtrlID(child), ClassOf(child), WindowText(child),
                                     IsWindowVisible(child) != FALSE, rect});
        }
        seen.font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
        if (seen.font != nullptr)
            GetObjectA(seen.font, sizeof seen.dialogFont, &seen.dialogFont);
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        seen.shot = CaptureClient(dialog);
    }

    // Picks an entry of one of the dialog's lists as a user would, so the dialog follows it.
    static void Pick(HWND dialog, int list, int index)
    {
        HWND combo = GetDlgItem(dialog, list);
        if (combo == nullptr || index < 0)
            return;
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    }

    static void PickByName(HWND dialog, int list, const std::string& name)
    {
        if (name.empty())
            return;
        LRESULT index = SendDlgItemMessageA(dialog, list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(name.c_str()));
        if (index == CB_ERR)
            ADD_FAILURE() << "the dialog offers no \"" << name << "\" in list " << list;
        Pick(dialog, list, static_cast<int>(index));
    }

    static int LargestSizeIndex(HWND dialog)
    {
        const int count = static_cast<int>(SendDlgItemMessageA(dialog, cmb3, CB_GETCOUNT, 0, 0));
        int best = -1, bestSize = 0;
        for (int i = 0; i < count; ++i) {
            char text[32] = {};
            if (SendDlgItemMessageA(dialog, cmb3, CB_GETLBTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof text))
                continue;
            SendDlgItemMessageA(dialog, cmb3, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            const int size = atoi(text);
            if (size > bestSize) {
                bestSize = size;
                best = i;
            }
        }
        return best;
    }

    static void Press(HWND dialog, int button)
    {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
    }

    static void CALLBACK Tick(HWND dialog, UINT, UINT_PTR, DWORD)
    {
        FontDialogDriver* driver = currentDriver;
        if (driver == nullptr || driver->dialog_ != dialog) {
            KillTimer(dialog, DriveTimer);
            return;
        }
        ++driver->ticks_;
        if (driver->ticks_ == 1) {
            Observe(driver, dialog);
            PickByName(dialog, cmb1, driver->face_);
            PickByName(dialog, cmb2, driver->style_);
            if (driver->largest_)
                Pick(dialog, cmb3, LargestSizeIndex(dialog));
            if (driver->probe_)
                driver->probe_(dialog);
            Press(dialog, driver->press_ == FontDialogDriver::PressOk ? IDOK : IDCANCEL);
        } else if (driver->ticks_ == 200) {
            // Still open long after the button: give up on it rather than hang the test.
            driver->seen_.stuck = true;
            Press(dialog, IDCANCEL);
        } else if (driver->ticks_ == 400) {
            EndDialog(dialog, 0);
        }
    }

    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        FontDialogDriver* driver = currentDriver;
        if (code == HCBT_ACTIVATE && driver != nullptr && driver->dialog_ == nullptr) {
            HWND window = reinterpret_cast<HWND>(wParam);
            // A dialog, and not a message box (whose text is the static 0xFFFF).
            if (ClassOf(window) == "#32770" && GetDlgItem(window, 0xFFFF) == nullptr) {
                driver->dialog_ = window;
                // Acted on from the dialog's own loop, once it has shown and painted itself.
                SetTimer(window, DriveTimer, 10, Tick);
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
};

FontDialogDriver::FontDialogDriver(Press press)
    : press_(press), hook_(SetWindowsHookExA(WH_CBT, DialogDriving::Hook, nullptr, GetCurrentThreadId()))
{
    currentDriver = this;
}

FontDialogDriver::~FontDialogDriver()
{
    UnhookWindowsHookEx(hook_);
    if (currentDriver == this)
        currentDriver = nullptr;
}

}  // namespace testing_support
