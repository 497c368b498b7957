// The delete confirmation: the file's full path with OK, No and Cancel.
#include "filework/filework.h"
#include "host/bwcc.h"
#include "host/ui.h"
#include "host/user.h"
#include "platform/tagged.h"
#include "tirvane/tirvane.h"

using namespace host;

// Asks whether the file in SelectedPath may be deleted and passes mode and answer through one
// shared variable. AskConfirmation stores the mode in ConfirmState, composes the caption and runs
// the dialog. The dialog procedure reads the mode at WM_INITDIALOG and overwrites it with the
// answer when a button is pressed.
short ConfirmState;
// The longest caption, "Secure Delete This File", takes 23 characters and the terminating zero, 24
// of the 28 bytes.
char ConfirmCaption[28];

namespace {
constexpr int kPathLine = 102;
}  // namespace

void ComposeConfirmCaption() {
    short level = AppSettings.SecurityLevel;
    TagLstrcpy(ConfirmCaption, level == Secret || level == TopSecret ? "Secure " : "Quick ",
               TIRVANE_TAG);
    TagLstrcat(ConfirmCaption, "Delete This File", TIRVANE_TAG);
}

short AskConfirmation(HWND owner, short mode) {
    ConfirmState = mode;
    ComposeConfirmCaption();
    RunConfirmDialog(owner);
    // If no dialog opened, this is still the mode, 0 or 1, which cannot be mistaken for an answer,
    // 2 to 4.
    return ConfirmState;
}

int RunConfirmDialog(HWND owner) {
    FARPROC thunk = MakeProcInstance(CONFIRMATIONPROC, AppInstance);
    if (thunk == nullptr) {
        return 0;
    }
    int result = BWCCDialogBox(AppInstance, "DLG_DELETEFILE", owner, thunk);
    FreeProcInstance(thunk);
    // A dialog that could not be created confirms nothing.
    return result > 0 ? result : 0;
}

BOOL CONFIRMATIONPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    if (message == WM_INITDIALOG) {
        SetWindowText(dialog, ConfirmCaption);
        SetDlgItemText(dialog, kPathLine, SelectedPath);
        // Cancel answers for a whole batch, so it is disabled when only one file is asked about.
        if (ConfirmState == ConfirmSingle) {
            EnableWindow(GetDlgItem(dialog, IDCANCEL), 0);
        }
        return 1;
    }
    if (message != WM_COMMAND) {
        return 0;
    }
    switch (wParam) {
        case IDOK:
            ConfirmState = AnswerDelete;
            EndDialog(dialog, 1);
            return 1;
        case IDNO:
            ConfirmState = AnswerSkip;
            EndDialog(dialog, 0);
            return 1;
        case IDCANCEL:
            ConfirmState = AnswerCancelAll;
            EndDialog(dialog, 0);
            return 1;
        default:
            return 0;
    }
}
