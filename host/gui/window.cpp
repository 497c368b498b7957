// Window classes and top-level windows, sending messages to a window's
// procedure, and the window services every kind of window shares.
#include <cstring>
#include <map>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "host/ascii.h"
#include "host/gui/access.h"
#include "host/gui/app.h"
#include "host/gui/input.h"
#include "host/gui/windows.h"
#include "host/resource.h"
#include "host/shell.h"
#include "host/user.h"

namespace host {

using namespace gui;

namespace {

// Keeps a registry of window classes, makes top-level windows from them and carries out the calls
// a program makes on a window's handle. A class must be registered before CreateWindow can use it;
// the new window's widget and handle are then tied to each other, and WM_CREATE is sent before the
// window is shown. SendMessage hands a message straight to the window's Procedure, and
// DefWindowProc leads on to DefaultProcedure for what a program does not handle itself. Any
// procedure may destroy its own window, so CreateWindow and DestroyWindow look the handle up again
// after sending.
constexpr WPARAM kVkF4 = 0x73;
constexpr WPARAM kScClose = 0xF060;

// One registered class. name keeps the spelling given at registration and is the storage that
// wc.lpszClassName points into.
struct WindowClass {
    std::string name;
    WNDCLASS wc;
};

// Folds a class name so that look-ups ignore ASCII case: "Edit" and "EDIT" give the same key. A
// null name gives the empty string, a key that RegisterClass never stores.
std::string Upper(const char* s) {
    std::string out;
    for (; s != nullptr && *s != '\0'; ++s) {
        out += AsciiUpper(*s);
    }
    return out;
}

// The registry, keyed by the folded name. A std::map does not move its entries, so pointers into a
// stored name hold until the entry goes.
std::map<std::string, WindowClass>& Classes() {
    static std::map<std::string, WindowClass> classes;
    return classes;
}

// The Qt property in which a widget carries its handle: TagWidget writes it and HandleOfWidget
// reads it.
const char kHandleProperty[] = "tirvaneHandle";

class MainWidget : public QMainWindow {
public:
    MainWidget() { MarkForAccess(this, AccessKind::Window); }
    // Stays 0 until CreateWindow has a handle from the table; key and close events are addressed
    // with it.
    HWND hwnd = 0;
    // The size CreateWindow asked for, as MoveWindow takes it: the whole
    // window with its frame. The frame is known only once the window
    // manager has framed the shown window; until then the client area has
    // that size.
    QSize outer;

protected:
    bool event(QEvent* event) override {
        CallbackGuard guard;
        // The fit is put off to the next turn of the event loop, as the window is not framed yet
        // while its Show event runs. The clock started here limits how long FitOuter keeps trying.
        if (event->type() == QEvent::Show && outer.isValid()) {
            framing_.start();
            QTimer::singleShot(0, this, [this]() { FitOuter(); });
        }
        // A move or resize may be the sign that the frame has arrived, so the fit is tried at once
        // instead of waiting for the next timer.
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && outer.isValid()) {
            FitOuter();
        }
        return QMainWindow::event(event);
    }
    // Closing (the close box, the window manager's close) asks the window's
    // procedure; Qt itself closes nothing.
    // A disabled window (its dialog is open) takes no close from the user.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (isEnabled() && Find<Wnd>(hwnd)) {
            SendMessage(hwnd, WM_CLOSE, 0, 0);
        }
    }
    // Shrinks the client area once so that the window with its frame gets the size asked for. With
    // outer 640x480 and a frame adding 8x30, the widget becomes 632x450, or its minimum size hint
    // where that is larger.
    void FitOuter() {
        if (!outer.isValid() || !isVisible()) {
            return;
        }
        QSize extra = frameGeometry().size() - size();
        if (!extra.isEmpty()) {
            QSize wanted = outer - extra;
            // Cleared before the resize, because resize can raise a Resize event that comes back
            // here through event(). It also makes the fit happen only once, so later resizing by
            // the user is left alone.
            outer = QSize();
            resize(wanted.expandedTo(minimumSizeHint()));
            return;
        }
        // Not framed yet: look again a little later, for a while.
        if (framing_.isValid() && framing_.elapsed() < 2000) {
            QTimer::singleShot(50, this, [this]() { FitOuter(); });
        }
    }
    void keyPressEvent(QKeyEvent* event) override { QueueKey(hwnd, event, true); }
    void keyReleaseEvent(QKeyEvent* event) override { QueueKey(hwnd, event, false); }

