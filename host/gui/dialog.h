// What the two halves of the dialog manager share: the dialogs made from
// templates (dialog.cpp) and the default dialog handling with the dialog's
// keyboard interface (defdlg.cpp). Internal to host/gui.
#pragma once

#include "host/types.h"

class QKeyEvent;
class QObject;

namespace host::gui {

struct Dialog;

// A key pressed in a dialog, in the control `in` (a widget of the dialog,
// or the dialog's own widget), before the control sees it. The dialog asks
// the control which keys it keeps (WM_GETDLGCODE) and takes the others of
// its keys: Tab, Enter, Escape and the arrow keys go to the dialog as
// WM_KEYDOWN, its procedure first; a mnemonic presses its button. True when
// the dialog took the key.
bool DialogKeyPressed(HWND dialog, QObject* in, const QKeyEvent* event);

// The control that Tab moves the focus to from `from` (0: from before the
// first control), Shift+Tab backwards: the next control marked WS_TABSTOP
// that is shown, enabled and not static, round the dialog. 0 for none.
HWND NextTabItem(const Dialog& dialog, HWND from, bool backwards);
// Gives a control the focus as the keyboard does (Tab, or the first focus
// of a dialog); a control that takes EM_SETSEL has its text all selected.
void FocusByKeyboard(HWND control, bool backwards);

}  // namespace host::gui
