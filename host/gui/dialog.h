// What the two halves of the dialog manager share: the dialogs made from
// templates (dialog.cpp) and the default dialog handling with the dialog's
// keyboard interface (defdlg.cpp). Internal to host/gui.
#pragma once

#include "host/types.h"

class QKeyEvent;
class QObject;

namespace host::gui {

// A key pressed in a dialog, in the control `in` (a widget of the dialog,
// or the dialog's own widget). The keys the dialog takes for itself
// (Enter, Escape, and the arrow keys where the control does not use them)
// go to the dialog as WM_KEYDOWN. True when the dialog took the key.
bool DialogKeyPressed(HWND dialog, QObject* in, const QKeyEvent* event);

}  // namespace host::gui
