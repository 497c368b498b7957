// Windows, messages, dialogs, controls, menus and the message loop, as the
// program relies on them. Implemented on Qt Widgets.
#pragma once

#include "host/types.h"

namespace host {

// ---- Messages -----------------------------------------------------------

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_NEXTDLGCTL = 0x0028;  // see the dialog messages below
constexpr UINT WM_GETDLGCODE = 0x0087;  // see the DLGC_ answers below
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_USER = 0x0400;

// Dialog messages. WM_NEXTDLGCTL moves the focus: with LOWORD(lParam)
// nonzero to the control whose handle is wParam, else to the next tab stop
// (wParam 0) or the previous one (wParam nonzero). DM_GETDEFID answers
// MAKELPARAM(id, DC_HASDEFID) for a dialog with a default push button, else
// 0; DM_SETDEFID makes the push button wParam the default.
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

// What a control answers to WM_GETDLGCODE (wParam: the virtual key the
// dialog is about to handle, or 0): the keys it keeps for itself, and what
// kind of control it is to the dialog.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;  // takes EM_SETSEL
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;  // never takes the focus
constexpr LRESULT DLGC_BUTTON = 0x2000;

// Control messages.
constexpr UINT EM_LIMITTEXT = WM_USER + 21;
// lParam: MAKELPARAM(first, last); last 0xFFFF: to the end; first 0xFFFF:
// nothing selected.
constexpr UINT EM_SETSEL = WM_USER + 1;
constexpr UINT BM_GETCHECK = WM_USER + 0;
constexpr UINT BM_SETCHECK = WM_USER + 1;
// wParam: BS_PUSHBUTTON or BS_DEFPUSHBUTTON.
constexpr UINT BM_SETSTYLE = WM_USER + 4;
constexpr UINT LB_GETCOUNT = WM_USER + 12;
constexpr UINT LB_GETCURSEL = WM_USER + 9;
constexpr UINT LB_SETCURSEL = WM_USER + 7;
constexpr UINT LB_GETTEXT = WM_USER + 10;   // lParam: a char buffer
constexpr UINT LB_ADDSTRING = WM_USER + 1;  // lParam: the text; the new index
constexpr UINT LB_RESETCONTENT = WM_USER + 5;
constexpr UINT LB_GETTEXTLEN = WM_USER + 11;
constexpr int LB_ERR = -1;

// Notification codes (high word of lParam of WM_COMMAND).
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD BN_CLICKED = 0;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// ---- Window classes and windows -----------------------------------------

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr DWORD DS_ABSALIGN = 0x00000001;
constexpr DWORD DS_MODALFRAME = 0x00000080;

// Button, static, edit and list styles used by the templates.
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD SS_LEFTNOWORDWRAP = 0xC;
// One line; a text too long for it is shortened in the middle.
constexpr DWORD SS_PATHELLIPSIS = 0x8000;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;

constexpr int CW_USEDEFAULT = -32768;

struct WNDCLASS {
    UINT style;
    WindowProc lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};

constexpr int WHITE_BRUSH = 0;
HBRUSH GetStockObject(int object);
HICON LoadIcon(HINSTANCE instance, const char* name);

BOOL RegisterClass(const WNDCLASS* wc);
// Nonzero, with the class record in *wc, when the class is registered.
BOOL GetClassInfo(HINSTANCE instance, const char* className, WNDCLASS* wc);
// The class's procedure gets WM_CREATE before this returns.
HWND CreateWindow(const char* className, const char* title, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWMINNOACTIVE = 7;
BOOL ShowWindow(HWND hwnd, int command);
void UpdateWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
HWND GetActiveWindow();

void GetWindowRect(HWND hwnd, RECT* rect);
void GetClientRect(HWND hwnd, RECT* rect);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
int GetSystemMetrics(int index);

void SetWindowText(HWND hwnd, const char* text);
int GetWindowText(HWND hwnd, char* buffer, int size);
BOOL EnableWindow(HWND hwnd, BOOL enable);  // returns whether it was disabled
BOOL IsWindowEnabled(HWND hwnd);
HWND SetFocus(HWND hwnd);
HWND GetFocus();

// Top-level windows of this process with exactly this class and title
// (either may be null: any).
HWND FindWindow(const char* className, const char* title);

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Message loop -------------------------------------------------------

// 0 for WM_QUIT, else nonzero. Waits for the next message.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int code);

// ---- Dialogs ------------------------------------------------------------

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
void SetDlgItemText(HWND dialog, int id, const char* text);
int GetDlgItemText(HWND dialog, int id, char* buffer, int size);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
void EndDialog(HWND dialog, int result);

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance);
void FreeProcInstance(FARPROC proc);

// DlgDirList attribute bits.
constexpr UINT DDL_READWRITE = 0x0000;
constexpr UINT DDL_DIRECTORY = 0x0010;
constexpr UINT DDL_DRIVES = 0x4000;
constexpr UINT DDL_EXCLUSIVE = 0x8000;

// Fills list box listId from the pattern (which may begin with a drive
// and/or directory: that place becomes current first); leaves the pattern
// part alone in the buffer; sets control staticId (if nonzero) to the
// current directory. Returns nonzero on success, 0 when the place cannot be
// entered (then nothing changes).
int DlgDirList(HWND dialog, char* pathSpec, int listId, int staticId, UINT attributes);
// Copies the selected entry: a file as its name, a directory as "name\",
// a drive as "c:". Nonzero for a directory or drive, zero for a file.
// The buffer must hold 110 bytes (kMaxDosPath and the zero); DlgDirList
// lists no entry whose full path would be longer.
BOOL DlgDirSelect(HWND dialog, char* buffer, int listId);
// The same into a buffer of `size` bytes. An entry that does not fit is not
// cut: the buffer is left empty and the result is 0.
BOOL DlgDirSelectEx(HWND dialog, char* buffer, int size, int listId);

// ---- Menus and accelerators --------------------------------------------

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;

HMENU LoadMenu(HINSTANCE instance, const char* name);
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
BOOL DeleteMenu(HMENU menu, UINT id, UINT flags);
void DrawMenuBar(HWND hwnd);
// Previous state (MF_CHECKED or MF_UNCHECKED), or -1 for no such item.
int CheckMenuItem(HMENU menu, UINT id, UINT flags);

HACCEL LoadAccelerators(HINSTANCE instance, const char* name);
// Nonzero when msg was an accelerator keystroke; then WM_COMMAND has been
// sent to hwnd.
int TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg);

// ---- Modules ------------------------------------------------------------

HMODULE LoadLibrary(const char* name);
void FreeLibrary(HMODULE module);

}  // namespace host
