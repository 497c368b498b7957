// Message boxes, the beep and the cursor go through one small interface, so
// that the same program code runs on a console, in tests and on a desktop.
#pragma once

#include <string>
#include <vector>

#include "host/types.h"

namespace host {

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONASTERISK = 0x0040;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class Ui {
public:
    virtual ~Ui() = default;
    // Modal; returns the id of the button pressed.
    virtual int MessageBox(HWND owner, const char* text, const char* caption, UINT type) = 0;
    virtual void Beep(UINT type) = 0;
    // IDC_ARROW or IDC_WAIT.
    virtual void ShowCursor(UINT cursorId) = 0;
};

// The form in use; the console form until another is installed.
Ui& CurrentUi();
// Installs a form (nullptr: back to the console form). Not owned.
void InstallUi(Ui* ui);

// Console form: a box is one line on standard error, caption then text;
// nobody can answer, so the answer is Cancel when the box has one, else OK.
class ConsoleUi : public Ui {
public:
    int MessageBox(HWND owner, const char* text, const char* caption, UINT type) override;
    void Beep(UINT type) override;
    void ShowCursor(UINT cursorId) override;
};

// Form for tests: records everything and answers each box from a queue;
// with the queue empty, as the console form does.
class RecordingUi : public Ui {
public:
    struct Box {
        HWND owner;
        std::string text;
        std::string caption;
        UINT type;
    };
    std::vector<Box> boxes;
    std::vector<UINT> beeps;
    std::vector<UINT> cursors;
    std::vector<int> answers;  // consumed from the front
    // Called inside each box before it returns (a test can act meanwhile).
    void (*duringBox)(const Box&) = nullptr;

    int MessageBox(HWND owner, const char* text, const char* caption, UINT type) override;
    void Beep(UINT type) override;
    void ShowCursor(UINT cursorId) override;
};

// Windowed form: a real message box over its owner window (disabled while
// the box is open), the desktop's beep and the wait cursor.
class QtUi : public Ui {
public:
    int MessageBox(HWND owner, const char* text, const char* caption, UINT type) override;
    void Beep(UINT type) override;
    void ShowCursor(UINT cursorId) override;

private:
    bool waiting_ = false;
};

}  // namespace host
