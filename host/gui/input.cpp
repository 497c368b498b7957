// The message queue and keyboard input: keys from the toolkit become key and
// character messages, posted messages wait in the queue, the program's loop
// takes them out (GetMessage) and translates accelerators.
#include <deque>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QSocketNotifier>

#include "host/console.h"
#include "host/gui/app.h"
#include "host/gui/input.h"
#include "host/gui/windows.h"
#include "host/session.h"
#include "host/ui.h"
#include "host/user.h"

namespace host {

using namespace gui;

namespace {

bool g_started = false;  // the loop has looked for a message since the reset

// The one queue shared by posted messages, keys and the quit message. New messages go on the end,
// so they are taken in the order they came unless a GetMessage filter passes some over.
std::deque<MSG>& Queue() {
    static std::deque<MSG> queue;
    return queue;
}

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Queue().push_back(MSG{hwnd, message, wParam, lParam});
}

// Decides whether GetMessage may take a message under its filter. A window of 0 accepts messages
// for any window, and first and last both 0 mean no range. The quit message passes every filter,
// so a loop that asks for one window or range still ends.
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

}  // namespace

namespace gui {

// Function keys, letters and digits run in unbroken ranges on both sides, so an offset is enough:
// Qt::Key_F5 gives 0x70 + 4 = 0x74. For a result of 0, QueueKey posts no key message, though the
// key's text may still be queued as characters.
WPARAM VirtualKeyOf(int key) {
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
        case Qt::Key_Backspace:
            return 0x08;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as Backtab; both give the same key here, and the shift bit in
        // lParam tells them apart.
        case Qt::Key_Backtab:
            return 0x09;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Shift:
            return 0x10;
        case Qt::Key_Control:
            return 0x11;
        case Qt::Key_Alt:
            return 0x12;
        case Qt::Key_Pause:
            return 0x13;
        case Qt::Key_CapsLock:
            return 0x14;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return 0x20;
        case Qt::Key_PageUp:
            return 0x21;
        case Qt::Key_PageDown:
            return 0x22;
        case Qt::Key_End:
            return 0x23;
        case Qt::Key_Home:
            return 0x24;
        case Qt::Key_Left:
            return 0x25;
        case Qt::Key_Up:
            return 0x26;
        case Qt::Key_Right:
            return 0x27;
        case Qt::Key_Down:
            return 0x28;
        case Qt::Key_Insert:
            return 0x2D;
        case Qt::Key_Delete:
            return 0x2E;
        default:
            return 0;
    }
}

// The loop's accelerator translation sees the key messages in the queue.
void QueueKey(HWND hwnd, const QKeyEvent* event, bool down) {
    Qt::KeyboardModifiers mods = event->modifiers();
    bool alt = (mods & Qt::AltModifier) != 0;
    bool control = (mods & Qt::ControlModifier) != 0;
    bool shift = (mods & Qt::ShiftModifier) != 0;
    // Alt together with Control goes out as ordinary key and character messages. The Alt bit in
    // lParam still records that Alt was down, and TranslateAccelerator reads it there.
    bool system = alt && !control;
    LPARAM lParam = 1 | (alt ? kKeyAlt : 0) | (control ? kKeyControl : 0) | (shift ? kKeyShift : 0);
    if (!down) {
        lParam |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    }
    WPARAM vk = VirtualKeyOf(event->key());
    if (vk != 0) {
        UINT message =
            down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        Post(hwnd, message, vk, lParam);
    }
    if (!down) {
        return;
    }
    QString text = event->text();
    // With Alt held the toolkit may give no text, so the character is made from the key: Alt+F
    // gives 'f', Alt+Shift+F gives 'F'. Accelerator entries that name a character rather than a
    // virtual key need this message to match.
    if (text.isEmpty() && alt) {
        int key = event->key();
        if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            text = QChar((shift ? 'A' : 'a') + (key - Qt::Key_A));
        } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            text = QChar('0' + (key - Qt::Key_0));
        }
    }
    for (QChar c : text) {
        // Only codes 1 to 0xFF are queued; a character such as U+20AC is dropped.
        if (c.unicode() != 0 && c.unicode() <= 0xFF) {
            Post(hwnd, system ? WM_SYSCHAR : WM_CHAR, c.unicode(), lParam);
        }
    }
}

bool DispatchPosted() {
    bool any = false;
    for (;;) {
        auto& queue = Queue();
        auto it = queue.begin();
        // Quit messages are stepped over and stay queued, so that the GetMessage loop outside
        // still finds them.
        while (it != queue.end() && it->message == WM_QUIT) {
            ++it;
        }
        if (it == queue.end()) {
            return any;
        }
        MSG msg = *it;
        // The message is copied and removed before it is dispatched, because its handler may post
        // more or run a loop of its own. The search then starts again from the front, so messages
        // posted meanwhile are dispatched in this same call.
        queue.erase(it);
        any = true;
        DispatchMessage(&msg);
    }
}

