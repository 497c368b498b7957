// Window classes, top-level windows, the message queue and loop, keyboard
// messages and accelerators, and the window services shared by every kind of
// window.
#include <cstring>
#include <map>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

#include "host/ascii.h"
#include "host/gui/internal.h"
#include "host/resource.h"
#include "host/shell.h"
#include "host/user.h"

namespace host {

using namespace gui;

namespace {

constexpr WPARAM kVkF4 = 0x73;
constexpr WPARAM kScClose = 0xF060;

struct WindowClass {
    std::string name;
    WNDCLASS wc;
};

std::string Upper(const char* s) {
    std::string out;
    for (; s != nullptr && *s != '\0'; ++s) {
        out += AsciiUpper(*s);
    }
    return out;
}

std::map<std::string, WindowClass>& Classes() {
    static std::map<std::string, WindowClass> classes;
    return classes;
}

std::deque<MSG>& Queue() {
    static std::deque<MSG> queue;
    return queue;
}

// Virtual key of a toolkit key, 0 for none.
WPARAM VirtualKey(int key) {
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        return static_cast<WPARAM>(0x70 + (key - Qt::Key_F1));
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return static_cast<WPARAM>('A' + (key - Qt::Key_A));
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return static_cast<WPARAM>('0' + (key - Qt::Key_0));
    }
    switch (key) {
        case Qt::Key_Backspace: return 0x08;
        case Qt::Key_Tab: case Qt::Key_Backtab: return 0x09;
        case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Shift: return 0x10;
        case Qt::Key_Control: return 0x11;
        case Qt::Key_Alt: return 0x12;
        case Qt::Key_Pause: return 0x13;
        case Qt::Key_CapsLock: return 0x14;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Space: return 0x20;
        case Qt::Key_PageUp: return 0x21;
        case Qt::Key_PageDown: return 0x22;
        case Qt::Key_End: return 0x23;
        case Qt::Key_Home: return 0x24;
        case Qt::Key_Left: return 0x25;
        case Qt::Key_Up: return 0x26;
        case Qt::Key_Right: return 0x27;
        case Qt::Key_Down: return 0x28;
        case Qt::Key_Insert: return 0x2D;
        case Qt::Key_Delete: return 0x2E;
        default: return 0;
    }
}

// A key in a top-level window becomes key (and character) messages in the
// queue; the loop's accelerator translation sees them there.
void QueueKey(HWND hwnd, QKeyEvent* event, bool down) {
    Qt::KeyboardModifiers mods = event->modifiers();
    bool alt = (mods & Qt::AltModifier) != 0;
    bool control = (mods & Qt::ControlModifier) != 0;
    bool shift = (mods & Qt::ShiftModifier) != 0;
    bool system = alt && !control;
    LPARAM lParam = 1 | (alt ? kKeyAlt : 0) | (control ? kKeyControl : 0) | (shift ? kKeyShift : 0);
    if (!down) {
        lParam |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    }
    WPARAM vk = VirtualKey(event->key());
    if (vk != 0) {
        UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        PostKeyMessage(hwnd, message, vk, lParam);
    }
    if (!down) {
        return;
    }
    QString text = event->text();
    if (text.isEmpty() && alt) {
        int key = event->key();
        if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            text = QChar((shift ? 'A' : 'a') + (key - Qt::Key_A));
        } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            text = QChar('0' + (key - Qt::Key_0));
        }
    }
    for (QChar c : text) {
        if (c.unicode() != 0 && c.unicode() <= 0xFF) {
            PostKeyMessage(hwnd, system ? WM_SYSCHAR : WM_CHAR, c.unicode(), lParam);
        }
    }
}