private:
    QElapsedTimer framing_;
};

// Height the menu bar takes from the top of a main window; 0 for other widgets. isHidden and
// sizeHint give an answer even before the window is shown and laid out, when isVisible would still
// be false.
int MenuBarHeight(const Wnd& wnd) {
    auto* main = qobject_cast<QMainWindow*>(wnd.widget.data());
    if (main == nullptr) {
        return 0;
    }
    QWidget* bar = main->menuWidget();
    return bar != nullptr && !bar->isHidden() ? bar->sizeHint().height() : 0;
}

// Destroys the dialogs a window owns, quietly, when the window goes.
void DestroyOwnedDialogs(HWND owner) {
    // AllOf returns a list of its own that shares ownership, so windows may leave the table during
    // the loop. A dialog already gone by its turn is simply not found by DestroyWindow.
    for (auto& wnd : AllOf<Wnd>()) {
        if (wnd->Owner() == owner) {
            DestroyWindow(wnd->handle);
        }
    }
}

}  // namespace

namespace gui {

// Empties the registry. Class name pointers handed out by GetClassInfo end here, while existing
// windows go on with their own wndProc.
void ResetClasses() { Classes().clear(); }

// ---- Widgets and handles ------------------------------------------------------

HWND HandleOfWidget(const QWidget* widget) {
    // Climbs from the widget to its nearest tagged ancestor, so an inner part of a control yields
    // the control's handle. A tag counts only if the table's window still has this very widget:
    // numbering can start again, and an old tag could then name another window.
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        QVariant v = w->property(kHandleProperty);
        if (v.isValid()) {
            auto hwnd = static_cast<HWND>(v.toUInt());
            auto wnd = Find<Wnd>(hwnd);
            if (wnd && wnd->widget == w) {
                return hwnd;
            }
        }
    }
    return 0;
}

void TagWidget(QWidget* widget, HWND hwnd) {
    widget->setProperty(kHandleProperty, static_cast<uint>(hwnd));
}

// ---- Texts and titles ---------------------------------------------------------

QByteArray TextOf(const Wnd& wnd, const QString& shown) {
    // Gives back the exact bytes that were set as long as the widget still shows what they
    // produced. Once the shown text differs, for instance after the user has typed, the raw bytes
    // are out of date and the shown text is returned as UTF-8.
    if (wnd.textSet && shown == wnd.shownText) {
        return wnd.rawText;
    }
    return shown.toUtf8();
}

// Stores the pair that TextOf compares. shown must be read back from the widget after setting, so
// that any change the widget made to the text does not look like an edit.
void RememberText(Wnd& wnd, const char* raw, const QString& shown) {
    wnd.rawText = QByteArray(raw != nullptr ? raw : "");
    wnd.shownText = shown;
    wnd.textSet = true;
}

void SetTitle(Wnd& wnd, const char* text) {
    if (!wnd.widget) {
        return;
    }
    wnd.widget->setWindowTitle(ToQt(text));
    RememberText(wnd, text, wnd.widget->windowTitle());
}

// Answers the three text messages from the window title. It returns false and leaves result alone
// for any other message. The two reading cases use the widget unchecked, so it must exist;
// DefWindowProc makes sure of that.
bool TitleMessage(Wnd& wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_SETTEXT:
            SetTitle(wnd, reinterpret_cast<const char*>(lParam));
            result = 1;
            return true;
        case WM_GETTEXT:
            result = CopyOut(TextOf(wnd, wnd.widget->windowTitle()),
                             reinterpret_cast<char*>(lParam), wParam);
            return true;
        case WM_GETTEXTLENGTH:
            // The length is in bytes, not characters: an "é" returned as UTF-8 counts as 2.
            result = TextOf(wnd, wnd.widget->windowTitle()).size();
            return true;
        default:
            return false;
    }
}

