// Shared by the tests of the windowed platform: small templates, a dialog
// procedure that records what it receives, and key presses on real widgets.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "host/bwcc.h"
#include "host/gui/input.h"
#include "host/gui/testing_qt.h"
#include "host/resource.h"
#include "host/testing.h"
#include "host/ui.h"
#include "host/user.h"

// The toolkit's own entry for giving shortcuts their chance at a key, as a
// key from the window system gets it.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods,
                                               const QString& text = QString(),
                                               bool autorep = false, ushort count = 1);

namespace guitest {

using namespace host;

// The instance that the tests pass where the platform asks for one.
constexpr HINSTANCE kInstance{1};
constexpr int kEdit = 102;
constexpr int kList = 107;
constexpr int kDirList = 108;
constexpr int kLine = 104;
constexpr int kRadio = 110;
constexpr int kOther = 111;
constexpr int kGo = 120;
constexpr int kHidden = 121;
constexpr int kOff = 122;
constexpr int kIcon = 123;
constexpr int kMystery = 124;
constexpr int kShade = 125;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// An edit field, a sorted list, a radio button and OK (default) and Cancel.
inline const DialogItemTemplate kItems[] = {
    {-1, "STATIC", "Name", 5, 5, 30, 9, kChild | SS_LEFT},
    {kEdit, "EDIT", "", 40, 4, 80, 12, kTab | WS_BORDER | ES_AUTOHSCROLL},
    {kList, "LISTBOX", "", 5, 20, 60, 60, kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT},
    {kRadio, "BorRadio", "Choice", 70, 20, 50, 10, kChild | BS_RADIOBUTTON},
    {1, "BorBtn", "Button", 130, 5, 32, 20, kTab | BS_DEFPUSHBUTTON},
    {2, "BorBtn", "Button", 130, 30, 32, 20, kTab | BS_PUSHBUTTON},
    {-1, "BorShade", "", 125, 0, 2, 90, kChild | 3},
};

// Two lists and a directory line, as a file dialog has them.
inline const DialogItemTemplate kDirItems[] = {
    {kList, "LISTBOX", "", 5, 20, 60, 60, kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT},
    {kDirList, "LISTBOX", "", 70, 20, 60, 60,
     kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT},
    {kLine, "STATIC", "DIRECTORY", 5, 5, 120, 9, kChild | SS_LEFT},
};

// One control of every class, tab stops among them that are hidden or
// disabled, and texts with mnemonics.
inline const DialogItemTemplate kKeyItems[] = {
    {-1, "STATIC", "&Name", 5, 5, 30, 9, kChild | SS_LEFT},
    {kEdit, "EDIT", "", 40, 4, 80, 12, kTab | WS_BORDER | ES_AUTOHSCROLL},
    {kList, "LISTBOX", "", 5, 20, 60, 40, kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY},
    {kRadio, "BorRadio", "&Choice", 70, 20, 50, 10, kTab | BS_RADIOBUTTON},
    {kOther, "BorRadio", "&Other", 70, 32, 50, 10, kChild | BS_RADIOBUTTON},
    {kGo, "BUTTON", "&Go", 5, 65, 40, 14, kTab | BS_PUSHBUTTON},
    {kHidden, "BUTTON", "&Hidden", 50, 65, 40, 14, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON},
    {kOff, "BUTTON", "&Zed", 95, 65, 40, 14, kTab | WS_DISABLED | BS_PUSHBUTTON},
    {1, "BorBtn", "Button", 130, 5, 32, 20, kTab | BS_DEFPUSHBUTTON},
    {2, "BorBtn", "Button", 130, 30, 32, 20, kTab | BS_PUSHBUTTON},
    {kIcon, "STATIC", "AAA", 140, 60, 16, 16, kChild | SS_ICON},
    {kShade, "BorShade", "", 125, 0, 2, 90, kChild | 3},
    {kMystery, "Mystery", "", 5, 82, 20, 5, kTab},
};

inline const DialogTemplate kDialogs[] = {
    {"TEST_DIALOG", "Test Dialog", 0x80C00080, "BorDlg", 10, 20, 170, 90, kItems,
     static_cast<int>(sizeof kItems / sizeof kItems[0])},
    {"DIR_DIALOG", "Directories", 0x80C00080, "BorDlg", 10, 20, 140, 90, kDirItems,
     static_cast<int>(sizeof kDirItems / sizeof kDirItems[0])},
    // Thin border, no caption, on screen coordinates.
    {"ABS_DIALOG", nullptr, 0x80800001, "BorDlg", 18, 18, 124, 27, kDirItems + 2, 1},
    {"KEYS_DIALOG", "Keys", 0x80C00080, "BorDlg", 10, 20, 170, 90, kKeyItems,
     static_cast<int>(sizeof kKeyItems / sizeof kKeyItems[0])},
};

inline const MenuItemTemplate kMenuItems[] = {
    {MF_POPUP, 0, "&File"},
    {MF_STRING, 9, "&Delete...\tF3"},
    {MF_SEPARATOR, 0, ""},
    {MF_STRING | MF_END, 10, "E&xit\tAlt+X"},
    {MF_POPUP, 0, "&Options"},
    {MF_STRING | MF_CHECKED, 7, "&Confirm"},
    {MF_STRING | MF_END, 14, "Start As &Icon"},
    {MF_STRING | MF_END, 99, "\bHelp!"},
};

inline const MenuTemplate kMenus[] = {
    {"TESTMENU", kMenuItems, static_cast<int>(sizeof kMenuItems / sizeof kMenuItems[0])},
};

inline const AcceleratorTemplate kAccelerators[] = {
    {FVIRTKEY, VK_F3, 9},
    {FALT, 0x78, 10},
    {FVIRTKEY, VK_F1, 99},
};

inline const AcceleratorTableTemplate kAcceleratorTables[] = {
    {"TESTACC", kAccelerators, 3},
};

inline const char* const kIconRows[4] = {"r..r", ".rr.", ".rr.", "r..r"};
inline const IconTemplate kIcons[] = {{"AAA", 4, "r#FF0000", kIconRows}};

inline const ResourceTable kResources = {kDialogs, 4, kMenus, 1, kAcceleratorTables, 1, kIcons, 1};

// What the recording procedure received.
struct Received {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Received> g_received;
// Decides what the procedure returns; by default OK and Cancel end the
// dialog with 101 and 102, everything else is left to the platform.
inline std::function<BOOL(HWND, UINT, WPARAM, LPARAM)> g_behaviour;
inline bool g_ended = false;

inline BOOL RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    g_received.push_back(Received{hwnd, message, wParam, lParam});
    if (g_behaviour) {
        return g_behaviour(hwnd, message, wParam, lParam);
    }
    if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
        g_ended = true;
        EndDialog(hwnd, 100 + wParam);
        return 1;
    }
    return 0;
}

