// The application object, the lifetimes of widgets, text conversion and
// icon pictures, shared by every part of the windowed platform. Internal to
// host/gui.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QPixmap>
#include <QString>

#include "host/resource.h"
#include "host/types.h"

class QWidget;

namespace host::gui {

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

QString ToQt(const char* text);
QString ToQt(const QByteArray& text);
// Copies at most size - 1 bytes and a zero; the count copied.
int CopyOut(const QByteArray& text, char* buffer, int size);

QPixmap IconPixmap(const IconTemplate* icon);

// A dialog or message box that the window manager minimizes comes back at
// once, with its owner.
void KeepUnminimized(QWidget* window, QWidget* owner);

// The window a dialog or message box has ended over gets the activation
// back once the events of its end are done, and only if the window system
// has not returned it by then, the window is shown and enabled, and no
// other dialog or box of the program is up: a request for a window that
// something stands over would leave it marked for attention (Wayland
// compositors mark it urgent) while the user answers the next question.
void ActivateWhenIdle(QWidget* window);

// ---- Files named at start -----------------------------------------------------

// Files named on the command line (host paths or file URLs) reach the
// program as a drop onto its window: the first time the message loop looks
// for a message, they are posted as WM_DROPFILES to the top-level window
// that accepts dropped files; when none does, they are let go.
void DropWhenLoopStarts(std::vector<std::string> entries);
void DeliverStartDrop();

// ---- Interruptions --------------------------------------------------------------

// The first time the loop looks for a message: a signal that interrupts
// the program (see CatchInterruptions) ends it from then on, modal dialogs
// and boxes closing as Cancel, with the shell's status for the signal; and
// the messages that a run ended so could not show are shown now.
void StartWatchingInterruptions();

// ---- Test seams -------------------------------------------------------------

// The action queued for the next dialog, or none.
std::function<void(HWND)> TakeDialogAction();
// True (once per failure asked for) when the next dialog creation must fail.
bool TakeDialogCreationFailure();

// Each part of the platform empties its own tables here; the host's reset
// calls them all.
void ResetQueue();
void ResetClasses();
void ResetHelp();

}  // namespace host::gui
