// The message queue and keyboard input: keys from the toolkit as key and
// character messages, posted messages, the loop's dispatching. Internal to
// host/gui.
#pragma once

#include "host/types.h"

class QKeyEvent;

namespace host::gui {

// Modifier bits that key messages carry in lParam.
constexpr LPARAM kKeyShift = LPARAM(1) << 25;
constexpr LPARAM kKeyControl = LPARAM(1) << 26;
constexpr LPARAM kKeyAlt = LPARAM(1) << 29;

// The virtual key of a toolkit key (Qt::Key), 0 for none.
WPARAM VirtualKeyOf(int key);
// A key pressed or released in a top-level window, queued as key (and
// character) messages for it.
void QueueKey(HWND hwnd, const QKeyEvent* event, bool down);
// Dispatches every queued message except the quit message; modal loops use
// it. Returns whether any was dispatched.
bool DispatchPosted();
// Wakes a loop that waits for events.
void WakeUp();

}  // namespace host::gui