class TopWindow : public QMainWindow {
public:
    HWND hwnd = 0;

protected:
    bool event(QEvent* event) override {
        CallbackGuard guard;
        return QMainWindow::event(event);
    }
    // Closing (the close box, the window manager's close) asks the window's
    // procedure; Qt itself closes nothing.
    // A disabled window (its dialog is open) takes no close from the user.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (isEnabled() && GetWnd(hwnd)) {
            SendMessage(hwnd, WM_CLOSE, 0, 0);
        }
    }
    void keyPressEvent(QKeyEvent* event) override { QueueKey(hwnd, event, true); }
    void keyReleaseEvent(QKeyEvent* event) override { QueueKey(hwnd, event, false); }
};

bool MessageMatches(const MSG& m, HWND hwnd, UINT first, UINT last) {
    if (m.message == WM_QUIT) {
        return true;
    }
    if (hwnd != 0 && m.hwnd != hwnd) {
        return false;
    }
    if ((first != 0 || last != 0) && (m.message < first || m.message > last)) {
        return false;
    }
    return true;
}

int MenuBarHeight(const Wnd& wnd) {
    auto* main = qobject_cast<QMainWindow*>(wnd.widget.data());
    if (main == nullptr) {
        return 0;
    }
    QWidget* bar = main->menuWidget();
    return bar != nullptr && !bar->isHidden() ? bar->sizeHint().height() : 0;
}

}  // namespace

namespace gui {

void SetTitle(Wnd& wnd, const char* text) {
    if (!wnd.widget) {
        return;
    }
    wnd.widget->setWindowTitle(ToQt(text));
    RememberText(wnd, text, wnd.widget->windowTitle());
}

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
            result = TextOf(wnd, wnd.widget->windowTitle()).size();
            return true;
        default:
            return false;
    }
}

void PostKeyMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Queue().push_back(MSG{hwnd, message, wParam, lParam});
}

bool DispatchPosted() {
    bool any = false;
    for (;;) {
        auto& queue = Queue();
        auto it = queue.begin();
        while (it != queue.end() && it->message == WM_QUIT) {
            ++it;
        }
        if (it == queue.end()) {
            return any;
        }
        MSG msg = *it;
        queue.erase(it);
        any = true;
        DispatchMessage(&msg);
    }
}

QPoint ClientOrigin(HWND hwnd) {
    auto wnd = GetWnd(hwnd);
    if (!wnd || !wnd->widget) {
        return QPoint(0, 0);
    }
    if (wnd->kind == Kind::Window) {
        return wnd->widget->mapToGlobal(QPoint(0, MenuBarHeight(*wnd)));
    }
    if (wnd->kind == Kind::Dialog) {
        return wnd->widget->mapToGlobal(QPoint(wnd->frame, wnd->frame));
    }
    return wnd->widget->mapToGlobal(QPoint(0, 0));
}

}  // namespace gui

// ---- Classes and windows ------------------------------------------------------

BOOL RegisterClass(const WNDCLASS* wc) {
    if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpszClassName[0] == '\0') {
        return 0;
    }
    std::string key = Upper(wc->lpszClassName);
    if (Classes().count(key) != 0) {
        return 0;
    }
    WindowClass cls{wc->lpszClassName, *wc};
    Classes()[key] = cls;
    Classes()[key].wc.lpszClassName = Classes()[key].name.c_str();
    Classes()[key].wc.lpszMenuName = nullptr;
    return 1;
}

