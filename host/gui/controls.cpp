// What every control shares: the class chosen from the template line, the
// widget made and placed, the text messages each class builds on, and the
// notifications sent to the dialog.
#include "host/gui/controls.h"

#include "host/ascii.h"
#include "host/gui/access.h"
#include "host/gui/app.h"
#include "host/ui.h"

namespace host::gui {

// Turns template lines into control objects and gives them the behaviour their classes share.
// NewControl picks the object; once that has its handle and dialog, CreateControlWidget makes the
// widget and sets its focus, text and visibility. Messages then enter at Control::Procedure, go to
// the class's own ClassProcedure and fall back to BasicControl for texts. Notifications travel the
// other way, through Notify to the dialog.
bool SameClass(const char* a, const char* b) {
    // A template line without a class matches nothing and ends as a Blank. The second name is not
    // tested and must be a string.
    if (a == nullptr) {
        return false;
    }
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (AsciiLower(*a) != AsciiLower(*b)) {
            return false;
        }
    }
    // Both must end together: "BUTTON" against "BUTTONS" stops at a zero and an "S" and differs.
    return *a == *b;
}

// ---- Creation -------------------------------------------------------------------

std::shared_ptr<BasicControl> NewControl(const DialogItemTemplate& item) {
    DWORD kind = item.style & 0x0F;
    if (SameClass(item.cls, "EDIT")) {
        return std::make_shared<Edit>();
    }
    if (SameClass(item.cls, "LISTBOX")) {
        return std::make_shared<ListBox>();
    }
    // The narrower tests stand first: below the general STATIC test an icon would become a text,
    // and a BS_RADIOBUTTON below the BUTTON test a push button.
    if (SameClass(item.cls, "STATIC") && kind == SS_ICON) {
        return std::make_shared<IconStatic>();
    }
    if (SameClass(item.cls, "STATIC") || SameClass(item.cls, "BorStatic")) {
        return std::make_shared<Static>();
    }
    if (SameClass(item.cls, "BorShade")) {
        return std::make_shared<Shade>();
    }
    if (SameClass(item.cls, "BorRadio") ||
        (SameClass(item.cls, "BUTTON") && kind == BS_RADIOBUTTON)) {
        return std::make_shared<Radio>();
    }
    if (SameClass(item.cls, "BorBtn") || SameClass(item.cls, "BUTTON")) {
        return std::make_shared<Button>();
    }
    return std::make_shared<Blank>();
}

QWidget* CreateControlWidget(BasicControl& control, const DialogItemTemplate& item,
                             QWidget* parent) {
    const char* text = item.text != nullptr ? item.text : "";
    DWORD style = item.style;
    control.style = style;
    control.id = item.id;
    control.className = item.cls != nullptr ? item.cls : "";
    QWidget* widget = control.MakeWidget(item, parent);
    // Must come before the WM_GETDLGCODE question below: without a widget Procedure answers 0, and
    // a static text would then be given focus.
    control.widget = widget;
    TagWidget(widget, control.handle);
    if ((control.Procedure(WM_GETDLGCODE, 0, 0) & DLGC_STATIC) != 0) {
        widget->setFocusPolicy(Qt::NoFocus);
    } else {
        widget->setFocusPolicy((style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
    }
    control.RememberCreated(text);
    if ((style & WS_DISABLED) != 0) {
        widget->setEnabled(false);
    }
    // Set either way: a child never hidden explicitly would appear along with its dialog.
    widget->setVisible((style & WS_VISIBLE) != 0);
    return widget;
}

void BasicControl::PlaceCreated(const QRect& place, int) { widget->setGeometry(place); }

QWidget* Blank::MakeWidget(const DialogItemTemplate&, QWidget* parent) {
    return new QWidget(parent);
}

// A control of a class unknown here shows its place and nothing else.
LRESULT Blank::ClassProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE) {
        return DLGC_STATIC;
    }
    return BasicControl::ClassProcedure(message, wParam, lParam);
}

// ---- Messages every control takes -------------------------------------------------

LRESULT Control::Procedure(UINT message, WPARAM wParam, LPARAM lParam) {
    // The class procedures use the widget without a test of their own and rely on this one.
    if (!widget) {
        return 0;
    }
    return ClassProcedure(message, wParam, lParam);
}

// x and y are in the dialog's client area, which starts below its caption
// and inside its frame.
void Control::Place(int x, int y, int width, int height) {
    QPoint origin(0, 0);
    if (auto owner = Find<Dialog>(dialog)) {
        origin = owner->ClientOffset();
    }
    // With a client offset of (3, 24), a place of (10, 20) becomes (13, 44) in the dialog's
    // widget; without a dialog the offset is zero.
    widget->setGeometry(QRect(origin + QPoint(x, y), QSize(width, height)));
    // Labels are found by place.
    NameControls(dialog);
}

LRESULT BasicControl::ClassProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            // A null text counts as an empty one, so SetText always gets a string.
            SetText(text != nullptr ? text : "");
            return 1;
        }
        case WM_GETTEXT:
            return CopyOut(Text(), reinterpret_cast<char*>(lParam), static_cast<int>(wParam));
        case WM_GETTEXTLENGTH:
            return TextOf(*this, ShownText()).size();
        default:
            return 0;
    }
}

QString BasicControl::ShownText() const { return widget->windowTitle(); }

void BasicControl::SetText(const char* text) {
    widget->setWindowTitle(ToQt(text));
    RememberText(*this, text, ShownText());
}

// ---- Notifications --------------------------------------------------------------------

void Notify(HWND control, WORD code) {
    auto wnd = Find<Control>(control);
    // A control or dialog that is already gone drops the notification.
    if (!wnd || !Find<Dialog>(wnd->dialog)) {
        return;
    }
    // The id is cut to 16 bits, so -1 arrives as 65535. The control's handle goes in the low word
    // of lParam and the code in the high word.
    SendMessage(wnd->dialog, WM_COMMAND, static_cast<WPARAM>(wnd->id & 0xFFFF),
                MAKELPARAM(static_cast<WORD>(control), code));
}

LRESULT DialogCode(HWND control, WPARAM key) {
    return Find<Control>(control) ? SendMessage(control, WM_GETDLGCODE, key, 0) : 0;
}

}  // namespace host::gui
