// Push buttons, with the control library's standard faces for the standard
// commands, and radio buttons that do not check themselves.
#include <algorithm>

#include <QFontMetrics>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QtMath>

#include "host/bwcc.h"
#include "host/gui/access.h"
#include "host/gui/app.h"
#include "host/gui/controls.h"
#include "host/ui.h"

namespace host::gui {

namespace {

// Builds the push and radio buttons of dialogs on toolkit widgets and answers their window
// messages. MakeWidget hands the widget its control's handle; from then on a click runs from the
// toolkit's clicked signal through Notify to the dialog, while messages from the program come down
// through ClassProcedure to the widget. A push button's face is chosen once, from class and id,
// and held twice: in the control, where it decides how text is set and read, and in the widget,
// where it decides the painting. A click leaves a radio button's mark alone; BM_SETCHECK sets it.
Face FaceOf(int id) {
    switch (id) {
        case IDOK:
            return Face::Ok;
        case IDCANCEL:
            return Face::Cancel;
        case IDNO:
            return Face::No;
        case IDHELP_BWCC:
            return Face::Help;
        default:
            return Face::None;
    }
}

// The face's picture, `size` pixels square on the screen, drawn at the
// screen's own pixel density so that it stays sharp at any scale.
QPixmap FacePicture(Face face, int size, qreal ratio) {
    // Rounded up so that the picture is not cut short: size 21 at ratio 1.25 is 26.25, which gives
    // 27 pixels. At least 1, as a pixmap of no size cannot be painted on.
    int pixels = std::max(1, qCeil(size * ratio));
    QPixmap pixmap(pixels, pixels);
    // Set before the painter is opened, so that the coordinates below run from 0 to size at any
    // ratio.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap holds undefined pixels; clearing it lets the button's bevel show around the
    // strokes.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    qreal s = size;
    switch (face) {
        case Face::Ok: {  // a green check mark
            // All measures are shares of the size: at 24 the pen is 4 wide and the mark runs from
            // (3.6, 13.2) by (9.6, 19.2) to (20.4, 4.8).
            p.setPen(QPen(QColor(0, 150, 0), s / 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath path;
            path.moveTo(s * 0.15, s * 0.55);
            path.lineTo(s * 0.4, s * 0.8);
            path.lineTo(s * 0.85, s * 0.2);
            p.drawPath(path);
            break;
        }
        case Face::Cancel:  // a red X
            p.setPen(QPen(QColor(200, 0, 0), s / 6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(s * 0.2, s * 0.2), QPointF(s * 0.8, s * 0.8));
            p.drawLine(QPointF(s * 0.8, s * 0.2), QPointF(s * 0.2, s * 0.8));
            break;
        case Face::No:  // a circle with a bar across
            p.setPen(QPen(QColor(200, 0, 0), s / 8));
            p.drawEllipse(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76));
            p.drawLine(QPointF(s * 0.25, s * 0.75), QPointF(s * 0.75, s * 0.25));
            break;
        case Face::Help: {  // a blue question mark
            QFont font = p.font();
            font.setBold(true);
            font.setPixelSize(size);
            p.setFont(font);
            p.setPen(QColor(0, 60, 200));
            p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("?"));
            break;
        }
        case Face::None:
            break;
    }
    return pixmap;
}

QString FaceWord(Face face) {
    switch (face) {
        case Face::Ok:
            return QStringLiteral("OK");
        case Face::Cancel:
            return QStringLiteral("Cancel");
        case Face::No:
            return QStringLiteral("No");
        case Face::Help:
            return QStringLiteral("Help");
        case Face::None:
            break;
    }
    return QString();
}

// Shows a button's text. A "&" in it marks the letter that the dialog
// takes as the button's mnemonic; the toolkit's own shortcut for it goes,
// so that the dialog alone acts on it.
void ShowText(QAbstractButton* button, const QString& text) {
    button->setText(text);
    // Has to follow setText, which makes a shortcut of the mnemonic again at each change of text.
    button->setShortcut(QKeySequence());
}

class ButtonWidget : public QPushButton {
public:
    explicit ButtonWidget(QWidget* parent) : QPushButton(parent) {
        // An auto-default button in a toolkit dialog becomes the default as it gains focus; here
        // the default comes from the button style alone.
        setAutoDefault(false);
        // The handle is read at the click, not now, so MakeWidget can fill it in after
        // construction.
        connect(this, &QPushButton::clicked, [this]() { Notify(hwnd, BN_CLICKED); });
    }
    HWND hwnd = 0;
    Face face = Face::None;

protected:
    bool event(QEvent* e) override {
        // The clicked signal is sent from inside event(), so the program's answer to it runs under
        // this guard and may destroy the dialog while this widget's handler is still on the stack.
        CallbackGuard guard;
        return QPushButton::event(e);
    }
    // A standard face: the picture above its word.
    void paintEvent(QPaintEvent* e) override {
        if (face == Face::None) {
            QPushButton::paintEvent(e);
            return;
        }
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        option.icon = QIcon();
        p.drawControl(QStyle::CE_PushButtonBevel, option);
        QFontMetrics fm(font());
        int textHeight = fm.height();
        // The word gets its full height first and the picture what is left, with 4 pixels kept
        // free at each side. A button of 63 by 39 with text 15 high gives min(55, 18) = 18, so the
        // picture starts at 3 and the word at 21.
        int pictureSize = std::max(8, std::min(width() - 8, height() - textHeight - 6));
        int top = (height() - pictureSize - textHeight) / 2;
        const qreal ratio = devicePixelRatioF();
        QPixmap picture = FacePicture(face, pictureSize, ratio);
        if (!isEnabled()) {
            picture = style()->generatedIconPixmap(QIcon::Disabled, picture, &option);
            // Set again so that the greyed picture keeps its size on the screen, whatever ratio
            // the style's new pixmap carries.
            picture.setDevicePixelRatio(ratio);
        }
        p.drawPixmap((width() - pictureSize) / 2, top, picture);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::ButtonText));
        p.drawText(QRect(0, top + pictureSize, width(), textHeight), Qt::AlignCenter,
                   FaceWord(face));
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = rect().adjusted(4, 4, -4, -4);
            p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }
};

class RadioWidget : public QRadioButton {
public:
    explicit RadioWidget(QWidget* parent) : QRadioButton(parent) {
        MarkForAccess(this, AccessKind::Radio);
        // With auto-exclusion the toolkit would clear the other radio buttons of the same parent
        // when one is checked, behind the program's back.
        setAutoExclusive(false);
        connect(this, &QRadioButton::clicked, [this]() { Notify(hwnd, BN_CLICKED); });
    }
    HWND hwnd = 0;

protected:
    bool event(QEvent* e) override {
        CallbackGuard guard;
        return QRadioButton::event(e);
    }
    // The toolkit calls this on a click, before it emits clicked. Left empty, it keeps the mark as
    // it is, and the click still reaches Notify.
    void nextCheckState() override {}
};

}  // namespace

