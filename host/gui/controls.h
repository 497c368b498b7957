// The classes of controls, each with its own procedure: edit fields, list
// boxes, static texts and icons, push buttons, radio buttons and shades.
// Each procedure answers WM_GETDLGCODE: the dialog asks a control which
// keys it keeps and what kind of control it is, and never looks at its
// class. Internal to host/gui.
#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QRect>
#include <QString>

#include "host/gui/windows.h"
#include "host/resource.h"

namespace host::gui {

// What every class of control shares: its widget made from the template
// line, and its text.
struct BasicControl : Control {
    // The widget, a child of the dialog's.
    virtual QWidget* MakeWidget(const DialogItemTemplate& item, QWidget* parent) = 0;
    // Remembers the template's text once the widget shows it.
    virtual void RememberCreated(const char* text) { RememberText(*this, text, ShownText()); }
    // Puts the new widget at its template place (in the dialog's widget);
    // the client area ends at clientRight.
    virtual void PlaceCreated(const QRect& place, int clientRight);

protected:
    // The messages about texts, which every class takes alike; each class's
    // procedure leaves them to this one.
    LRESULT ClassProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The text as the widget shows it.
    virtual QString ShownText() const;
    // WM_SETTEXT: shows the text and remembers the program's bytes.
    virtual void SetText(const char* text);
    // WM_GETTEXT: the text read back.
    virtual QByteArray Text() const { return TextOf(*this, ShownText()); }
};

struct Edit : BasicControl {
    int limit = 0;  // EM_LIMITTEXT; 0: none

    QWidget* MakeWidget(const DialogItemTemplate& item, QWidget* parent) override;

protected:
    LRESULT ClassProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;
    QString ShownText() const override;
    void SetText(const char* text) override;
};

class ListWidget;

struct ListBox : BasicControl {
    // Notifies its dialog only with LBS_NOTIFY.
    bool Notifies() const;
    // Empties the box; adds entries (in sorted place when the box sorts);
    // many entries at once (a sorting box sorts them first).
    void Reset();
    int Add(const QByteArray& raw);
    void AddMany(std::vector<QByteArray> raws);
    // The raw text of the selected entry; false when none is selected.
    bool Selection(QByteArray& raw) const;

    QWidget* MakeWidget(const DialogItemTemplate& item, QWidget* parent) override;
    void RememberCreated(const char*) override {}

protected:
    LRESULT ClassProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    ListWidget* List() const;
};

struct Static : BasicControl {
    QWidget* MakeWidget(const DialogItemTemplate& item, QWidget* parent) override;

protected:
    LRESULT ClassProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;
    QString ShownText() const override;
    void SetText(const char* text) override;
};

// A static control showing an icon named by its text.
struct IconStatic : BasicControl {
    QWidget* MakeWidget(const DialogItemTemplate& item, QWidget* parent) override;
    void RememberCreated(const char* text) override;
    // The icon keeps its own size.
    void PlaceCreated(const QRect& place, int clientRight) override;

protected:
    LRESULT ClassProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;
    QString ShownText() const override;
    void SetText(const char* text) override;
    QByteArray Text() const override { return rawText; }
};

enum class Face { None, Ok, Cancel, No, Help };

// A push button; the control library's buttons of the standard commands
// show a standard face and keep it whatever text they are given.
struct Button : BasicControl {
    Face face = Face::None;
    bool defaultButton = false;

    QWidget* MakeWidget(const DialogItemTemplate& item, QWidget* parent) override;

protected:
    LRESULT ClassProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;
    QString ShownText() const override;
    void SetText(const char* text) override;
    QByteArray Text() const override;
};

// A radio button that only tells its dialog about a click; the program sets
// its check mark.
struct Radio : BasicControl {
    QWidget* MakeWidget(const DialogItemTemplate& item, QWidget* parent) override;
    // Room for the toolkit's mark, which is wider than the template's.
    void PlaceCreated(const QRect& place, int clientRight) override;

protected:
    LRESULT ClassProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;
    QString ShownText() const override;
    void SetText(const char* text) override;
};

// A sunken line or panel of the control library, and a control of a class
// this platform does not know: only a text.
struct Shade : BasicControl {
    bool line = false;  // a line, not a frame

    QWidget* MakeWidget(const DialogItemTemplate& item, QWidget* parent) override;
    void RememberCreated(const char*) override {}

protected:
    LRESULT ClassProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;
};
struct Blank : BasicControl {
    QWidget* MakeWidget(const DialogItemTemplate& item, QWidget* parent) override;

protected:
    LRESULT ClassProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Class names compare without regard to case.
bool SameClass(const char* a, const char* b);
// The control object for a template line, by its class and style.
std::shared_ptr<BasicControl> NewControl(const DialogItemTemplate& item);
// Makes the widget of a control that has its handle and dialog.
QWidget* CreateControlWidget(BasicControl& control, const DialogItemTemplate& item,
                             QWidget* parent);
// Tells the dialog of a control about a notification (WM_COMMAND).
void Notify(HWND control, WORD code);
// What the control answers to WM_GETDLGCODE, asked about `key` (0: no key
// in particular); 0 for no control.
LRESULT DialogCode(HWND control, WPARAM key = 0);

}  // namespace host::gui
