// Dialogs from the program's templates: the control library's modal and
// modeless entries, a dialog made in three steps (its layout, its controls,
// its initialisation), the modal loop and the dialog services. What a dialog
// does with the messages its procedure leaves is in defdlg.cpp.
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
#include "host/gui/access.h"
#include "host/gui/app.h"
#include "host/gui/caption.h"
#include "host/gui/controls.h"
#include "host/gui/dialog.h"
#include "host/gui/input.h"
#include "host/gui/windows.h"
#include "host/ui.h"
#include "host/user.h"

namespace host {

using namespace gui;

namespace {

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
    DialogWidget() { MarkForAccess(this, AccessKind::Dialog); }
    HWND hwnd = 0;
    int frame = 0;
    CaptionBar* captionBar = nullptr;  // a captioned dialog's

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

protected:
    bool event(QEvent* e) override {
        CallbackGuard guard;
        return QDialog::event(e);
    }
    // A key pressed in a control: the dialog's keyboard interface first.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            CallbackGuard guard;
            if (DialogKeyPressed(hwnd, watched, static_cast<QKeyEvent*>(e))) {
                return true;
            }
        }
        return QDialog::eventFilter(watched, e);
    }
    // A key that reaches the dialog's own widget: sent to it, or left by
    // the control that has the focus. That control is asked again, and
    // answers as before.
    void keyPressEvent(QKeyEvent* e) override {
        QWidget* focus = focusWidget();
        if (DialogKeyPressed(hwnd, focus != nullptr ? focus : this, e)) {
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

private:
    QElapsedTimer shownAt_;
};

// ---- Layout ---------------------------------------------------------------------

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

// The dialog's frame and caption drawn by the host, its size from the
// template in dialog units (smaller units on a screen too small for it),
// and its place: the template's x and y place the client area, relative to
// the owner's client area unless DS_ABSALIGN, and the whole dialog stays on
// the screen. Gives the base units that the controls are laid out in.
QSize LayOut(const DialogTemplate& t, Dialog& dialog, DialogWidget* widget) {
    DWORD style = t.style;
    // The host draws every dialog's frame, and the caption of a dialog that
    // has one: a caption with a close button and nothing else.
    bool captioned = (style & WS_CAPTION) == WS_CAPTION;
    if (captioned || (style & (WS_DLGFRAME | DS_MODALFRAME)) != 0) {
        widget->frame = kDialogFrame;
    } else if ((style & WS_BORDER) != 0) {
        widget->frame = 1;
    }
    widget->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog.frame = widget->frame;

    QSize base = BaseUnits(widget->font());
    QRect area = ToPixels(base, t.x, t.y, t.cx, t.cy);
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
            area = ToPixels(base, t.x, t.y, t.cx, t.cy);
            caption = captioned ? CaptionHeight(font) : 0;
            shrunk = true;
        }
        if (shrunk) {
            widget->setFont(font);
        }
    }
    dialog.caption = caption;
    widget->setFixedSize(area.width() + 2 * frame, area.height() + 2 * frame + caption);
    if (captioned) {
        widget->captionBar = new CaptionBar(widget, frame);
    }
    QPoint origin(0, 0);
    if ((style & DS_ABSALIGN) == 0 && dialog.owner != 0) {
        origin = ClientOrigin(dialog.owner);
    }
    // The frame and the caption lie around the client area.
    QPoint position = origin + area.topLeft() - dialog.ClientOffset();
    if (screen != nullptr) {
        // Keep the whole dialog, its frame and caption included, on the screen.
        QRect available = screen->availableGeometry();
        position.setX(std::max(available.left(),
                               std::min(position.x(), available.right() + 1 - widget->width())));
        position.setY(std::max(available.top(),
                               std::min(position.y(), available.bottom() + 1 - widget->height())));
    }
    widget->setGeometry(QRect(position, widget->size()));
    return base;
}