// Screen position of the client area's top left corner, below the menu bar where there is one; (0,
// 0) when the window is gone.
QPoint ClientOrigin(HWND hwnd) {
    auto wnd = Find<Wnd>(hwnd);
    if (!wnd || !wnd->widget) {
        return QPoint(0, 0);
    }
    return wnd->widget->mapToGlobal(wnd->ClientOffset());
}

// ---- What every window does, and top-level windows ------------------------------

LRESULT Wnd::DefaultProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    // Alt+F4 passes through here in steps: WM_SYSKEYDOWN sends WM_SYSCOMMAND, that sends WM_CLOSE,
    // and that destroys the window. Each step goes through SendMessage, so the program's own
    // procedure can stop or change it.
    LRESULT result = 0;
    if (TitleMessage(*this, message, wParam, lParam, result)) {
        return result;
    }
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(handle);
            return 0;
        case WM_DROPFILES:
            // A program that does not handle the drop will not finish it either, so it is finished
            // here.
            DragFinish(static_cast<HDROP>(wParam));
            return 0;
        case WM_SYSKEYDOWN:
            if (wParam == kVkF4) {
                SendMessage(handle, WM_SYSCOMMAND, kScClose, 0);
            }
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits are not part of the command: 0xF063 is masked to 0xF060 and still
            // closes.
            if ((wParam & 0xFFF0) == kScClose) {
                SendMessage(handle, WM_CLOSE, 0, 0);
            }
            return 0;
        default:
            return 0;
    }
}

QSize Wnd::ClientSize() const { return widget->size(); }

void Wnd::Place(int x, int y, int width, int height) {
    QWidget* w = widget;
    // width and height include the frame, but resize takes the size without it. For 300x200 and a
    // frame of 8x30 the widget gets 292x170; sizes smaller than the frame end at 0.
    QSize frameExtra = w->frameGeometry().size() - w->size();
    QSize size(std::max(0, width - frameExtra.width()), std::max(0, height - frameExtra.height()));
    w->move(x, y);
    w->resize(size);
}

LRESULT TopLevel::Procedure(UINT message, WPARAM wParam, LPARAM lParam) {
    // Without a procedure of its own the window behaves as if its program passed on every message.
    return wndProc != nullptr ? wndProc(handle, message, wParam, lParam)
                              : DefWindowProc(handle, message, wParam, lParam);
}

QPoint TopLevel::ClientOffset() const { return QPoint(0, MenuBarHeight(*this)); }

QSize TopLevel::ClientSize() const {
    return QSize(widget->width(), widget->height() - MenuBarHeight(*this));
}

void TopLevel::Destroying() {
    // The menu goes with the window only while it is attached to this one; a menu that now belongs
    // to another window stays in the table.
    if (auto bar = Find<Menu>(menu); bar && bar->window == handle) {
        RemoveObject(menu);
    }
}

}  // namespace gui

// ---- Classes and windows ------------------------------------------------------

BOOL RegisterClass(const WNDCLASS* wc) {
    if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpszClassName[0] == '\0') {
        return 0;
    }
    std::string key = Upper(wc->lpszClassName);
    // A second registration under the same name, in whatever case, fails and leaves the first in
    // place.
    if (Classes().count(key) != 0) {
        return 0;
    }
    WindowClass cls{wc->lpszClassName, *wc};
    Classes()[key] = cls;
    // The copied structure still points at the caller's string, which may not outlive the call. It
    // is pointed at the stored entry's own name, not at that of the local cls, which ends with
    // this function.
    Classes()[key].wc.lpszClassName = Classes()[key].name.c_str();
    Classes()[key].wc.lpszMenuName = nullptr;
    return 1;
}

BOOL GetClassInfo(HINSTANCE, const char* className, WNDCLASS* wc) {
    // The look-up comes before the null test without harm, since Upper accepts null. With a null
    // wc the call only tells whether the class exists.
    auto cls = Classes().find(Upper(className));
    if (className == nullptr || cls == Classes().end()) {
        return 0;
    }
    if (wc != nullptr) {
        *wc = cls->second.wc;
    }
    return 1;
}

