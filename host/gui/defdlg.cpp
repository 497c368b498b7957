// The default dialog handling, DefDlgProc's work: what a dialog does with
// the messages its procedure leaves (closing, the keys the dialog takes for
// itself), and the dialog's keyboard interface, which decides which keys
// those are.
#include <QApplication>
#include <QKeyEvent>

#include "host/bwcc.h"
#include "host/gui/controls.h"
#include "host/gui/dialog.h"
#include "host/gui/windows.h"
#include "host/ui.h"
#include "host/user.h"

namespace host::gui {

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
        HWND candidate = controls[static_cast<std::size_t>(first + offset)];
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

bool DialogKeyPressed(HWND dialog, QObject* in, const QKeyEvent* event) {
    int virtualKey = DialogKeyOf(event, in);
    if (virtualKey == 0 || !Find<Dialog>(dialog)) {
        return false;
    }
    SendMessage(dialog, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 0);
    return true;
}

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

}  // namespace host::gui