// A captioned dialog comes back at once when the window manager minimizes
// it; every dialog is the transient of its owner's window.
void TieToOwner(const Dialog& dialog, DialogWidget* widget) {
    auto ownerWnd = Find<Wnd>(dialog.owner);
    QWidget* ownerWindow = ownerWnd && ownerWnd->widget ? ownerWnd->widget->window() : nullptr;
    if (dialog.caption > 0) {
        KeepUnminimized(widget, ownerWindow);
    }
    if (ownerWindow != nullptr) {
        widget->winId();
        ownerWindow->winId();
        if (widget->windowHandle() != nullptr && ownerWindow->windowHandle() != nullptr) {
            widget->windowHandle()->setTransientParent(ownerWindow->windowHandle());
        }
    }
}

// ---- Controls --------------------------------------------------------------------

// The template's controls, in its order, each placed in the client area.
void CreateControls(const DialogTemplate& t, Dialog& dialog, DialogWidget* widget,
                    const QSize& base) {
    int clientRight = dialog.frame + dialog.ClientSize().width();
    for (int i = 0; t.items != nullptr && i < t.itemCount; ++i) {
        const DialogItemTemplate& item = t.items[i];
        auto control = NewControl(item);
        HWND controlHandle = AddObject(control);
        if (controlHandle == 0) {
            break;
        }
        control->dialog = dialog.handle;
        dialog.controls.push_back(controlHandle);
        QWidget* cw = CreateControlWidget(*control, item, widget);
        control->PlaceCreated(
            ToPixels(base, item.x, item.y, item.cx, item.cy).translated(dialog.ClientOffset()),
            clientRight);
        cw->installEventFilter(widget);
        // The first default push button is the dialog's default.
        if (!dialog.hasDefaultId && (DialogCode(controlHandle) & DLGC_DEFPUSHBUTTON) != 0) {
            dialog.hasDefaultId = true;
            dialog.defaultId = static_cast<WORD>(item.id);
        }
    }
    // The close box is the dialog's Cancel: a dialog without a Cancel
    // button shows it greyed, as it does nothing there.
    if (widget->captionBar != nullptr) {
        widget->captionBar->CloseButton()->setEnabled(GetDlgItem(dialog.handle, IDCANCEL) != 0);
    }
}

// ---- Initialisation --------------------------------------------------------------

// WM_INITDIALOG, with the first control marked WS_TABSTOP in wParam; when
// the procedure returns nonzero, the first control that Tab reaches gets
// the focus. False when the procedure destroyed the dialog.
bool Initialise(Dialog& dialog, FARPROC proc, LPARAM param) {
    HWND hwnd = dialog.handle;
    HWND firstTab = 0;
    for (HWND c : dialog.controls) {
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
        return false;
    }
    if (setFocus != 0) {
        FocusByKeyboard(NextTabItem(dialog, 0, false), false);
    } else if (dialog.widget->focusWidget() == nullptr) {
        dialog.widget->setFocus(Qt::OtherFocusReason);
    }
    return true;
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
    SetTitle(*dialog, t->caption != nullptr ? t->caption : "");

    QSize base = LayOut(*t, *dialog, widget);
    TieToOwner(*dialog, widget);
    CreateControls(*t, *dialog, widget, base);
    if (!Initialise(*dialog, proc, param)) {
        return 0;  // destroyed while it initialised
    }
    NameControls(hwnd);
    if (!modal && (t->style & WS_VISIBLE) != 0) {
        ShowWindow(hwnd, SW_SHOW);
    }
    return hwnd;
}

// ---- The modal loop --------------------------------------------------------------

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
            ActivateWhenIdle(ownerWnd->widget->window());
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

// ---- The dialog object ----------------------------------------------------------------

namespace gui {

void KeepUnminimized(QWidget* window, QWidget* owner) { new StayUp(window, owner); }

void ActivateWhenIdle(QWidget* window) {
    // A Wayland compositor gives the focus back to the window under one that
    // goes; a request of ours could only come before it does and leave the
    // window marked urgent.
    if (window == nullptr || QGuiApplication::platformName() == QLatin1String("wayland")) {
        return;
    }
    QPointer<QWidget> target = window;
    QTimer::singleShot(0, window, [target]() {
        if (!target || !target->isVisible() || !target->isEnabled() || target->isActiveWindow()) {
            return;
        }
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (const QWidget* other : windows) {
            if (other != target && other->isVisible() && other->windowType() == Qt::Dialog) {
                return;
            }
        }
        target->activateWindow();
    });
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