HWND CreateWindow(const char* className, const char* title, DWORD style, int x, int y,
                  int width, int height, HWND, HMENU menu, HINSTANCE, void*) {
    auto cls = Classes().find(Upper(className));
    if (cls == Classes().end()) {
        return 0;
    }
    EnsureApplication();
    auto wnd = std::make_shared<Wnd>(Kind::Window);
    auto* widget = new TopWindow();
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
    if (auto icon = FindObject(cls->second.wc.hIcon); icon && icon->kind == Kind::Icon) {
        widget->setWindowIcon(QIcon(IconPixmap(std::static_pointer_cast<Icon>(icon)->icon)));
    }
    if (x != CW_USEDEFAULT) {
        widget->move(x, y);
    }
    if (width != CW_USEDEFAULT && width > 0 && height > 0) {
        widget->resize(width, height);
    }
    if (menu != 0) {
        SetMenu(hwnd, menu);
    }
    if (SendMessage(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    if ((style & WS_VISIBLE) != 0 && GetWnd(hwnd)) {
        ShowWindow(hwnd, SW_SHOW);
    }
    return GetWnd(hwnd) ? hwnd : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto wnd = GetWnd(hwnd);
    if (!wnd || !wnd->widget) {
        return 0;
    }
    if (wnd->kind == Kind::Control) {
        return ControlMessage(*wnd, message, wParam, lParam);
    }
    LRESULT result = 0;
    if (TitleMessage(*wnd, message, wParam, lParam, result)) {
        return result;
    }
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_DROPFILES:
            DragFinish(wParam);
            return 0;
        case WM_SYSKEYDOWN:
            if (wParam == kVkF4) {
                SendMessage(hwnd, WM_SYSCOMMAND, kScClose, 0);
            }
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == kScClose) {
                SendMessage(hwnd, WM_CLOSE, 0, 0);
            }
            return 0;
        default:
            return 0;
    }
}

namespace gui {
void DestroyOwnedDialogs(HWND owner) {
    for (auto& dialog : AllWindows(Kind::Dialog)) {
        if (dialog->owner == owner) {
            DestroyWindow(dialog->handle);
        }
    }
}
}  // namespace gui

BOOL DestroyWindow(HWND hwnd) {
    auto wnd = GetWnd(hwnd);
    if (!wnd) {
        return 0;
    }
    if (wnd->kind != Kind::Control) {
        DestroyOwnedDialogs(hwnd);
    }
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    if (!GetWnd(hwnd)) {
        return 1;  // destroyed meanwhile
    }
    switch (wnd->kind) {
        case Kind::Window:
            if (auto menu = GetMenuObject(wnd->menu); menu && menu->window == hwnd) {
                RemoveObject(wnd->menu);
            }
            break;
        case Kind::Dialog:
            for (HWND control : wnd->controls) {
                RemoveObject(control);
            }
            wnd->ended = true;
            WakeUp();
            break;
        default:
            break;
    }
    RemoveObject(hwnd);
    Bury(wnd->widget);
    return 1;
}

BOOL IsWindow(HWND hwnd) {
    auto wnd = GetWnd(hwnd);
    return wnd && wnd->widget ? 1 : 0;
}

BOOL ShowWindow(HWND hwnd, int command) {
    auto wnd = GetWnd(hwnd);
    if (!wnd || !wnd->widget) {
        return 0;
    }
    QWidget* w = wnd->widget;
    BOOL wasVisible = w->isHidden() ? 0 : 1;
    if (wnd->kind == Kind::Control) {
        w->setVisible(command != SW_HIDE);
        return wasVisible;
    }
    switch (command) {
        case SW_HIDE:
            w->hide();
            break;
        case SW_SHOWMINNOACTIVE:
        case SW_SHOWMINIMIZED:
        case 6:  // minimize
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
    if (wnd->kind == Kind::Dialog && !wnd->modal && command != SW_HIDE) {
        RunDialogAction(hwnd);
    }
    return wasVisible;
}

void UpdateWindow(HWND hwnd) {
    auto wnd = GetWnd(hwnd);
    if (!wnd || !wnd->widget || !wnd->widget->isVisible()) {
        return;
    }
    // A modeless dialog just shown has no loop of its own that would draw it
    // once the window system has put it on the screen: wait briefly for
    // that, taking no input and none of the program's messages meanwhile.
    bool modeless = wnd->kind == Kind::Dialog && !wnd->modal;
    if (QPointer<QWindow> window = wnd->widget->window()->windowHandle();
        modeless && window && !window->isExposed()) {
        QElapsedTimer waited;
        waited.start();
        while (window && !window->isExposed() && waited.elapsed() < 500) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        }
        if (!GetWnd(hwnd) || !wnd->widget) {
            return;
        }
    }
    wnd->widget->repaint();
}

