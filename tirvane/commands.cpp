// Menu commands: the menu-driven delete, the option toggles, the small
// dialogs, help and exit.
#include "filework/filework.h"
#include "host/shell.h"
#include "host/user.h"
#include "tirvane/tirvane.h"

using namespace host;

namespace {

// File > Delete...: choose, confirm when asked to, wipe.
void MenuDelete(HWND hwnd) {
    RunFileDialog(hwnd, 1);
    if (!FileChosen) {
        return;
    }
    // Either the saved option or --confirm is enough to bring up the question. Anything but
    // AnswerDelete stops here, and that includes ConfirmSingle coming back unchanged because the
    // dialog could not be shown, so a failed question wipes nothing.
    if ((AppSettings.ConfirmDelete || ConfirmAlways) &&
        AskConfirmation(hwnd, ConfirmSingle) != AnswerDelete) {
        return;
    }
    DeleteSelectedFile(AppSettings.SecurityLevel, AppSettings.By512ByteSize,
                       AppSettings.DoubleSpaceDrives);
}

void SetCheck(HMENU menu, UINT command, WORD setting) {
    CheckMenuItem(menu, command, MF_BYCOMMAND | (setting ? MF_CHECKED : MF_UNCHECKED));
}

// Flips an option, sets its check mark and saves the settings.
void Toggle(HMENU menu, UINT command, WORD& setting) {
    // Any nonzero value counts as on and becomes 0; only 0 becomes 1.
    setting = setting == 0 ? 1 : 0;
    SetCheck(menu, command, setting);
    // Has to follow the flip, since SaveSettings takes its values from AppSettings, which
    // `setting` refers into.
    SaveSettings();
}

}  // namespace

void CheckOptionItems(HWND mainWindow) {
    HMENU menu = GetMenu(mainWindow);
    SetCheck(menu, CM_CONFIRM, AppSettings.ConfirmDelete);
    SetCheck(menu, CM_MINIMIZED, AppSettings.Minimized);
}

void DoCommand(HWND hwnd, WPARAM command) {
    HMENU menu = GetMenu(hwnd);
    switch (command) {
        case CM_DELETE:
            MenuDelete(hwnd);
            break;
        case CM_EXIT:
            // Ends the message loop in WinMain, with 0 as the program's exit code.
            PostQuitMessage(0);
            break;
        case CM_CONFIRM:
            Toggle(menu, CM_CONFIRM, AppSettings.ConfirmDelete);
            break;
        case CM_MINIMIZED:
            Toggle(menu, CM_MINIMIZED, AppSettings.Minimized);
            break;
        case CM_SECURITY:
            // Nonzero comes back only after OK, when the dialog procedure has already stored the
            // new level in AppSettings. Cancel or a dialog that failed to open gives 0, and
            // nothing is written.
            if (RunSecurityDialog(hwnd)) {
                SaveSettings();
            }
            break;
        case CM_ABOUT:
            RunAboutDialog(hwnd);
            break;
        case CM_CAVEAT:
            RunCaveatDialog(hwnd);
            break;
        case CM_HELP:
            WinHelp(hwnd, kHelpFile, HELP_INDEX, nullptr);
            break;
        default:
            break;
    }
}
