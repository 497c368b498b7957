// The default dialog handling, DefDlgProc's work: what a dialog does with
// the messages its procedure leaves, and the dialog's keyboard interface.
//
// A key pressed in a dialog reaches the keyboard interface before the
// control with the focus sees it. The interface asks that control which
// keys it keeps (WM_GETDLGCODE) and never looks at its class: an edit field
// keeps its arrows and characters, a list its arrows, a button nothing. The
// keys the dialog takes go to the dialog as WM_KEYDOWN, its procedure
// first; what the procedure leaves the default handling does: Tab and
// Shift+Tab move to the next or previous tab stop (WM_NEXTDLGCTL), the
// arrow keys move within a group and choose the radio buttons they reach,
// Enter presses the push button with the focus or else the default one
// (DM_GETDEFID), and Escape is Cancel. A mnemonic (Alt and a letter, or the
// letter alone where the control takes no characters) presses its button.
#include <QApplication>
#include <QKeyEvent>

#include "host/ascii.h"
#include "host/bwcc.h"
#include "host/gui/controls.h"
#include "host/gui/dialog.h"
#include "host/gui/input.h"
#include "host/gui/windows.h"
#include "host/ui.h"
#include "host/user.h"

namespace host::gui {

namespace {

// The position of a control in the dialog's template order; the number of
// controls for none.
std::size_t IndexOf(const Dialog& dialog, HWND control) {
    std::size_t count = dialog.controls.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (dialog.controls[i] == control) {
            return i;
        }
    }
    return count;
}

// Whether the keyboard can give the control the focus: shown, enabled and
// not a static control.
bool TakesFocus(const Dialog& dialog, HWND control) {
    auto wnd = Find<Control>(control);
    return wnd && wnd->widget && wnd->widget->isVisibleTo(dialog.widget) &&
           wnd->widget->isEnabled() && (DialogCode(control) & DLGC_STATIC) == 0;
}

// The control that an arrow key moves to from `from`: the next (or the
// previous) control of its group that can take the focus, round within the
// group. A group runs from a control marked WS_GROUP (or the first control)
// to the control before the next one so marked. 0 when there is none.
HWND NextInGroup(const Dialog& dialog, HWND from, bool backwards) {
    const std::vector<HWND>& controls = dialog.controls;
    std::size_t count = controls.size();
    std::size_t at = IndexOf(dialog, from);
    if (at == count) {
        return 0;
    }
    auto startsGroup = [&](std::size_t i) {
        auto control = Find<Control>(controls[i]);
        return i == 0 || (control && (control->style & WS_GROUP) != 0);
    };
    std::size_t first = at;
    while (!startsGroup(first)) {
        --first;
    }
    std::size_t end = at + 1;
    while (end < count && !startsGroup(end)) {
        ++end;
    }
    std::size_t size = end - first;
    for (std::size_t step = 1; step < size; ++step) {
        std::size_t offset =
            backwards ? (at - first + size - step) % size : (at - first + step) % size;
        HWND candidate = controls[first + offset];
        if (TakesFocus(dialog, candidate)) {
            return candidate;
        }
    }
    return 0;
}

// An arrow key: the focus moves on within the group; a radio button that
// it reaches is chosen, as a click chooses it.
void ArrowKey(Dialog& dialog, bool backwards) {
    HWND next = NextInGroup(dialog, GetFocus(), backwards);
    if (next == 0) {
        return;
    }
    SetFocus(next);
    if ((DialogCode(next) & DLGC_RADIOBUTTON) != 0) {
        Notify(next, BN_CLICKED);
    }
}

// Enter: the push button with the focus, else the dialog's default push
// button, else OK. A disabled button is not pressed: a beep instead.
void EnterKey(Dialog& dialog) {
    HWND hwnd = dialog.handle;
    HWND focus = GetFocus();
    auto focused = Find<Control>(focus);
    HWND button = 0;
    int id = IDOK;
    if (focused && focused->dialog == hwnd &&
        (DialogCode(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0) {
        button = focus;
        id = focused->id;
    } else {
        LRESULT defaultId = SendMessage(hwnd, DM_GETDEFID, 0, 0);
        if (HIWORD(defaultId) == DC_HASDEFID) {
            id = LOWORD(defaultId);
        }
        button = GetDlgItem(hwnd, id);
    }
    if (button != 0 && !IsWindowEnabled(button)) {
        QApplication::beep();
        return;
    }
    SendMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(id & 0xFFFF),
                MAKELPARAM(static_cast<WORD>(button), BN_CLICKED));
}

// Escape and the close box: the Cancel command, whether or not the dialog
// has a Cancel button.
void CancelCommand(HWND hwnd) {
    HWND cancel = GetDlgItem(hwnd, IDCANCEL);
    SendMessage(hwnd, WM_COMMAND, IDCANCEL, MAKELPARAM(static_cast<WORD>(cancel), BN_CLICKED));
}

// WM_NEXTDLGCTL: the focus to a given control of the dialog, or on to the
// next (previous) tab stop.
void NextControl(Dialog& dialog, WPARAM wParam, LPARAM lParam) {
    if (LOWORD(lParam) != 0) {
        HWND control = static_cast<HWND>(wParam);
        if (IndexOf(dialog, control) < dialog.controls.size() && TakesFocus(dialog, control)) {
            FocusByKeyboard(control, false);
        }
        return;
    }
    bool backwards = wParam != 0;
    HWND next = NextTabItem(dialog, GetFocus(), backwards);
    if (next != 0) {
        FocusByKeyboard(next, backwards);
    }
}

// DM_SETDEFID: the old default push button looks like any other again, the
// new one like the default.
void SetDefaultId(Dialog& dialog, WORD id) {
    HWND hwnd = dialog.handle;
    if (dialog.hasDefaultId) {
        HWND old = GetDlgItem(hwnd, dialog.defaultId);
        if ((DialogCode(old) & DLGC_DEFPUSHBUTTON) != 0) {
            SendMessage(old, BM_SETSTYLE, static_cast<WPARAM>(BS_PUSHBUTTON), 1);
        }
    }
    dialog.hasDefaultId = true;
    dialog.defaultId = id;
    HWND button = GetDlgItem(hwnd, id);
    if ((DialogCode(button) & DLGC_UNDEFPUSHBUTTON) != 0) {
        SendMessage(button, BM_SETSTYLE, static_cast<WPARAM>(BS_DEFPUSHBUTTON), 1);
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
        case WM_CLOSE:
            CancelCommand(hwnd);
            return 0;
        case WM_KEYDOWN:
            switch (wParam) {
                case VK_TAB:
                    SendMessage(hwnd, WM_NEXTDLGCTL, (lParam & kKeyShift) != 0 ? 1 : 0, 0);
                    break;
                case VK_RETURN:
                    EnterKey(dialog);
                    break;
                case VK_ESCAPE:
                    CancelCommand(hwnd);
                    break;
                case VK_UP:
                case VK_LEFT:
                case VK_DOWN:
                case VK_RIGHT:
                    ArrowKey(dialog, wParam == VK_UP || wParam == VK_LEFT);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_NEXTDLGCTL:
            NextControl(dialog, wParam, lParam);
            return 0;
        case DM_GETDEFID:
            return dialog.hasDefaultId ? MAKELPARAM(dialog.defaultId, DC_HASDEFID) : 0;
        case DM_SETDEFID:
            SetDefaultId(dialog, wParam);
            return 1;
        default:
            return 0;
    }
}

// ---- Mnemonics ----------------------------------------------------------------

// The mnemonic that a control's text marks with "&" (lower case), or 0.
// "&&" stands for the character itself.
char MnemonicOf(HWND control) {
    char text[256];
    GetWindowText(control, text, sizeof text);
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '&') {
            continue;
        }
        ++p;
        if (*p != '&') {
            return AsciiLower(*p);
        }
    }
    return 0;
}

// A mnemonic typed in the dialog: the next button, from the focus on and
// round the dialog, whose text marks that letter. A radio button takes the
// focus and is chosen, as a click chooses it; a push button is pressed.
// Only buttons have mnemonics here: a static text shows its "&" as it
// stands (a path may hold one). False when no button has the mnemonic.
bool Mnemonic(Dialog& dialog, HWND focus, char letter) {
    std::size_t count = dialog.controls.size();
    std::size_t at = IndexOf(dialog, focus);
    for (std::size_t step = 1; step <= count; ++step) {
        HWND control = dialog.controls[at == count ? step - 1 : (at + step) % count];
        LRESULT code = DialogCode(control);
        if ((code & DLGC_BUTTON) == 0 || !TakesFocus(dialog, control) ||
            MnemonicOf(control) != letter) {
            continue;
        }
        if ((code & DLGC_RADIOBUTTON) != 0) {
            SetFocus(control);
        }
        Notify(control, BN_CLICKED);
        return true;
    }
    return false;
}

}  // namespace

