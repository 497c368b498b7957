// The Security Level dialog: three radio buttons that this procedure alone
// keeps exactly one of checked.
#include "filework/filework.h"
#include "host/bwcc.h"
#include "host/shell.h"
#include "host/ui.h"
#include "host/user.h"
#include "tirvane/tirvane.h"

using namespace host;

namespace {

// Lets the user pick one of three security levels and stores the choice in AppSettings.
// RunSecurityDialog runs the dialog and returns nonzero only after OK; the caller then saves the
// settings. Until OK is pressed the choice lives only in the check state of the radio buttons,
// which SECURITYPROC sets from the current level at the start and reads back at the end.
constexpr int kTopSecret = 101;
constexpr int kSecret = 102;
constexpr int kConfidential = 103;

void SetCheck(HWND dialog, int id, WPARAM checked) {
    SendMessage(GetDlgItem(dialog, id), BM_SETCHECK, checked, 0);
}

bool IsChecked(HWND dialog, int id) {
    return SendMessage(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) != 0;
}

}  // namespace

int RunSecurityDialog(HWND owner) {
    FARPROC thunk = MakeProcInstance(SECURITYPROC, AppInstance);
    if (thunk == nullptr) {
        return 0;
    }
    int result = BWCCDialogBox(AppInstance, "DLG_SECURITY", owner, thunk);
    FreeProcInstance(thunk);
    // A dialog that could not be created chose nothing.
    return result > 0 ? result : 0;
}

BOOL SECURITYPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    if (message == WM_INITDIALOG) {
        SetCheck(dialog, kTopSecret, 0);
        SetCheck(dialog, kSecret, 0);
        SetCheck(dialog, kConfidential, 0);
        // Confidential is the fallback for any level other than Secret or TopSecret.
        int chosen = kConfidential;
        if (AppSettings.SecurityLevel == Secret) {
            chosen = kSecret;
        } else if (AppSettings.SecurityLevel == TopSecret) {
            chosen = kTopSecret;
        }
        SetCheck(dialog, chosen, 1);
        return 1;
    }
    if (message != WM_COMMAND) {
        return 0;
    }
    switch (wParam) {
        case kTopSecret:
        case kSecret:
        case kConfidential:
            // Relies on the three ids being consecutive. Pressing 102 clears 101 and 103, and the
            // line after the loop checks 102.
            for (int id = kTopSecret; id <= kConfidential; ++id) {
                if (id != wParam) {
                    SetCheck(dialog, id, 0);
                }
            }
            SetCheck(dialog, wParam, 1);
            return 1;
        case IDOK:
            // The buttons are tested in turn, and with neither of the first two checked the level
            // becomes Confidential.
            if (IsChecked(dialog, kTopSecret)) {
                AppSettings.SecurityLevel = TopSecret;
            } else if (IsChecked(dialog, kSecret)) {
                AppSettings.SecurityLevel = Secret;
            } else {
                AppSettings.SecurityLevel = Confidential;
            }
            EndDialog(dialog, 1);
            return 1;
        case IDCANCEL:
            // AppSettings has not been touched at this point, so Cancel has nothing to undo.
            EndDialog(dialog, 0);
            return 1;
        case IDHELP_BWCC:
            WinHelp(dialog, kHelpFile, HELP_KEY, "Security");
            return 1;
        default:
            return 0;
    }
}
