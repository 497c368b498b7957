// A running main window for the program's tests (both editions): resources
// registered, the class registered, the window created with its menu and
// settings, as start-up leaves them; and small helpers to read and drive
// the controls of a dialog.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filework/filedlg.h"
#include "filework/filework.h"
#include "host/host.h"
#include "host/testing.h"
#include "resources/resources.h"
#include "support/testsupport.h"
#include "tirvane/tirvane.h"

namespace programtest {

constexpr host::HINSTANCE kInstance{1};

inline std::string ItemText(host::HWND dialog, int id) {
    char buffer[512];
    host::GetDlgItemText(dialog, id, buffer, sizeof buffer);
    return buffer;
}

inline std::string WindowText(host::HWND hwnd) {
    char buffer[512];
    host::GetWindowText(hwnd, buffer, sizeof buffer);
    return buffer;
}

inline bool ItemEnabled(host::HWND dialog, int id) {
    return host::IsWindowEnabled(host::GetDlgItem(dialog, id)) != 0;
}

inline bool ItemChecked(host::HWND dialog, int id) {
    return host::SendDlgItemMessage(dialog, id, host::BM_GETCHECK, 0, 0) != 0;
}

inline std::vector<std::string> ListEntries(host::HWND dialog, int id) {
    std::vector<std::string> entries;
    auto count = host::SendDlgItemMessage(dialog, id, host::LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        char buffer[512] = "";
        host::SendDlgItemMessage(dialog, id, host::LB_GETTEXT, static_cast<host::WPARAM>(i),
                                 reinterpret_cast<host::LPARAM>(buffer));
        entries.push_back(buffer);
    }
    return entries;
}

// Index of the first entry that equals `text`, or -1.
inline int FindEntry(host::HWND dialog, int id, const std::string& text) {
    auto entries = ListEntries(dialog, id);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A command from a control, as the control itself sends it.
inline void Notify(host::HWND dialog, int id, host::WORD code) {
    host::HWND control = host::GetDlgItem(dialog, id);
    host::SendMessage(dialog, host::WM_COMMAND, static_cast<host::WPARAM>(id),
                      host::MAKELPARAM(static_cast<host::WORD>(control), code));
}

// Selects entry `index` of a list box and tells the dialog, as a click does.
inline void SelectEntry(host::HWND dialog, int id, int index,
                        host::WORD code = host::LBN_SELCHANGE) {
    host::SendDlgItemMessage(dialog, id, host::LB_SETCURSEL, static_cast<host::WPARAM>(index), 0);
    Notify(dialog, id, code);
}

// A click on a push button or radio button.
inline void Click(host::HWND dialog, int id) { Notify(dialog, id, host::BN_CLICKED); }

// The program's globals as a fresh start finds them (all zero), so that no
// test sees what an earlier one left: the file dialog's pattern and
// directory, the last choice, the settings, the texts of the boxes.
inline void ResetProgramState() {
    AppSettings = Settings{};
    ConfirmAlways = 0;
    AppInstance = 0;
    ConfirmState = 0;
    std::memset(ConfirmCaption, 0, sizeof ConfirmCaption);
    std::memset(StatusText, 0, sizeof StatusText);
    FileWorkInstance = 0;
    FileChosen = 0;
    FileListAttributes = 0;
    std::memset(FileSpec, 0, sizeof FileSpec);
    std::memset(DirText, 0, sizeof DirText);
    std::memset(NameText, 0, sizeof NameText);
    std::memset(SelectedPath, 0, sizeof SelectedPath);
    std::memset(WipeTarget, 0, sizeof WipeTarget);
    FileWorkWindow = 0;
}

class ProgramFixture : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        ResetProgramState();
        RegisterMainClass(kInstance, 0);
        main = CreateMainWindow(kInstance);
        ASSERT_TRUE(main);
        menu = host::GetMenu(main);
        host::ShowWindow(main, host::SW_SHOW);
    }
    void TearDown() override {
        if (host::IsWindow(main)) {
            host::DestroyWindow(main);
        }
        HostFixture::TearDown();
        ResetProgramState();
    }

    // Runs `command` on the main window; `inside` acts in the dialog that
    // the command opens.
    void CommandWith(host::UINT command, std::function<void(host::HWND)> inside) {
        host::testing::QueueDialogAction(std::move(inside));
        DoCommand(main, static_cast<host::WPARAM>(command));
    }

    host::HWND main = 0;
    host::HMENU menu = 0;
};

}  // namespace programtest
