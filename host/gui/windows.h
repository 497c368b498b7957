// The window objects: a top-level window, a dialog and a control are each a
// type of their own behind a handle, with the procedure of their kind and
// the services every window has. Internal to host/gui.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include "host/gui/objects.h"
#include "host/user.h"

namespace host::gui {

// What every window has: its widget, its class name and its text.
struct Wnd : Named<HWND> {
    QPointer<QWidget> widget;
    std::string className;
    // The last text the program set, as given and as shown; a text read back
    // unchanged comes back byte for byte.
    QByteArray rawText;
    QString shownText;
    bool textSet = false;

    // A message sent to the window: its kind's procedure.
    virtual LRESULT Procedure(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // DefWindowProc: the default handling of a top-level window (its title,
    // closing, dropped files, the system keys).
    virtual LRESULT DefaultProcedure(UINT message, WPARAM wParam, LPARAM lParam);
    // A control (inside a dialog) rather than a window of its own.
    virtual bool IsChild() const { return false; }
    // A dialog shown without a modal loop of its own.
    virtual bool IsModeless() const { return false; }
    // The window that owns this one (dialogs), or 0.
    virtual HWND Owner() const { return 0; }
    // Where the client area starts inside the widget, and its size.
    virtual QPoint ClientOffset() const { return QPoint(0, 0); }
    virtual QSize ClientSize() const;
    // MoveWindow: outer rectangle, in screen coordinates for windows and in
    // client coordinates of the dialog for controls.
    virtual void Place(int x, int y, int width, int height);
    // After WM_DESTROY, before the handle goes: lets go of what the window
    // owns.
    virtual void Destroying() {}
    // ShowWindow has shown or hidden the window.
    virtual void Shown(int /*command*/) {}
};

// A window of a registered class, with its menu bar.
struct TopLevel : Wnd {
    WindowProc wndProc = nullptr;
    HMENU menu = 0;
    bool acceptsDrops = false;

    LRESULT Procedure(UINT message, WPARAM wParam, LPARAM lParam) override;
    QPoint ClientOffset() const override;
    QSize ClientSize() const override;
    void Destroying() override;
};

// A dialog made from a template: the program's dialog procedure first, the
// default dialog handling for what it leaves.
struct Dialog : Wnd {
    DialogProc dlgProc = nullptr;
    HWND owner = 0;
    std::vector<HWND> controls;  // template order
    // The default push button's id (DM_GETDEFID, DM_SETDEFID): at first
    // the control that answers DLGC_DEFPUSHBUTTON.
    bool hasDefaultId = false;
    WORD defaultId = 0;
    DWORD dialogStyle = 0;
    int frame = 0;    // width of the frame drawn by the dialog itself
    int caption = 0;  // height of the caption bar drawn by the dialog
    bool modal = false;
    bool ended = false;
    int result = 0;
    std::function<void(HWND)> action;  // test seam: run once shown
    bool actionDone = false;

    LRESULT Procedure(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool IsModeless() const override { return !modal; }
    HWND Owner() const override { return owner; }
    QPoint ClientOffset() const override { return QPoint(frame, frame + caption); }
    QSize ClientSize() const override;
    void Place(int x, int y, int width, int height) override;
    void Destroying() override;
    void Shown(int command) override;
    // Runs the test seam's action once, if there is one.
    void RunAction();
};

// A control of a dialog; each class of control derives from it with its
// own procedure (host/gui/controls.h).
struct Control : Wnd {
    HWND dialog = 0;
    int id = 0;
    DWORD style = 0;

    // The control's class procedure; nothing for a control without a widget.
    LRESULT Procedure(UINT message, WPARAM wParam, LPARAM lParam) final;
    // DefWindowProc on a control is its class procedure.
    LRESULT DefaultProcedure(UINT message, WPARAM wParam, LPARAM lParam) override {
        return Procedure(message, wParam, lParam);
    }
    bool IsChild() const override { return true; }
    void Place(int x, int y, int width, int height) override;

protected:
    virtual LRESULT ClassProcedure(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// ---- Widgets and handles ------------------------------------------------------

// The window a widget stands for (the widget itself or its nearest ancestor
// that stands for one), or 0.
HWND HandleOfWidget(const QWidget* widget);
void TagWidget(QWidget* widget, HWND hwnd);

// ---- Texts and titles ---------------------------------------------------------

// Text as shown, back to the program's bytes, exact for a text the program
// set and the user did not change.
QByteArray TextOf(const Wnd& wnd, const QString& shown);
void RememberText(Wnd& wnd, const char* raw, const QString& shown);
// Sets the title (caption) of a top-level window or dialog, remembering
// the program's bytes.
void SetTitle(Wnd& wnd, const char* text);
// The default handling of WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH on a
// top-level window or dialog: its title. False for any other message.
bool TitleMessage(Wnd& wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

// ---- Window services ------------------------------------------------------------

// Client-area origin of a window in screen coordinates.
QPoint ClientOrigin(HWND hwnd);

}  // namespace host::gui