HWND CreateWindow(const char* className, const char* title, DWORD style, int x, int y, int width,
                  int height, HWND, HMENU menu, HINSTANCE, void*) {
    auto cls = Classes().find(Upper(className));
    if (cls == Classes().end()) {
        return 0;
    }
    EnsureApplication();
    auto wnd = std::make_shared<TopLevel>();
    auto* widget = new MainWidget();
    // The handle comes first because the tag, the menu and every message need it. With a full
    // table nothing refers to the widget yet, so it is deleted directly.
    HWND hwnd = AddObject(wnd);
    if (hwnd == 0) {
        delete widget;
        return 0;
    }
    widget->hwnd = hwnd;
    TagWidget(widget, hwnd);
    wnd->widget = widget;
    wnd->className = cls->second.name;
    wnd->wndProc = cls->second.wc.lpfnWndProc;

    // The client area is painted with the class background (white).
    auto* client = new QWidget(widget);
    client->setAutoFillBackground(true);
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, Qt::white);
    client->setPalette(palette);
    widget->setCentralWidget(client);

    SetTitle(*wnd, title);
    if (auto icon = Find<Icon>(cls->second.wc.hIcon)) {
        widget->setWindowIcon(QIcon(IconPixmap(icon->icon)));
    }
    if (x != CW_USEDEFAULT) {
        widget->move(x, y);
    }
    if (width != CW_USEDEFAULT && width > 0 && height > 0) {
        widget->resize(width, height);
        // Kept for FitOuter, which takes off the frame once the window has one. With a default or
        // non-positive size outer stays invalid and no fitting takes place.
        widget->outer = QSize(width, height);
    }
    if (menu != 0) {
        SetMenu(hwnd, menu);
    }
    // Sent when title, icon, size and menu are in place, so the procedure can use them. An answer
    // of -1 refuses the window, which is destroyed again before it was shown here.
    if (SendMessage(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    // The procedure may have destroyed the window during WM_CREATE or while it was being shown.
    // Both look-ups guard against that, and the caller then gets 0 rather than a dead handle.
    if ((style & WS_VISIBLE) != 0 && Find<Wnd>(hwnd)) {
        ShowWindow(hwnd, SW_SHOW);
    }
    return Find<Wnd>(hwnd) ? hwnd : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto wnd = Find<Wnd>(hwnd);
    if (!wnd || !wnd->widget) {
        return 0;
    }
    return wnd->DefaultProcedure(message, wParam, lParam);
}

// The order matters: owned dialogs go first, then WM_DESTROY is sent while the handle still works,
// then Destroying releases what belongs to the window, and only then do the table entry and the
// widget go. The local wnd keeps the object alive to the end.
BOOL DestroyWindow(HWND hwnd) {
    auto wnd = Find<Wnd>(hwnd);
    if (!wnd) {
        return 0;
    }
    if (!wnd->IsChild()) {
        DestroyOwnedDialogs(hwnd);
    }
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    if (!Find<Wnd>(hwnd)) {
        return 1;  // destroyed meanwhile
    }
    wnd->Destroying();
    RemoveObject(hwnd);
    Bury(wnd->widget);
    return 1;
}

BOOL IsWindow(HWND hwnd) {
    auto wnd = Find<Wnd>(hwnd);
    return wnd && wnd->widget ? 1 : 0;
}

BOOL ShowWindow(HWND hwnd, int command) {
    auto wnd = Find<Wnd>(hwnd);
    if (!wnd || !wnd->widget) {
        return 0;
    }
    QWidget* w = wnd->widget;
    // The answer is the state before the call. isHidden looks at the window's own state, so a
    // child counts as visible even while its parent is not shown.
    BOOL wasVisible = w->isHidden() ? 0 : 1;
    if (wnd->IsChild()) {
        w->setVisible(command != SW_HIDE);
        // A label shown or hidden names its field, or no longer.
        if (auto control = Find<Control>(hwnd)) {
            NameControls(control->dialog);
        }
        return wasVisible;
    }
    switch (command) {
        case SW_HIDE:
            w->hide();
            break;
        case SW_SHOWMINNOACTIVE:
        case SW_SHOWMINIMIZED:
        case 6:  // minimize
            // Only SW_SHOWMINIMIZED may activate. The attribute is set just around the call, as it
            // would otherwise affect later shows too.
            w->setAttribute(Qt::WA_ShowWithoutActivating, command != SW_SHOWMINIMIZED);
            w->showMinimized();
            w->setAttribute(Qt::WA_ShowWithoutActivating, false);
            break;
        case 3:  // maximized
            w->showMaximized();
            w->activateWindow();
            break;
        case 4:  // normal, not activated
        case 8:  // as it is, not activated
            w->setAttribute(Qt::WA_ShowWithoutActivating, true);
            if (command == 4) {
                w->showNormal();
            } else {
                w->show();
            }
            w->setAttribute(Qt::WA_ShowWithoutActivating, false);
            break;
        case SW_SHOWNORMAL:
        case 9:  // restore
            w->showNormal();
            w->raise();
            w->activateWindow();
            break;
        default:
            w->show();
            w->raise();
            w->activateWindow();
            break;
    }
    wnd->Shown(command);
    return wasVisible;
}

void UpdateWindow(HWND hwnd) {
    auto wnd = Find<Wnd>(hwnd);
    if (!wnd || !wnd->widget || !wnd->widget->isVisible()) {
        return;
    }
    // A modeless dialog just shown has no loop of its own that would draw it
    // once the window system has put it on the screen: wait briefly for
    // that, taking no input and none of the program's messages meanwhile.
    if (QPointer<QWindow> window = wnd->widget->window()->windowHandle();
        wnd->IsModeless() && window && !window->isExposed()) {
        QElapsedTimer waited;
        waited.start();
        while (window && !window->isExposed() && waited.elapsed() < 500) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        }
        if (!Find<Wnd>(hwnd) || !wnd->widget) {
            return;
        }
    }
    wnd->widget->repaint();
}

