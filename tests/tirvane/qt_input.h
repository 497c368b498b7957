// Real key and mouse input to the widget behind a window, dialog or control.
#pragma once

#include <functional>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "host/gui/testing_qt.h"
#include "host/types.h"
#include "host/user.h"

namespace programtest {

// Presses and releases a key in the widget behind hwnd.
inline void PressKey(host::HWND hwnd, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString& text = QString()) {
    QWidget* widget = host::testing::WidgetOf(hwnd);
    ASSERT_NE(widget, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// Types text, one character at a time.
inline void TypeKeys(host::HWND hwnd, const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        char c = *p;
        int key = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : static_cast<int>(c);
        PressKey(hwnd, key, Qt::NoModifier, QString(QChar(c)));
    }
}

// Alt+X, as the keyboard sends it to the main window.
inline void PressAltX(host::HWND hwnd) {
    PressKey(hwnd, Qt::Key_X, Qt::AltModifier, QStringLiteral("x"));
}

// Sends `input` to an open modal dialog, then looks a moment later, from the
// dialog's own loop, whether the dialog is still there: a dialog that the
// input ended is gone by then (its loop has returned: PumpFor a little
// before reading the answer). `next` gets the answer and the dialog (which
// it must end when it is still open).
inline void ThenStillOpen(host::HWND dialog, const std::function<void()>& input,
                          const std::function<void(bool open, host::HWND dialog)>& next) {
    input();
    // Handles are given anew in every test: a timer of a test that has ended
    // must not act on a window of the next one.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QTimer::singleShot(50, [dialog, next, test]() {
        if (::testing::UnitTest::GetInstance()->current_test_info() == test) {
            next(host::IsWindow(dialog) != 0, dialog);
        }
    });
}

// Lets timers that are still pending (a ThenStillOpen of a dialog that has
// gone) run out.
inline void PumpFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

}  // namespace programtest
