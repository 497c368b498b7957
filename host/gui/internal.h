// Shared inside the windowed platform: the handle table with its window,
// menu and other objects, text conversion, and the message plumbing that
// the windows, dialogs and controls share. Internal to host/.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "host/resource.h"
#include "host/types.h"
#include "host/user.h"

class QAction;
class QMenu;
class QMenuBar;

namespace host::gui {

// ---- Objects behind handles -----------------------------------------------

enum class Kind { Window, Dialog, Control, Menu, Accel, Icon, Brush, Module, Drop };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    HANDLE handle = 0;
};

enum class Ctl { Other, Edit, ListBox, Static, Icon, PushButton, Radio, Shade };

// A top-level window, a dialog or a control.
struct Wnd : Object {
    explicit Wnd(Kind k) : Object(k) {}
    QPointer<QWidget> widget;
    std::string className;
    // The last text the program set, as given and as shown; a text read back
    // unchanged comes back byte for byte.
    QByteArray rawText;
    QString shownText;
    bool textSet = false;

    // Top-level window.
    WindowProc wndProc = nullptr;
    HMENU menu = 0;
    bool acceptsDrops = false;

    // Dialog.
    DialogProc dlgProc = nullptr;
    HWND owner = 0;
    std::vector<HWND> controls;  // template order
    DWORD dialogStyle = 0;
    int frame = 0;  // width of a border drawn by the dialog itself
    bool modal = false;
    bool ended = false;
    int result = 0;
    std::function<void(HWND)> action;  // test seam: run once shown
    bool actionDone = false;

    // Control.
    HWND dialog = 0;
    int id = 0;
    Ctl ctl = Ctl::Other;
    DWORD style = 0;
    int limit = 0;  // EM_LIMITTEXT; 0: none
    bool defaultButton = false;
};

struct MenuItem {
    UINT id = 0;
    QPointer<QAction> action;
    QPointer<QWidget> barButton;  // a command item at the right end of the bar
    bool checked = false;
};

struct Menu : Object {
    Menu() : Object(Kind::Menu) {}
    QPointer<QMenuBar> bar;
    std::vector<MenuItem> items;
    HWND window = 0;
};

struct Accel : Object {
    Accel() : Object(Kind::Accel) {}
    std::vector<AcceleratorTemplate> entries;
};

struct Icon : Object {
    Icon() : Object(Kind::Icon) {}
    const IconTemplate* icon = nullptr;
};

// ---- Handle table -----------------------------------------------------------

HANDLE AddObject(std::shared_ptr<Object> object);
void RemoveObject(HANDLE handle);
std::shared_ptr<Object> FindObject(HANDLE handle);
// Any window kind (top-level, dialog, control), or null.
std::shared_ptr<Wnd> GetWnd(HWND hwnd);
std::shared_ptr<Wnd> GetWndOfKind(HWND hwnd, Kind kind);
std::shared_ptr<Menu> GetMenuObject(HMENU menu);
// Every live window of a kind, in handle order.
std::vector<std::shared_ptr<Wnd>> AllWindows(Kind kind);
// The window a widget stands for (the widget itself or its nearest ancestor
// that stands for one), or 0.
HWND HandleOfWidget(const QWidget* widget);
void TagWidget(QWidget* widget, HWND hwnd);

// ---- Application and lifetimes ---------------------------------------------

// Creates the QApplication on first need.
void EnsureApplication();

// Callbacks from the toolkit into the program run inside a guard; widgets of
// destroyed windows are deleted only when no guard is active, so that no
// widget goes away under its own event handler.
struct CallbackGuard {
    CallbackGuard();
    ~CallbackGuard();
    CallbackGuard(const CallbackGuard&) = delete;
    CallbackGuard& operator=(const CallbackGuard&) = delete;
};
void Bury(QWidget* widget);
void FlushGraveyard();
// True while a callback into the program is under way (the program is busy,
// not waiting in its message loop).
bool InCallback();

// ---- Files named at start -----------------------------------------------------

// Files named on the command line (host paths or file URLs) reach the
// program as a drop onto its window: the first time the message loop looks
// for a message, they are posted as WM_DROPFILES to the top-level window
// that accepts dropped files; when none does, they are let go.
void DropWhenLoopStarts(std::vector<std::string> entries);
void DeliverStartDrop();

// ---- Texts -----------------------------------------------------------------

QString ToQt(const char* text);
QString ToQt(const QByteArray& text);
// Text as shown, back to the program's bytes, exact for a text the program
// set and the user did not change.
QByteArray TextOf(const Wnd& wnd, const QString& shown);
void RememberText(Wnd& wnd, const char* raw, const QString& shown);
// Copies at most size - 1 bytes and a zero; the count copied.
int CopyOut(const QByteArray& text, char* buffer, int size);

// ---- Messages ---------------------------------------------------------------

// Modifier bits that key messages carry in lParam.
constexpr LPARAM kKeyShift = LPARAM(1) << 25;
constexpr LPARAM kKeyControl = LPARAM(1) << 26;
constexpr LPARAM kKeyAlt = LPARAM(1) << 29;

void PostKeyMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Dispatches every queued message except the quit message; modal loops use
// it. Returns whether any was dispatched.
bool DispatchPosted();
// Wakes a loop that waits for events.
void WakeUp();

// Default handling of a message that the dialog procedure left (returned 0).
LRESULT DefDialogHandling(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Built-in handling of a control.
LRESULT ControlMessage(Wnd& control, UINT message, WPARAM wParam, LPARAM lParam);
// Tells the dialog of a control about a notification (WM_COMMAND).
void Notify(HWND control, WORD code);
// A key that the dialog handles itself (Enter, Escape). True when handled.
bool DialogKey(HWND dialog, int virtualKey);

// Creates the widget of a control from its template line.
QWidget* CreateControl(Wnd& control, const DialogItemTemplate& item, QWidget* parent);
// List boxes: empty, add (in sorted place when the box sorts).
void ListReset(Wnd& list);
void ListAdd(Wnd& list, const QByteArray& raw);
// Many entries at once (a sorting box sorts them first).
void ListAddMany(Wnd& list, std::vector<QByteArray> raws);
// The raw text of the selected entry; false when none is selected.
bool ListSelection(Wnd& list, QByteArray& raw);

// ---- Windows ----------------------------------------------------------------

// Destroys a window quietly when its owner goes (dialogs owned by it).
void DestroyOwnedDialogs(HWND owner);
// Sets the title (caption) of a top-level window or dialog, remembering
// the program's bytes.
void SetTitle(Wnd& wnd, const char* text);
// The default handling of WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH on a
// top-level window or dialog: its title. False for any other message.
bool TitleMessage(Wnd& wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
// Client-area origin of a window in screen coordinates.
QPoint ClientOrigin(HWND hwnd);

// ---- Icons ------------------------------------------------------------------

QPixmap IconPixmap(const IconTemplate* icon);

// ---- Dialog actions (test seam) -------------------------------------------

std::function<void(HWND)> TakeDialogAction();
// True (once per failure asked for) when the next dialog creation must fail.
bool TakeDialogCreationFailure();
// Runs the dialog's action once, if it has one and has not run it.
void RunDialogAction(HWND dialog);

}  // namespace host::gui
