// The form in use for message boxes, the beep and the cursor; the console
// and recording forms; and the calls of the program that go through it.

#include <cstdio>
#include <string>

#include <unistd.h>

#include "host/bwcc.h"
#include "host/dos/internal.h"
#include "host/kernel.h"
#include "host/session.h"
#include "host/ui.h"

namespace host {
namespace {

Ui* g_installed = nullptr;
HCURSOR g_cursor = 0;

// The answer when nobody can press a button: Cancel when the box has one;
// for a box without OK the answer that changes nothing.
int UnattendedAnswer(UINT type) {
    switch (type & 0x0F) {
        case 0x1:  // OK, Cancel
        case 0x3:  // Yes, No, Cancel
        case 0x5:  // Retry, Cancel
            return IDCANCEL;
        case 0x2:  // Abort, Retry, Ignore
            return IDABORT;
        case 0x4:  // Yes, No
            return IDNO;
        default:
            return IDOK;
    }
}

std::string OneLine(const char* text) {
    std::string line;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        if (*p == '\r' && p[1] == '\n') {
            ++p;
            line += ' ';
        } else if (*p == '\r' || *p == '\n') {
            line += ' ';
        } else {
            line += *p;
        }
    }
    return line;
}

}  // namespace

Ui& CurrentUi() {
    static ConsoleUi console;
    return g_installed != nullptr ? *g_installed : console;
}

void InstallUi(Ui* ui) { g_installed = ui; }

namespace core {

void ResetConsole() {
    g_installed = nullptr;
    g_cursor = 0;
}

}  // namespace core

int ConsoleUi::MessageBox(HWND, const char* text, const char* caption, UINT type) {
    std::string line = OneLine(caption) + ": " + OneLine(text) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    return UnattendedAnswer(type);
}

void ConsoleUi::Beep(UINT) {
    if (isatty(STDERR_FILENO) == 1) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }
}

void ConsoleUi::ShowCursor(UINT) {}

int RecordingUi::MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    boxes.push_back(
        Box{owner, text != nullptr ? text : "", caption != nullptr ? caption : "", type});
    if (duringBox != nullptr) {
        Box copy = boxes.back();
        duringBox(copy);
    }
    if (!answers.empty()) {
        int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    return UnattendedAnswer(type);
}

void RecordingUi::Beep(UINT type) { beeps.push_back(type); }

void RecordingUi::ShowCursor(UINT cursorId) { cursors.push_back(cursorId); }

// A cursor handle is the id of the system cursor that it stands for.
HCURSOR LoadCursor(HINSTANCE, UINT id) {
    return (id == IDC_ARROW || id == IDC_WAIT) ? static_cast<HCURSOR>(id) : 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = g_cursor;
    UINT id = static_cast<UINT>(cursor);
    if (id == IDC_ARROW || id == IDC_WAIT) {
        g_cursor = cursor;
        CurrentUi().ShowCursor(id);
    }
    return previous;
}

void MessageBeep(UINT type) { CurrentUi().Beep(type); }

int BWCCMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    // A signal is ending the program (its session, most likely): nobody is
    // there to read the box. It is kept for the next start and answered as
    // nobody answering would: Cancel, else No, else OK.
    if (core::Interrupted()) {
        KeepUnshownMessage(caption != nullptr ? caption : "", text != nullptr ? text : "");
        switch (type & 0x0F) {
            case 0x1:  // OK, Cancel
            case 0x3:  // Yes, No, Cancel
            case 0x5:  // Retry, Cancel
                return IDCANCEL;
            case 0x4:  // Yes, No
                return IDNO;
            case 0x2:  // Abort, Retry, Ignore
                return IDABORT;
            default:
                return IDOK;
        }
    }
    return CurrentUi().MessageBox(owner, text, caption, type);
}

int BWCCGetVersion() { return 0x0200; }

}  // namespace host