BOOL IsWindowVisible(HWND hwnd) {
    auto wnd = GetWnd(hwnd);
    return wnd && wnd->widget && wnd->widget->isVisible() ? 1 : 0;
}

BOOL IsIconic(HWND hwnd) {
    auto wnd = GetWnd(hwnd);
    return wnd && wnd->widget && wnd->kind != Kind::Control && wnd->widget->isMinimized() ? 1 : 0;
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
    auto wnd = GetWnd(hwnd);
    if (!wnd || !wnd->widget) {
        return;
    }
    QRect r = wnd->kind == Kind::Control
                  ? QRect(wnd->widget->mapToGlobal(QPoint(0, 0)), wnd->widget->size())
                  : wnd->widget->frameGeometry();
    *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void GetClientRect(HWND hwnd, RECT* rect) {
    if (rect == nullptr) {
        return;
    }
    *rect = RECT{0, 0, 0, 0};
    auto wnd = GetWnd(hwnd);
    if (!wnd || !wnd->widget) {
        return;
    }
    int width = wnd->widget->width();
    int height = wnd->widget->height();
    if (wnd->kind == Kind::Window) {
        height -= MenuBarHeight(*wnd);
    } else if (wnd->kind == Kind::Dialog) {
        width -= 2 * wnd->frame;
        height -= 2 * wnd->frame;
    }
    *rect = RECT{0, 0, std::max(0, width), std::max(0, height)};
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    auto wnd = GetWnd(hwnd);
    if (!wnd || !wnd->widget || width < 0 || height < 0) {
        return 0;
    }
    QWidget* w = wnd->widget;
    if (wnd->kind == Kind::Control) {
        int offset = 0;
        if (auto dialog = GetWnd(wnd->dialog)) {
            offset = dialog->frame;
        }
        w->setGeometry(x + offset, y + offset, width, height);
        return 1;
    }
    QSize frameExtra = w->frameGeometry().size() - w->size();
    QSize size(std::max(0, width - frameExtra.width()), std::max(0, height - frameExtra.height()));
    w->move(x, y);
    if (wnd->kind == Kind::Dialog) {
        w->setFixedSize(size);
    } else {
        w->resize(size);
    }
    return 1;
}

int GetSystemMetrics(int index) {
    EnsureApplication();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return 0;
    }
    switch (index) {
        case SM_CXSCREEN: return screen->geometry().width();
        case SM_CYSCREEN: return screen->geometry().height();
        default: return 0;
    }
}

void SetWindowText(HWND hwnd, const char* text) {
    SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : ""));
}

int GetWindowText(HWND hwnd, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    buffer[0] = '\0';
    if (!GetWnd(hwnd)) {
        return 0;
    }
    WPARAM capped = static_cast<WPARAM>(std::min(size, 0xFFFF));
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, capped, reinterpret_cast<LPARAM>(buffer)));
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    auto wnd = GetWnd(hwnd);
    if (!wnd || !wnd->widget) {
        return 0;
    }
    BOOL wasDisabled = wnd->widget->testAttribute(Qt::WA_ForceDisabled) ? 1 : 0;
    wnd->widget->setEnabled(enable != 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    auto wnd = GetWnd(hwnd);
    return wnd && wnd->widget && !wnd->widget->testAttribute(Qt::WA_ForceDisabled) ? 1 : 0;
}

HWND GetFocus() {
    if (QCoreApplication::instance() == nullptr) {
        return 0;
    }
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr && QApplication::activeWindow() != nullptr) {
        focus = QApplication::activeWindow()->focusWidget();
    }
    return HandleOfWidget(focus);
}