// ---- Push button ------------------------------------------------------------------

QWidget* Button::MakeWidget(const DialogItemTemplate& item, QWidget* parent) {
    auto* button = new ButtonWidget(parent);
    button->hwnd = handle;
    // Only this class gets faces: a plain BUTTON with the id IDOK shows its template text.
    if (SameClass(item.cls, "BorBtn")) {
        face = FaceOf(item.id);
    }
    button->face = face;
    ShowText(button,
             face != Face::None ? FaceWord(face) : ToQt(item.text != nullptr ? item.text : ""));
    // The low four bits are one number, the kind of button, and are compared whole: a test of bit
    // 1 alone would also take BS_AUTOCHECKBOX, which is 3.
    defaultButton = (item.style & 0x0F) == BS_DEFPUSHBUTTON;
    button->setDefault(defaultButton);
    return button;
}

LRESULT Button::ClassProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case BM_GETCHECK:
            return 0;
        case BM_SETSTYLE:
            // The default look comes and goes with the dialog's default.
            defaultButton = (wParam & 0x0F) == BS_DEFPUSHBUTTON;
            // Only the kind is replaced, so bits such as WS_TABSTOP survive: 0x50010000 with
            // wParam 1 becomes 0x50010001. The style, defaultButton and the widget's own default
            // must change together, as WM_GETDLGCODE answers from defaultButton and the look comes
            // from the widget.
            style = (style & ~DWORD{0x0F}) | (defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
            static_cast<QPushButton*>(widget.data())->setDefault(defaultButton);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_BUTTON | (defaultButton ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        default:
            return BasicControl::ClassProcedure(message, wParam, lParam);
    }
}

QString Button::ShownText() const {
    return static_cast<const QAbstractButton*>(widget.data())->text();
}

void Button::SetText(const char* text) {
    auto* button = static_cast<QAbstractButton*>(widget.data());
    if (face == Face::None) {
        ShowText(button, ToQt(text));
    }
    // Runs for a standard face too, though its widget was left alone; without it WM_GETTEXT would
    // go on answering with the older text.
    RememberText(*this, text, button->text());
}

// A standard face keeps its word: the text set is what reads back.
QByteArray Button::Text() const {
    return face != Face::None ? rawText : TextOf(*this, ShownText());
}

// ---- Radio button -------------------------------------------------------------------

QWidget* Radio::MakeWidget(const DialogItemTemplate& item, QWidget* parent) {
    auto* radio = new RadioWidget(parent);
    radio->hwnd = handle;
    ShowText(radio, ToQt(item.text != nullptr ? item.text : ""));
    return radio;
}

void Radio::PlaceCreated(const QRect& place, int clientRight) {
    QRect r = place;
    int room = clientRight - r.x();
    // Widens to what the toolkit needs, but not past the client area, and never below the
    // template's width. At x 100 with a client end of 160, a template width of 40 and a need of 70
    // give 60; with a client end of 130 the width stays 40.
    r.setWidth(std::max(r.width(), std::min(widget->sizeHint().width(), room)));
    widget->setGeometry(r);
}

LRESULT Radio::ClassProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    auto* radio = static_cast<QAbstractButton*>(widget.data());
    switch (message) {
        case BM_GETCHECK:
            return radio->isChecked() ? 1 : 0;
        case BM_SETCHECK:
            radio->setCheckable(true);
            // Setting the mark from code emits no clicked signal, so the program gets no
            // BN_CLICKED for its own change.
            radio->setChecked(wParam != 0);
            return 0;
        case WM_GETDLGCODE:
            // The arrow keys of its group choose it (the dialog's work).
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        default:
            return BasicControl::ClassProcedure(message, wParam, lParam);
    }
}

QString Radio::ShownText() const {
    return static_cast<const QAbstractButton*>(widget.data())->text();
}

void Radio::SetText(const char* text) {
    ShowText(static_cast<QAbstractButton*>(widget.data()), ToQt(text));
    // Comes after ShowText, because the shown text is read back from the widget.
    RememberText(*this, text, ShownText());
}

}  // namespace host::gui
