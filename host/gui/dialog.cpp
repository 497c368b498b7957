// Dialogs from the program's templates: the control library's modal and
// modeless entries, the modal loop, the default dialog handling (Enter,
// Escape, the first focus, captions) and the dialog services.
#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "host/bwcc.h"
#include "host/console.h"
#include "host/gui/app.h"
#include "host/gui/caption.h"
#include "host/gui/controls.h"
#include "host/gui/input.h"
#include "host/gui/windows.h"
#include "host/ui.h"
#include "host/user.h"

namespace host {

using namespace gui;

namespace {

// The keys that the dialog handles itself: Enter and Escape in any control;
// the arrow keys in a push button or radio button (edit fields and lists
// keep their arrows).
int DialogKeyOf(const QKeyEvent* e, QObject* in) {
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return 0;
    }
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down: {
            auto* widget = qobject_cast<QWidget*>(in);
            HWND control = widget != nullptr ? HandleOfWidget(widget) : 0;
            if (!Find<Button>(control) && !Find<Radio>(control)) {
                return 0;
            }
            switch (e->key()) {
                case Qt::Key_Left:
                    return VK_LEFT;
                case Qt::Key_Up:
                    return VK_UP;
                case Qt::Key_Right:
                    return VK_RIGHT;
                default:
                    return VK_DOWN;
            }
        }
        default:
            return 0;
    }
}

// A key that the dialog handles itself (Enter, Escape): sent to the dialog
// as WM_KEYDOWN. True when handled.
bool DialogKey(HWND dialog, int virtualKey) {
    if (!Find<Dialog>(dialog)) {
        return false;
    }
    SendMessage(dialog, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 0);
    return true;
}

// A dialog or box is never minimized: some window managers (Openbox) offer
// minimizing every dialog whatever its hints say, and take the owner away
// with it. The window (and its owner) come back at once.
class StayUp : public QObject {
public:
    StayUp(QWidget* window, QWidget* owner) : QObject(window), window_(window), owner_(owner) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::WindowStateChange && window_ &&
            (window_->windowState() & Qt::WindowMinimized) != 0) {
            QTimer::singleShot(0, this, [this]() {
                if (owner_ && (owner_->windowState() & Qt::WindowMinimized) != 0) {
                    owner_->setWindowState(owner_->windowState() & ~Qt::WindowMinimized);
                    owner_->show();
                }
                if (window_) {
                    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
                    window_->show();
                    window_->raise();
                    window_->activateWindow();
                }
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> owner_;
};

class DialogWidget : public QDialog {
public:
    HWND hwnd = 0;
    int frame = 0;

    void KeepOnScreen() {
        QScreen* screen = this->screen();
        if (screen == nullptr) {
            return;
        }
        QRect available = screen->availableGeometry();
        QRect outer = frameGeometry();
        QPoint shift(0, 0);
        if (outer.right() > available.right()) shift.rx() = available.right() - outer.right();
        if (outer.bottom() > available.bottom()) shift.ry() = available.bottom() - outer.bottom();
        if (outer.left() + shift.x() < available.left())
            shift.rx() = available.left() - outer.left();
        if (outer.top() + shift.y() < available.top()) shift.ry() = available.top() - outer.top();
        if (!shift.isNull()) {
            move(pos() + shift);
        }
    }

private:
    QElapsedTimer shownAt_;

public:
protected:
    bool event(QEvent* e) override {
        CallbackGuard guard;
        return QDialog::event(e);
    }
    // Enter and Escape in any control go to the dialog's own handling first.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            int vk = DialogKeyOf(static_cast<QKeyEvent*>(e), watched);
            if (vk != 0) {
                CallbackGuard guard;
                return DialogKey(hwnd, vk);
            }
        }
        return QDialog::eventFilter(watched, e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        int vk = DialogKeyOf(e, this);
        if (vk != 0 && DialogKey(hwnd, vk)) {
            e->accept();
            return;
        }
        // Past QDialog's own Enter and Escape: the dialog manager has them.
        QWidget::keyPressEvent(e);  // NOLINT(bugprone-parent-virtual-call)
    }
    // The window manager's close goes through WM_CLOSE; Qt closes nothing.
    // A disabled dialog (a box over it is open) takes no close.
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        if (isEnabled() && Find<Wnd>(hwnd)) {
            SendMessage(hwnd, WM_CLOSE, 0, 0);
        }
    }
    void reject() override {}
    void showEvent(QShowEvent* e) override {
        QDialog::showEvent(e);
        shownAt_.start();
        KeepOnScreen();
    }
    // The window manager frames the dialog once it is shown: the frame
    // (caption included) is kept on the screen while the dialog is placed.
    void moveEvent(QMoveEvent* e) override {
        QDialog::moveEvent(e);
        if (shownAt_.isValid() && shownAt_.elapsed() < 2000) {
            KeepOnScreen();
        }
    }
    void paintEvent(QPaintEvent* e) override {
        QDialog::paintEvent(e);
        QPainter p(this);
        PaintDialogFrame(p, this, frame);
    }
};

