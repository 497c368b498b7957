// The About box and the Caveat Emptor box.
#include "host/bwcc.h"
#include "host/shell.h"
#include "host/ui.h"
#include "host/user.h"
#include "tirvane/tirvane.h"

using namespace host;

namespace {

constexpr int kEditionLine = 100;
constexpr int kVersionLine = -111;
const char kVersion[] = "02/04/94";

// Runs a box that gives no result, with a fresh thunk for its procedure.
void RunBox(HWND owner, const char* templateName, DialogProc procedure) {
    FARPROC thunk = MakeProcInstance(procedure, AppInstance);
    if (thunk == nullptr) {
        return;
    }
    BWCCDialogBox(AppInstance, templateName, owner, thunk);
    FreeProcInstance(thunk);
}

}  // namespace

void RunAboutDialog(HWND owner) { RunBox(owner, "DLG_ABOUT", ABOUTPROC); }

void RunCaveatDialog(HWND owner) { RunBox(owner, "DLG_CAVEAT", CAVEATPROC); }

BOOL ABOUTPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    if (message == WM_INITDIALOG) {
        SetWindowText(GetDlgItem(dialog, kEditionLine), EditionName);
        SetWindowText(GetDlgItem(dialog, kVersionLine), kVersion);
        return 1;
    }
    if (message == WM_COMMAND && wParam == IDOK) {
        EndDialog(dialog, 1);
        return 1;
    }
    // Escape's cancel command too: only the button closes the box.
    return 0;
}

BOOL CAVEATPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    if (message != WM_COMMAND) {
        return 0;
    }
    switch (wParam) {
        case IDOK:
            EndDialog(dialog, 1);
            return 1;
        case IDHELP_BWCC:
            WinHelp(dialog, kHelpFile, HELP_KEY, "Caveat Emptor");
            return 1;
        default:
            // Escape's cancel command too: only OK closes the box.
            return 0;
    }
}
