// Static texts and icons, and the control library's shades.
#include <QFontMetrics>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QToolTip>

#include "host/gui/access.h"
#include "host/gui/app.h"
#include "host/gui/controls.h"
#include "host/ui.h"

namespace host::gui {

namespace {

// Static text. Templates were laid out for a narrower font than this
// desktop's: wrapped text that would not fit its rectangle is drawn with the
// font made smaller, step by step, rather than losing its last words.
class StaticWidget : public QLabel {
public:
    using QLabel::QLabel;
    // One line, shortened in the middle when too long; the whole text then
    // shows as the tooltip.
    bool pathEllipsis = false;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip && pathEllipsis) {
            auto* help = static_cast<QHelpEvent*>(e);
            if (fontMetrics().horizontalAdvance(text()) > contentsRect().width()) {
                QToolTip::showText(help->globalPos(), text(), this);
            } else {
                QToolTip::hideText();
                e->ignore();
            }
            return true;
        }
        return QLabel::event(e);
    }
    void paintEvent(QPaintEvent* e) override {
        if (pathEllipsis) {
            QPainter p(this);
            p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                     QPalette::WindowText));
            const QRect area = contentsRect();
            p.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine,
                       fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
            return;
        }
        if (!wordWrap() || text().isEmpty() || !pixmap().isNull()) {
            QLabel::paintEvent(e);
            return;
        }
        QPainter p(this);
        QFont font = this->font();
        int flags = static_cast<int>(alignment()) | Qt::TextWordWrap;
        const QRect area = contentsRect();
        for (qreal size = font.pointSizeF(); size > 0 && size >= this->font().pointSizeF() * 0.7;
             size -= 0.5) {
            font.setPointSizeF(size);
            QFontMetrics fm(font);
            if (fm.boundingRect(area, flags, text()).height() <= area.height()) {
                break;
            }
        }
        p.setFont(font);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::WindowText));
        p.drawText(area, flags, text());
    }
};

void ShowIcon(QLabel* label, const char* name) {
    QPixmap picture = IconPixmap(FindIconTemplate(name));
    label->setPixmap(picture);
    if (!picture.isNull()) {
        label->resize(picture.size());
    }
}

QLabel* LabelOf(const Wnd& wnd) { return static_cast<QLabel*>(wnd.widget.data()); }

}  // namespace

// ---- Static text ------------------------------------------------------------------

QWidget* Static::MakeWidget(const DialogItemTemplate& item, QWidget* parent) {
    auto* label = new StaticWidget(parent);
    label->setTextFormat(Qt::PlainText);
    label->pathEllipsis = (item.style & SS_PATHELLIPSIS) != 0;
    switch (item.style & 0x0F) {
        case SS_CENTER:
            label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            label->setWordWrap(true);
            break;
        case SS_LEFTNOWORDWRAP:
            // One line, cut at the right edge.
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setWordWrap(false);
            break;
        default:
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setWordWrap(!label->pathEllipsis);
            break;
    }
    label->setText(ToQt(item.text != nullptr ? item.text : ""));
    return label;
}

// A text takes no keys and never the focus.
LRESULT Static::ClassProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE) {
        return DLGC_STATIC;
    }
    return BasicControl::ClassProcedure(message, wParam, lParam);
}

QString Static::ShownText() const { return LabelOf(*this)->text(); }

void Static::SetText(const char* text) {
    LabelOf(*this)->setText(ToQt(text));
    RememberText(*this, text, ShownText());
    // A label names the control beside it.
    NameControls(dialog);
}

// ---- Icon -------------------------------------------------------------------------

QWidget* IconStatic::MakeWidget(const DialogItemTemplate&, QWidget* parent) {
    return new QLabel(parent);
}

void IconStatic::RememberCreated(const char* text) { SetText(text); }

void IconStatic::PlaceCreated(const QRect& place, int) { widget->move(place.topLeft()); }

LRESULT IconStatic::ClassProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE) {
        return DLGC_STATIC;
    }
    return BasicControl::ClassProcedure(message, wParam, lParam);
}

QString IconStatic::ShownText() const { return LabelOf(*this)->text(); }

// The text names the icon shown; it reads back as it was set.
void IconStatic::SetText(const char* text) {
    ShowIcon(LabelOf(*this), text);
    RememberText(*this, text, QString());
}

// ---- Shade ------------------------------------------------------------------------

QWidget* Shade::MakeWidget(const DialogItemTemplate& item, QWidget* parent) {
    auto* frame = new QFrame(parent);
    MarkForAccess(frame, AccessKind::Shade);
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    switch (item.style & 0x0F) {
        case 2:
            frame->setFrameStyle(QFrame::HLine | QFrame::Sunken);
            line = true;
            break;
        case 3:
            frame->setFrameStyle(QFrame::VLine | QFrame::Sunken);
            line = true;
            break;
        default:
            frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            break;
    }
    frame->setLineWidth(1);
    // Behind the controls it frames.
    frame->lower();
    return frame;
}

// A shade is a picture behind other controls.
LRESULT Shade::ClassProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE) {
        return DLGC_STATIC;
    }
    return BasicControl::ClassProcedure(message, wParam, lParam);
}

}  // namespace host::gui