// Dialog base units of the dialog font.
QSize BaseUnits(const QFont& font) {
    QFontMetrics fm(font);
    int width = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return QSize(std::max(1, (width / 26 + 1) / 2), std::max(1, fm.height()));
}

QRect ToPixels(const QSize& base, int x, int y, int cx, int cy) {
    return QRect(x * base.width() / 4, y * base.height() / 8, cx * base.width() / 4,
                 cy * base.height() / 8);
}

HWND CreateFromTemplate(const char* templateName, HWND owner, FARPROC proc, LPARAM param,
                        bool modal) {
    const DialogTemplate* t = FindDialogTemplate(templateName);
    if (t == nullptr || proc == nullptr) {
        return 0;
    }
    EnsureApplication();
    auto dialog = std::make_shared<Dialog>();
    HWND hwnd = AddObject(dialog);
    if (hwnd == 0) {
        return 0;
    }
    auto* widget = new DialogWidget();
    widget->hwnd = hwnd;
    TagWidget(widget, hwnd);
    dialog->widget = widget;
    dialog->dlgProc = proc;
    dialog->owner = Find<Wnd>(owner) ? owner : 0;
    dialog->className = t->dialogClass != nullptr ? t->dialogClass : "BorDlg";
    dialog->dialogStyle = t->style;
    dialog->modal = modal;
    dialog->action = TakeDialogAction();

    DWORD style = t->style;
    // The host draws every dialog's frame, and the caption of a dialog that
    // has one: a caption with a close button and nothing else.
    Qt::WindowFlags flags = Qt::Dialog | Qt::FramelessWindowHint;
    bool captioned = (style & WS_CAPTION) == WS_CAPTION;
    if (captioned || (style & (WS_DLGFRAME | DS_MODALFRAME)) != 0) {
        widget->frame = kDialogFrame;
    } else if ((style & WS_BORDER) != 0) {
        widget->frame = 1;
    }
    widget->setWindowFlags(flags);
    dialog->frame = widget->frame;
    SetTitle(*dialog, t->caption != nullptr ? t->caption : "");

    QSize base = BaseUnits(widget->font());
    QRect area = ToPixels(base, t->x, t->y, t->cx, t->cy);
    int frame = widget->frame;
    int caption = captioned ? CaptionHeight(widget->font()) : 0;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        // On a screen too small for the dialog the dialog units shrink with
        // the font, so that its caption and its buttons stay on the screen.
        QRect available = screen->availableGeometry();
        QFont font = widget->font();
        auto tooBig = [&]() {
            return area.width() + 2 * frame > available.width() ||
                   area.height() + 2 * frame + caption > available.height();
        };
        bool shrunk = false;
        while (tooBig() && font.pointSizeF() > 4) {
            font.setPointSizeF(font.pointSizeF() - 0.5);
            base = BaseUnits(font);
            area = ToPixels(base, t->x, t->y, t->cx, t->cy);
            caption = captioned ? CaptionHeight(font) : 0;
            shrunk = true;
        }
        if (shrunk) {
            widget->setFont(font);
        }
    }
    dialog->caption = caption;
    widget->setFixedSize(area.width() + 2 * frame, area.height() + 2 * frame + caption);
    CaptionBar* captionBar = captioned ? new CaptionBar(widget, frame) : nullptr;
    QPoint origin(0, 0);
    if ((style & DS_ABSALIGN) == 0 && dialog->owner != 0) {
        origin = ClientOrigin(dialog->owner);
    }
    // The template's x and y place the client area; the frame and the
    // caption lie around it.
    QPoint position = origin + area.topLeft() - dialog->ClientOffset();
    if (screen != nullptr) {
        // Keep the whole dialog, its frame and caption included, on the screen.
        QRect available = screen->availableGeometry();
        position.setX(std::max(available.left(),
                               std::min(position.x(), available.right() + 1 - widget->width())));
        position.setY(std::max(available.top(),
                               std::min(position.y(), available.bottom() + 1 - widget->height())));
    }
    widget->setGeometry(QRect(position, widget->size()));
    if (captioned) {
        auto ownerWnd = Find<Wnd>(dialog->owner);
        KeepUnminimized(widget,
                        ownerWnd && ownerWnd->widget ? ownerWnd->widget->window() : nullptr);
    }
    if (auto ownerWnd = Find<Wnd>(dialog->owner); ownerWnd && ownerWnd->widget) {
        widget->winId();
        QWidget* ownerWindow = ownerWnd->widget->window();
        ownerWindow->winId();
        if (widget->windowHandle() != nullptr && ownerWindow->windowHandle() != nullptr) {
            widget->windowHandle()->setTransientParent(ownerWindow->windowHandle());
        }
    }

    for (int i = 0; t->items != nullptr && i < t->itemCount; ++i) {
        const DialogItemTemplate& item = t->items[i];
        auto control = NewControl(item);
        HWND controlHandle = AddObject(control);
        if (controlHandle == 0) {
            break;
        }
        control->dialog = hwnd;
        dialog->controls.push_back(controlHandle);
        QWidget* cw = CreateControlWidget(*control, item, widget);
        QRect r =
            ToPixels(base, item.x, item.y, item.cx, item.cy).translated(dialog->ClientOffset());
        if (std::dynamic_pointer_cast<IconStatic>(control)) {
            cw->move(r.topLeft());
        } else {
            if (std::dynamic_pointer_cast<Radio>(control)) {
                // Room for the toolkit's wider mark, within the dialog.
                int room = area.width() + frame - r.x();
                r.setWidth(std::max(r.width(), std::min(cw->sizeHint().width(), room)));
            }
            cw->setGeometry(r);
        }
        cw->installEventFilter(widget);
    }

    // The close box is the dialog's Cancel: a dialog without a Cancel
    // button shows it greyed, as it does nothing there.
    if (captionBar != nullptr) {
        captionBar->CloseButton()->setEnabled(GetDlgItem(hwnd, IDCANCEL) != 0);
    }

    HWND firstTab = 0;
    for (HWND c : dialog->controls) {
        auto control = Find<Control>(c);
        if (control && (control->style & WS_TABSTOP) != 0 && control->widget &&
            control->widget->isEnabled() && !control->widget->isHidden()) {
            firstTab = c;
            break;
        }
    }
    BOOL setFocus;
    {
        CallbackGuard guard;
        setFocus = proc(hwnd, WM_INITDIALOG, static_cast<WPARAM>(firstTab), param);
    }
    if (!Find<Wnd>(hwnd)) {
        return 0;  // destroyed while it initialised
    }
    if (setFocus != 0) {
        // The first control that can take the focus by Tab.
        for (HWND c : dialog->controls) {
            auto control = Find<Control>(c);
            if (control && control->widget && (control->style & WS_TABSTOP) != 0 &&
                control->widget->focusPolicy() != Qt::NoFocus && control->widget->isEnabled() &&
                !control->widget->isHidden()) {
                control->widget->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    } else if (widget->focusWidget() == nullptr) {
        widget->setFocus(Qt::OtherFocusReason);
    }
    if (!modal && (style & WS_VISIBLE) != 0) {
        ShowWindow(hwnd, SW_SHOW);
    }
    return hwnd;
}

int RunModal(HWND hwnd) {
    auto dialog = Find<Dialog>(hwnd);
    if (!dialog) {
        return -1;
    }
    HWND owner = dialog->owner;
    bool disabledOwner = false;
    if (owner != 0 && IsWindowEnabled(owner)) {
        EnableWindow(owner, 0);
        disabledOwner = true;
    }
    if (!dialog->ended && dialog->widget) {
        dialog->widget->show();
        dialog->widget->raise();
        dialog->widget->activateWindow();
        dialog->RunAction();
    }
    // A signal that ends the program ends the dialog as if never shown.
    while (!dialog->ended && Interruption() == 0) {
        if (DispatchPosted()) {
            continue;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (!dialog->ended) {
        dialog->result = 0;
    }
    if (disabledOwner) {
        if (auto ownerWnd = Find<Wnd>(owner); ownerWnd && ownerWnd->widget) {
            EnableWindow(owner, 1);
            ownerWnd->widget->activateWindow();
        }
    }
    int result = dialog->result;
    QPointer<QWidget> widget = dialog->widget;
    if (Find<Wnd>(hwnd)) {
        DestroyWindow(hwnd);
    }
    // The loop has returned from every event of the dialog: it can go now.
    delete widget.data();
    return result;
}

}  // namespace

// ---- The control library's dialog entries -----------------------------------

int BWCCDialogBoxParam(HINSTANCE, const char* templateName, HWND owner, FARPROC proc,
                       LPARAM param) {
    if (TakeDialogCreationFailure()) {
        return -1;
    }
    HWND hwnd = CreateFromTemplate(templateName, owner, proc, param, true);
    if (hwnd == 0) {
        return -1;
    }
    return RunModal(hwnd);
}

int BWCCDialogBox(HINSTANCE instance, const char* templateName, HWND owner, FARPROC proc) {
    return BWCCDialogBoxParam(instance, templateName, owner, proc, 0);
}

HWND BWCCCreateDialog(HINSTANCE, const char* templateName, HWND owner, FARPROC proc) {
    if (TakeDialogCreationFailure()) {
        return 0;
    }
    return CreateFromTemplate(templateName, owner, proc, 0, false);
}

void EndDialog(HWND dialog, int result) {
    auto wnd = Find<Dialog>(dialog);
    if (!wnd) {
        return;
    }
    wnd->ended = true;
    wnd->result = result;
    if (!wnd->modal && wnd->widget) {
        wnd->widget->hide();
    }
    WakeUp();
}

// ---- The dialog's procedure and default handling ------------------------------

namespace gui {

void KeepUnminimized(QWidget* window, QWidget* owner) { new StayUp(window, owner); }

namespace {

// The control that an arrow key moves to from `from`: the next (or the
// previous) control of its group that can take the focus, round within the
// group. A group runs from a control marked WS_GROUP (or the first control)
// to the control before the next one so marked. 0 when there is none.
HWND NextInGroup(const Dialog& dialog, HWND from, bool backwards) {
    const std::vector<HWND>& controls = dialog.controls;
    int count = static_cast<int>(controls.size());
    int at = -1;
    for (int i = 0; i < count; ++i) {
        if (controls[static_cast<std::size_t>(i)] == from) {
            at = i;
        }
    }
    if (at < 0) {
        return 0;
    }
    auto startsGroup = [&](int i) {
        auto control = Find<Control>(controls[static_cast<std::size_t>(i)]);
        return i == 0 || (control && (control->style & WS_GROUP) != 0);
    };
    int first = at;
    while (!startsGroup(first)) {
        --first;
    }
    int end = at + 1;
    while (end < count && !startsGroup(end)) {
        ++end;
    }
    int size = end - first;
    for (int step = 1; step < size; ++step) {
        int offset =
            backwards ? (at - first - step + size * step) % size : (at - first + step) % size;
        HWND candidate =
            controls[static_cast<std::size_t>(first) + static_cast<std::size_t>(offset)];
        auto control = Find<BasicControl>(candidate);
        if (control && control->Focusable() && control->widget &&
            control->widget->isVisibleTo(dialog.widget) && control->widget->isEnabled()) {
            return candidate;
        }
    }
    return 0;
}

// An arrow key: the focus moves on within the group; a radio button that
// it reaches is chosen, as a click chooses it.
void ArrowKey(Dialog& dialog, bool backwards) {
    HWND hwnd = dialog.handle;
    HWND next = NextInGroup(dialog, GetFocus(), backwards);
    if (next == 0) {
        return;
    }
    SetFocus(next);
    if (auto radio = Find<Radio>(next)) {
        SendMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(radio->id & 0xFFFF),
                    MAKELPARAM(static_cast<WORD>(next), BN_CLICKED));
    }
}

// What the dialog does with a message its procedure left (returned 0).
LRESULT DefaultDialogHandling(Dialog& dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = dialog.handle;
    if (!dialog.widget) {
        return 0;
    }
    LRESULT result = 0;
    if (TitleMessage(dialog, message, wParam, lParam, result)) {
        return result;
    }
    switch (message) {
        case WM_CLOSE: {
            HWND cancel = GetDlgItem(hwnd, IDCANCEL);
            SendMessage(hwnd, WM_COMMAND, IDCANCEL,
                        MAKELPARAM(static_cast<WORD>(cancel), BN_CLICKED));
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                // The push button with the focus, else the default button.
                HWND button = 0;
                int id = IDOK;
                auto focus = Find<Button>(GetFocus());
                if (focus && focus->dialog == hwnd) {
                    button = focus->handle;
                    id = focus->id;
                } else {
                    for (HWND c : dialog.controls) {
                        auto control = Find<Button>(c);
                        if (control && control->defaultButton) {
                            button = c;
                            id = control->id;
                            break;
                        }
                    }
                    if (button == 0) {
                        button = GetDlgItem(hwnd, IDOK);
                    }
                }
                if (button != 0 && !IsWindowEnabled(button)) {
                    QApplication::beep();
                    return 0;
                }
                SendMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(id & 0xFFFF),
                            MAKELPARAM(static_cast<WORD>(button), BN_CLICKED));
            } else if (wParam == VK_ESCAPE) {
                HWND cancel = GetDlgItem(hwnd, IDCANCEL);
                SendMessage(hwnd, WM_COMMAND, IDCANCEL,
                            MAKELPARAM(static_cast<WORD>(cancel), BN_CLICKED));
            } else if (wParam == VK_UP || wParam == VK_LEFT || wParam == VK_DOWN ||
                       wParam == VK_RIGHT) {
                ArrowKey(dialog, wParam == VK_UP || wParam == VK_LEFT);
            }
            return 0;
        default:
            return 0;
    }
}

}  // namespace

// The program's dialog procedure first; the default handling when it
// returns 0.
LRESULT Dialog::Procedure(UINT message, WPARAM wParam, LPARAM lParam) {
    BOOL handled = dlgProc != nullptr ? dlgProc(handle, message, wParam, lParam) : 0;
    if (handled != 0) {
        return handled;
    }
    // The procedure may have destroyed the dialog.
    auto self = Find<Dialog>(handle);
    return self ? DefaultDialogHandling(*self, message, wParam, lParam) : 0;
}

QSize Dialog::ClientSize() const {
    return QSize(widget->width() - 2 * frame, widget->height() - 2 * frame - caption);
}

void Dialog::Place(int x, int y, int width, int height) {
    QWidget* w = widget;
    QSize frameExtra = w->frameGeometry().size() - w->size();
    QSize size(std::max(0, width - frameExtra.width()), std::max(0, height - frameExtra.height()));
    w->move(x, y);
    w->setFixedSize(size);
}

void Dialog::Destroying() {
    for (HWND control : controls) {
        RemoveObject(control);
    }
    ended = true;
    WakeUp();
}

void Dialog::Shown(int command) {
    if (!modal && command != SW_HIDE) {
        RunAction();
    }
}

void Dialog::RunAction() {
    if (actionDone || !action) {
        return;
    }
    actionDone = true;
    auto run = action;
    HWND self = handle;
    QCoreApplication::processEvents();
    run(self);
}

}  // namespace gui

// ---- Dialog services ----------------------------------------------------------------

HWND GetDlgItem(HWND dialog, int id) {
    auto wnd = Find<Dialog>(dialog);
    if (!wnd) {
        return 0;
    }
    for (HWND c : wnd->controls) {
        auto control = Find<Control>(c);
        if (control && (control->id & 0xFFFF) == (id & 0xFFFF)) {
            return c;
        }
    }
    return 0;
}

int GetDlgCtrlID(HWND control) {
    auto wnd = Find<Control>(control);
    return wnd ? wnd->id : 0;
}

void SetDlgItemText(HWND dialog, int id, const char* text) {
    HWND control = GetDlgItem(dialog, id);
    if (control != 0) {
        SendMessage(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : ""));
    }
}

int GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    buffer[0] = '\0';
    HWND control = GetDlgItem(dialog, id);
    if (control == 0) {
        return 0;
    }
    WPARAM capped = static_cast<WPARAM>(std::min(size, 0xFFFF));
    return static_cast<int>(
        SendMessage(control, WM_GETTEXT, capped, reinterpret_cast<LPARAM>(buffer)));
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control != 0 ? SendMessage(control, message, wParam, lParam) : 0;
}

}  // namespace host
