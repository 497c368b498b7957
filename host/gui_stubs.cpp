// Windowed platform: first, minimal form so that the program links.
#include "host/bwcc.h"
#include "host/resource.h"
#include "host/shell.h"
#include "host/testing.h"
#include "host/user.h"

namespace host {

// Answers window, message, menu, dialog, resource and drag calls with fixed results and keeps no
// state between them, so the order of calls makes no difference. CreateWindow gives handle 0 and
// the queries on a window give 0 or empty results whatever handle they get. A message loop ends at
// its first GetMessage, and dialog calls fail without calling the dialog procedure.
HBRUSH GetStockObject(int) { return 1; }
HICON LoadIcon(HINSTANCE, const char*) { return 0; }
BOOL RegisterClass(const WNDCLASS*) { return 0; }
HWND CreateWindow(const char*, const char*, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                  void*) {
    return 0;
}
LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
BOOL DestroyWindow(HWND) { return 0; }
BOOL IsWindow(HWND) { return 0; }
BOOL ShowWindow(HWND, int) { return 0; }
void UpdateWindow(HWND) {}
BOOL IsWindowVisible(HWND) { return 0; }
BOOL IsIconic(HWND) { return 0; }
HWND GetActiveWindow() { return 0; }
// Writes through rect unchecked, so it must point to a RECT; width and height both come out as 0.
void GetWindowRect(HWND, RECT* rect) { *rect = RECT{0, 0, 0, 0}; }
void GetClientRect(HWND, RECT* rect) { *rect = RECT{0, 0, 0, 0}; }
BOOL MoveWindow(HWND, int, int, int, int, BOOL) { return 0; }
int GetSystemMetrics(int) { return 0; }
void SetWindowText(HWND, const char*) {}
// Ends the text at its first byte so that the caller never reads an unset buffer; with size 0
// there is no room even for that, and nothing is written.
int GetWindowText(HWND, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
}
BOOL EnableWindow(HWND, BOOL) { return 0; }
BOOL IsWindowEnabled(HWND) { return 0; }
HWND SetFocus(HWND) { return 0; }
HWND GetFocus() { return 0; }
HWND FindWindow(const char*, const char*) { return 0; }
LRESULT SendMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }
BOOL PostMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }
// Returning 0 ends a while (GetMessage(...)) loop before its body runs. The wParam of WM_QUIT, the
// exit code, is 0 even after PostQuitMessage(3), which stores nothing.
BOOL GetMessage(MSG* msg, HWND, UINT, UINT) {
    *msg = MSG{0, WM_QUIT, 0, 0};
    return 0;
}
BOOL TranslateMessage(const MSG*) { return 0; }
LRESULT DispatchMessage(const MSG*) { return 0; }
void PostQuitMessage(int) {}
HWND GetDlgItem(HWND, int) { return 0; }
int GetDlgCtrlID(HWND) { return 0; }
void SetDlgItemText(HWND, int, const char*) {}
int GetDlgItemText(HWND, int, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
}
LRESULT SendDlgItemMessage(HWND, int, UINT, WPARAM, LPARAM) { return 0; }
void EndDialog(HWND, int) {}
// Hands back the procedure itself, so FreeProcInstance has nothing to release.
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) { return proc; }
void FreeProcInstance(FARPROC) {}
int DlgDirList(HWND, char*, int, int, UINT) { return 0; }
BOOL DlgDirSelect(HWND, char* buffer, int) {
    if (buffer) buffer[0] = 0;
    return 0;
}
HMENU LoadMenu(HINSTANCE, const char*) { return 0; }
BOOL SetMenu(HWND, HMENU) { return 0; }
HMENU GetMenu(HWND) { return 0; }
BOOL DeleteMenu(HMENU, UINT, UINT) { return 0; }
void DrawMenuBar(HWND) {}
// -1 means that there is no such item; 0 would say that it was there and unchecked.
int CheckMenuItem(HMENU, UINT, UINT) { return -1; }
HACCEL LoadAccelerators(HINSTANCE, const char*) { return 0; }
int TranslateAccelerator(HWND, HACCEL, const MSG*) { return 0; }
HMODULE LoadLibrary(const char*) { return 1; }
void FreeLibrary(HMODULE) {}

// -1 marks a dialog that could not be made, where 0 could also be a result given to EndDialog.
int BWCCDialogBox(HINSTANCE, const char*, HWND, FARPROC) { return -1; }
int BWCCDialogBoxParam(HINSTANCE, const char*, HWND, FARPROC, LPARAM) { return -1; }
HWND BWCCCreateDialog(HINSTANCE, const char*, HWND, FARPROC) { return 0; }

void DragAcceptFiles(HWND, BOOL) {}
// Also 0 when asked for the number of files, so a loop over them does nothing; the buffer stays
// untouched.
UINT DragQueryFile(HDROP, UINT, char*, UINT) { return 0; }
BOOL DragQueryPoint(HDROP, POINT* point) {
    if (point) *point = POINT{0, 0};
    return 0;
}
void DragFinish(HDROP) {}
BOOL WinHelp(HWND, const char*, UINT, const void*) { return 0; }

// Does not keep the table, so the lookups below return null for registered names too.
void RegisterResources(const ResourceTable*) {}
const DialogTemplate* FindDialogTemplate(const char*) { return nullptr; }
const MenuTemplate* FindMenuTemplate(const char*) { return nullptr; }
const AcceleratorTableTemplate* FindAcceleratorTemplate(const char*) { return nullptr; }
const IconTemplate* FindIconTemplate(const char*) { return nullptr; }

namespace testing {
void FailProcInstances(int) {}
void FailDialogCreations(int) {}
// The action is taken by value and destroyed on return without being run.
void QueueDialogAction(std::function<void(HWND dialog)>) {}
void ProcessEvents() {}
}  // namespace testing

}  // namespace host
