// The custom-control library: its dialog entries, message box and control
// classes (BorDlg, BorBtn, BorRadio, BorShade, BorStatic).
#pragma once

#include "host/types.h"

namespace host {

// Modal dialog from a template of the instance's resources. Returns the
// value given to EndDialog, or -1 when the dialog cannot be created.
int BWCCDialogBox(HINSTANCE instance, const char* templateName, HWND owner, FARPROC proc);
// The same; param reaches the procedure as lParam of WM_INITDIALOG.
int BWCCDialogBoxParam(HINSTANCE instance, const char* templateName, HWND owner, FARPROC proc,
                       LPARAM param);
// Modeless dialog, not shown unless its template says WS_VISIBLE. The window,
// or 0.
HWND BWCCCreateDialog(HINSTANCE instance, const char* templateName, HWND owner, FARPROC proc);
// The library's message box. Goes through the installed Ui form.
int BWCCMessageBox(HWND owner, const char* text, const char* caption, UINT type);
// The library's no-argument entry, called once after loading.
int BWCCGetVersion();

// Push-button ids that get the library's standard faces.
constexpr int IDHELP_BWCC = 998;

}  // namespace host
