// What a screen reader learns of the host's windows, through the toolkit's
// accessibility interfaces. Internal to host/gui.
//
// Most controls are the toolkit's own widgets and keep the toolkit's
// interfaces: push buttons (with the default one marked), edit fields, lists
// with their entries, static texts. What the toolkit cannot know is supplied
// here: a dialog's members in the order they stand on the screen, its name
// (its caption, or for a dialog without one its topmost text), a dialog that
// only shows texts and asks with push buttons as an alert, radio buttons
// (which check nothing themselves) as radio buttons, a frame round radio
// buttons as the panel that groups and labels them, the command item at the
// right end of a menu bar among the bar's items, and the name of an edit
// field or list from the text that labels it in its dialog.
#pragma once

#include <QString>

#include "host/types.h"

class QObject;

namespace host::gui {

// What a widget stands for, to the accessibility layer; set on the widget
// when it is made, before the toolkit may ask for its interface.
enum class AccessKind { Window, Dialog, Radio, Shade, MenuBar, BarItem };
void MarkForAccess(QObject* widget, AccessKind kind);

// Puts the host's interfaces ahead of the toolkit's; once, after the
// application object exists.
void InstallAccessibility();

// Names the dialog's edit fields and lists after their labels: the static
// text beside (to the left of) or else above each, found by place, as a
// template may list a label after its control; the name drops the mnemonic
// "&", the blanks and a closing colon. Static texts are read without the
// blanks around them, and a dialog without a caption gives its window the
// name a screen reader reads. Again after any text of the dialog changes.
void NameControls(HWND dialog);

// Text as a screen reader should read it: without mnemonic ampersands ("&&"
// stands for "&"), without blanks around it and, for a label, without a
// closing colon.
QString ReadableText(const QString& text, bool label);

}  // namespace host::gui