BOOL IsWindowVisible(HWND hwnd) {
    auto wnd = Find<Wnd>(hwnd);
    return wnd && wnd->widget && wnd->widget->isVisible() ? 1 : 0;
}

BOOL IsIconic(HWND hwnd) {
    auto wnd = Find<Wnd>(hwnd);
    return wnd && wnd->widget && !wnd->IsChild() && wnd->widget->isMinimized() ? 1 : 0;
}

HWND GetActiveWindow() {
    if (QCoreApplication::instance() == nullptr) {
        return 0;
    }
    return HandleOfWidget(QApplication::activeWindow());
}

void GetWindowRect(HWND hwnd, RECT* rect) {
    if (rect == nullptr) {
        return;
    }
    *rect = RECT{0, 0, 0, 0};
    auto wnd = Find<Wnd>(hwnd);
    if (!wnd || !wnd->widget) {
        return;
    }
    // A child has no frame, so its own area is mapped to the screen; other windows are measured
    // with their frame. Right and bottom lie just past the last pixel: left 100 and width 50 give
    // 150, where QRect::right() would say 149.
    QRect r = wnd->IsChild() ? QRect(wnd->widget->mapToGlobal(QPoint(0, 0)), wnd->widget->size())
                             : wnd->widget->frameGeometry();
    *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void GetClientRect(HWND hwnd, RECT* rect) {
    if (rect == nullptr) {
        return;
    }
    *rect = RECT{0, 0, 0, 0};
    auto wnd = Find<Wnd>(hwnd);
    if (!wnd || !wnd->widget) {
        return;
    }
    // ClientSize takes off the menu bar and can go below zero in a very low window, so the
    // rectangle is held at 0 or more.
    QSize size = wnd->ClientSize();
    *rect = RECT{0, 0, std::max(0, size.width()), std::max(0, size.height())};
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    auto wnd = Find<Wnd>(hwnd);
    if (!wnd || !wnd->widget || width < 0 || height < 0) {
        return 0;
    }
    wnd->Place(x, y, width, height);
    return 1;
}

int GetSystemMetrics(int index) {
    EnsureApplication();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return 0;
    }
    switch (index) {
        case SM_CXSCREEN:
            return screen->geometry().width();
        case SM_CYSCREEN:
            return screen->geometry().height();
        default:
            return 0;
    }
}