// ---- The keyboard interface ------------------------------------------------------

bool DialogKeyPressed(HWND dialog, QObject* in, const QKeyEvent* event) {
    auto wnd = Find<Dialog>(dialog);
    if (!wnd) {
        return false;
    }
    Qt::KeyboardModifiers modifiers = event->modifiers();
    if ((modifiers & (Qt::ControlModifier | Qt::MetaModifier)) != 0) {
        return false;
    }
    bool alt = (modifiers & Qt::AltModifier) != 0;
    // The control asked: the one the key was pressed in, or none when the
    // dialog itself has the focus.
    auto* widget = qobject_cast<QWidget*>(in);
    HWND focus = widget != nullptr ? HandleOfWidget(widget) : 0;
    if (auto control = Find<Control>(focus); !control || control->dialog != dialog) {
        focus = 0;
    }
    WPARAM key = VirtualKeyOf(event->key());
    if (key == 0) {
        return false;
    }
    LRESULT code = DialogCode(focus, key);
    if ((code & DLGC_WANTALLKEYS) != 0) {
        return false;
    }
    bool dialogKey = false;
    switch (key) {
        case VK_TAB:
            dialogKey = (code & DLGC_WANTTAB) == 0;
            break;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            dialogKey = (code & DLGC_WANTARROWS) == 0;
            break;
        case VK_RETURN:
        case VK_ESCAPE:
            dialogKey = true;
            break;
        default:
            break;
    }
    if (dialogKey) {
        if (alt) {
            return false;
        }
        LPARAM keyData = 1 | ((modifiers & Qt::ShiftModifier) != 0 ? kKeyShift : 0);
        SendMessage(dialog, WM_KEYDOWN, key, keyData);
        return true;
    }
    bool letter = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
    if (letter && (alt || (code & DLGC_WANTCHARS) == 0)) {
        return Mnemonic(*wnd, focus, AsciiLower(static_cast<char>(key)));
    }
    return false;
}

// ---- Tab stops ---------------------------------------------------------------------

HWND NextTabItem(const Dialog& dialog, HWND from, bool backwards) {
    const std::vector<HWND>& controls = dialog.controls;
    std::size_t count = controls.size();
    std::size_t at = IndexOf(dialog, from);
    for (std::size_t step = 1; step <= count; ++step) {
        std::size_t i;
        if (at == count) {
            i = backwards ? count - step : step - 1;
        } else {
            i = backwards ? (at + count - step) % count : (at + step) % count;
        }
        auto control = Find<Control>(controls[i]);
        if (control && (control->style & WS_TABSTOP) != 0 && TakesFocus(dialog, controls[i])) {
            return controls[i];
        }
    }
    return 0;
}

void FocusByKeyboard(HWND control, bool backwards) {
    auto wnd = Find<Control>(control);
    if (!wnd || !wnd->widget) {
        return;
    }
    wnd->widget->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    if ((DialogCode(control) & DLGC_HASSETSEL) != 0) {
        SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    }
}

// ---- The dialog's procedure ----------------------------------------------------------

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