void WakeUp() {
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        dispatcher->wakeUp();
    }
}

// Clearing the flag makes the next GetMessage go through StartWatchingInterruptions again.
void ResetQueue() {
    Queue().clear();
    g_started = false;
}

void StartWatchingInterruptions() {
    if (g_started) {
        return;
    }
    // Set before the message box below, so that a GetMessage reached while the box is up returns
    // at the check above.
    g_started = true;
    // The signal wakes the loop through the descriptor, which stays
    // readable: once is enough.
    static QSocketNotifier* notifier = nullptr;
    // The notifier outlives a reset of the queue: it is made once, and a later start only enables
    // it again.
    if (notifier == nullptr && InterruptionFd() >= 0) {
        notifier = new QSocketNotifier(InterruptionFd(), QSocketNotifier::Read,
                                       QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, [] {
            notifier->setEnabled(false);
            // The exit code is 128 plus the signal number, so 15 gives 143.
            PostQuitMessage(128 + Interruption());
        });
    } else if (notifier != nullptr) {
        notifier->setEnabled(true);
    }
    std::vector<UnshownMessage> unshown = TakeUnshownMessages();
    if (unshown.empty()) {
        return;
    }
    std::string text = "When Tirvane was last ended by the system, it could not show:";
    for (const UnshownMessage& message : unshown) {
        text += "\r\n\r\n" + message.caption + "\r\n" + message.text;
    }
    HWND owner = 0;
    for (const auto& wnd : AllOf<TopLevel>()) {
        owner = wnd->handle;
        break;
    }
    CurrentUi().MessageBox(owner, text.c_str(), "Tirvane Was Ended", MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace gui

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A window of 0 is let through and queued, but DispatchMessage later drops such a message.
    if (hwnd != 0 && !Find<Wnd>(hwnd)) {
        return 0;
    }
    Post(hwnd, message, wParam, lParam);
    WakeUp();
    return 1;
}

void PostQuitMessage(int code) {
    Post(0, WM_QUIT, static_cast<WPARAM>(code), 0);
    WakeUp();
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
    if (msg == nullptr) {
        return 0;
    }
    // The application must exist first, since the notifier made in the next step takes it as its
    // parent.
    EnsureApplication();
    StartWatchingInterruptions();
    DeliverStartDrop();
    for (;;) {
        // Done on every round, so that widgets of windows destroyed by earlier messages are
        // deleted here, between callbacks.
        FlushGraveyard();
        auto& queue = Queue();
        for (auto it = queue.begin(); it != queue.end(); ++it) {
            if (MessageMatches(*it, hwnd, first, last)) {
                *msg = *it;
                queue.erase(it);
                return msg->message == WM_QUIT ? 0 : 1;
            }
        }
        // Sleeps until the toolkit has an event or WakeUp is called, then the queue is searched
        // again.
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
    auto accel = Find<Accel>(table);
    if (!accel || msg == nullptr || !Find<Wnd>(hwnd)) {
        return 0;
    }
    bool keyMessage = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    bool charMessage = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!keyMessage && !charMessage) {
        return 0;
    }
    // Control+Alt+X arrives as WM_KEYDOWN, so the message alone does not show Alt and the bit in
    // lParam is checked too.
    bool alt =
        msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSCHAR || (msg->lParam & kKeyAlt) != 0;
    bool shift = (msg->lParam & kKeyShift) != 0;
    bool control = (msg->lParam & kKeyControl) != 0;
    for (const AcceleratorTemplate& entry : accel->entries) {
        bool virtualKey = (entry.flags & FVIRTKEY) != 0;
        bool wantAlt = (entry.flags & FALT) != 0;
        bool match = false;
        if (virtualKey && keyMessage) {
            // All three modifiers must agree exactly: an entry for Control+S does not fire on
            // Control+Shift+S.
            match = entry.key == msg->wParam && wantAlt == alt &&
                    ((entry.flags & FSHIFT) != 0) == shift &&
                    ((entry.flags & FCONTROL) != 0) == control;
        } else if (!virtualKey && charMessage) {
            // Shift is not compared, as it already shows in the character: 'A' and 'a' are
            // different entries.
            match = entry.key == msg->wParam && wantAlt == alt;
        }
        if (match) {
            // The command is sent at once, not queued. The high word of lParam is 1, the 16-bit
            // Windows mark for a command from an accelerator.
            SendMessage(hwnd, WM_COMMAND, entry.command, MAKELPARAM(0, 1));
            return 1;
        }
    }
    return 0;
}

}  // namespace host