void SetWindowText(HWND hwnd, const char* text) {
    SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : ""));
}

int GetWindowText(HWND hwnd, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    // The buffer holds an empty string even if the window is gone or its procedure does not answer
    // WM_GETTEXT.
    buffer[0] = '\0';
    if (!Find<Wnd>(hwnd)) {
        return 0;
    }
    // The size passed on is at most 65535, so a buffer of 70000 bytes is announced as 65535.
    WPARAM capped = static_cast<WPARAM>(std::min(size, 0xFFFF));
    return static_cast<int>(
        SendMessage(hwnd, WM_GETTEXT, capped, reinterpret_cast<LPARAM>(buffer)));
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    auto wnd = Find<Wnd>(hwnd);
    if (!wnd || !wnd->widget) {
        return 0;
    }
    // WA_ForceDisabled marks a widget that was disabled itself, whereas isEnabled would also be
    // false for a child of a disabled parent. The answer is the state before the change.
    BOOL wasDisabled = wnd->widget->testAttribute(Qt::WA_ForceDisabled) ? 1 : 0;
    wnd->widget->setEnabled(enable != 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    auto wnd = Find<Wnd>(hwnd);
    return wnd && wnd->widget && !wnd->widget->testAttribute(Qt::WA_ForceDisabled) ? 1 : 0;
}

HWND GetFocus() {
    if (QCoreApplication::instance() == nullptr) {
        return 0;
    }
    QWidget* focus = QApplication::focusWidget();
    // With no focus widget reported for the application, the one the active window remembers is
    // taken.
    if (focus == nullptr && QApplication::activeWindow() != nullptr) {
        focus = QApplication::activeWindow()->focusWidget();
    }
    return HandleOfWidget(focus);
}

HWND SetFocus(HWND hwnd) {
    // Read before anything changes, as it is the return value. For a handle without a window the
    // focus stays where it is and the answer is 0.
    HWND previous = GetFocus();
    if (hwnd == 0) {
        if (QWidget* focus = QApplication::focusWidget()) {
            focus->clearFocus();
        }
        return previous;
    }
    auto wnd = Find<Wnd>(hwnd);
    if (!wnd || !wnd->widget) {
        return 0;
    }
    if (wnd->widget->isWindow()) {
        wnd->widget->activateWindow();
    }
    wnd->widget->setFocus(Qt::OtherFocusReason);
    return previous;
}

namespace {

// Returns the first match in handle order. A null className or title matches anything; the class
// is compared without regard to case, the title byte for byte.
template <typename T>
HWND FindOf(const char* className, const char* title) {
    std::string wantedClass = Upper(className);
    for (auto& wnd : AllOf<T>()) {
        if (!wnd->widget) {
            continue;
        }
        if (className != nullptr && Upper(wnd->className.c_str()) != wantedClass) {
            continue;
        }
        if (title != nullptr && TextOf(*wnd, wnd->widget->windowTitle()) != QByteArray(title)) {
            continue;
        }
        return wnd->handle;
    }
    return 0;
}

}  // namespace

HWND FindWindow(const char* className, const char* title) {
    // Top-level windows win over dialogs, even when a matching dialog has the lower handle.
    if (HWND found = FindOf<TopLevel>(className, title)) {
        return found;
    }
    return FindOf<Dialog>(className, title);
}

// ---- Sending ---------------------------------------------------------------------

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // This shared pointer keeps the object alive while its procedure runs, even if the procedure
    // destroys the window. An unknown handle gives 0, which a caller cannot tell from a real
    // answer of 0.
    auto wnd = Find<Wnd>(hwnd);
    if (!wnd) {
        return 0;
    }
    CallbackGuard guard;
    return wnd->Procedure(message, wParam, lParam);
}

}  // namespace host