// Every windowed test starts from an empty host and leaves nothing behind:
// no window, no queued dialog action, no behaviour that refers to a finished
// test's locals.
class GuiFixture : public ::testing::Test {
protected:
    static void Clear() {
        host::testing::ResetHost();
        g_received.clear();
        g_behaviour = nullptr;
        g_ended = false;
    }
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
};

// The commands (id, notification) that the procedure received.
inline std::vector<std::pair<int, int>> Commands() {
    std::vector<std::pair<int, int>> out;
    for (const Received& r : g_received) {
        if (r.message == WM_COMMAND) {
            out.emplace_back(r.wParam, HIWORD(r.lParam));
        }
    }
    return out;
}

inline std::vector<std::pair<int, int>> CommandsFrom(int id) {
    std::vector<std::pair<int, int>> out;
    for (auto& c : Commands()) {
        if (c.first == id) {
            out.push_back(c);
        }
    }
    return out;
}

inline void Press(QWidget* widget, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                  const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    if (qt_sendShortcutOverrideEvent(widget, press.timestamp(), key, mods, text)) {
        return;  // a shortcut took it
    }
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(widget, &release);
}

inline void Type(QWidget* widget, const std::string& text) {
    for (char c : text) {
        int key = (c >= 'a' && c <= 'z') ? Qt::Key_A + (c - 'a') : static_cast<int>(c);
        Press(widget, key, Qt::NoModifier, QString(QChar(c)));
    }
}

inline std::string DlgText(HWND dialog, int id) {
    char buffer[256];
    GetDlgItemText(dialog, id, buffer, sizeof buffer);
    return buffer;
}

// Runs TEST_DIALOG modally (owner may be 0); `action` runs inside its loop.
// The dialog is ended with 0 afterwards unless something ended it.
inline int RunTestDialog(const std::function<void(HWND)>& action, HWND owner = 0, LPARAM param = 0,
                         const char* name = "TEST_DIALOG") {
    RegisterResources(&kResources);
    host::testing::QueueDialogAction([action](HWND dialog) {
        action(dialog);
        if (!g_ended) {
            g_ended = true;
            EndDialog(dialog, 0);
        }
    });
    return BWCCDialogBoxParam(kInstance, name, owner, RecordingProc, param);
}

}  // namespace guitest