HWND SetFocus(HWND hwnd) {
    HWND previous = GetFocus();
    if (hwnd == 0) {
        if (QWidget* focus = QApplication::focusWidget()) {
            focus->clearFocus();
        }
        return previous;
    }
    auto wnd = GetWnd(hwnd);
    if (!wnd || !wnd->widget) {
        return 0;
    }
    if (wnd->widget->isWindow()) {
        wnd->widget->activateWindow();
    }
    wnd->widget->setFocus(Qt::OtherFocusReason);
    return previous;
}

HWND FindWindow(const char* className, const char* title) {
    std::string wantedClass = Upper(className);
    for (Kind kind : {Kind::Window, Kind::Dialog}) {
        for (auto& wnd : AllWindows(kind)) {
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
    }
    return 0;
}

// ---- Messages -------------------------------------------------------------------

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto wnd = GetWnd(hwnd);
    if (!wnd) {
        return 0;
    }
    CallbackGuard guard;
    switch (wnd->kind) {
        case Kind::Window:
            return wnd->wndProc != nullptr ? wnd->wndProc(hwnd, message, wParam, lParam)
                                           : DefWindowProc(hwnd, message, wParam, lParam);
        case Kind::Dialog: {
            BOOL handled = wnd->dlgProc != nullptr ? wnd->dlgProc(hwnd, message, wParam, lParam) : 0;
            if (handled != 0) {
                return handled;
            }
            return DefDialogHandling(hwnd, message, wParam, lParam);
        }
        case Kind::Control:
            return ControlMessage(*wnd, message, wParam, lParam);
        default:
            return 0;
    }
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd != 0 && !GetWnd(hwnd)) {
        return 0;
    }
    Queue().push_back(MSG{hwnd, message, wParam, lParam});
    WakeUp();
    return 1;
}

void PostQuitMessage(int code) {
    Queue().push_back(MSG{0, WM_QUIT, static_cast<WPARAM>(code), 0});
    WakeUp();
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
    if (msg == nullptr) {
        return 0;
    }
    EnsureApplication();
    DeliverStartDrop();
    for (;;) {
        FlushGraveyard();
        auto& queue = Queue();
        for (auto it = queue.begin(); it != queue.end(); ++it) {
            if (MessageMatches(*it, hwnd, first, last)) {
                *msg = *it;
                queue.erase(it);
                return msg->message == WM_QUIT ? 0 : 1;
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

BOOL TranslateMessage(const MSG* msg) {
    // Characters are queued with their keys already.
    return msg != nullptr && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? 1 : 0;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (msg == nullptr || msg->hwnd == 0) {
        return 0;
    }
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

int TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg) {
    auto object = FindObject(table);
    if (!object || object->kind != Kind::Accel || msg == nullptr || !GetWnd(hwnd)) {
        return 0;
    }
    bool keyMessage = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    bool charMessage = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!keyMessage && !charMessage) {
        return 0;
    }
    bool alt = msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSCHAR ||
               (msg->lParam & kKeyAlt) != 0;
    bool shift = (msg->lParam & kKeyShift) != 0;
    bool control = (msg->lParam & kKeyControl) != 0;
    for (const AcceleratorTemplate& entry : std::static_pointer_cast<Accel>(object)->entries) {
        bool virtualKey = (entry.flags & FVIRTKEY) != 0;
        bool wantAlt = (entry.flags & FALT) != 0;
        bool match = false;
        if (virtualKey && keyMessage) {
            match = entry.key == msg->wParam && wantAlt == alt &&
                    ((entry.flags & FSHIFT) != 0) == shift &&
                    ((entry.flags & FCONTROL) != 0) == control;
        } else if (!virtualKey && charMessage) {
            match = entry.key == msg->wParam && wantAlt == alt;
        }
        if (match) {
            SendMessage(hwnd, WM_COMMAND, entry.command, MAKELPARAM(0, 1));
            return 1;
        }
    }
    return 0;
}

}  // namespace host
