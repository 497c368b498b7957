// The caption bar and frame of dialogs and message boxes.
#include "host/gui/caption.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QWindow>

namespace host::gui {

namespace {

// Draws the caption bar and frame of undecorated windows and lets the bar stand in for a window
// manager's caption. The bar is a child of its window and watches it through an event filter: a
// new size or font lays it out again through Fit, a new title or activation repaints it. A left
// press hands the move to the window system where that works; otherwise it starts a drag, which
// the move and release handlers carry on and end.
QFont CaptionFont(QFont font) {
    font.setBold(true);
    return font;
}

// The close box: a small raised button with a cross, clear on any caption
// colour.
class CloseBox : public QAbstractButton {
public:
    explicit CloseBox(QWidget* parent) : QAbstractButton(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPalette& colours = palette();
        QRect r = rect().adjusted(0, 0, -1, -1);
        bool down = isDown();
        painter.fillRect(r, colours.color(QPalette::Button));
        painter.setPen(colours.color(down ? QPalette::Shadow : QPalette::Light));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(colours.color(down ? QPalette::Light : QPalette::Shadow));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        QColor ink = colours.color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   QPalette::ButtonText);
        // The cross scales with the box: a width of 19 gives an inset of 4 and a pen of 2.375. The
        // lower limits keep it legible in a small box.
        int inset = std::max(3, r.width() / 4);
        QRect cross =
            r.adjusted(inset, inset, -inset, -inset).translated(down ? 1 : 0, down ? 1 : 0);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ink, std::max(1.5, r.width() / 8.0), Qt::SolidLine, Qt::RoundCap));
        // The right and bottom of a QRect name its last pixels, one short of the true edge. The
        // added 1 lets both strokes span the whole square and cross in its middle.
        painter.drawLine(cross.topLeft(), cross.bottomRight() + QPoint(1, 1));
        painter.drawLine(cross.topRight() + QPoint(1, 0), cross.bottomLeft() + QPoint(0, 1));
    }
};

}  // namespace

int CaptionHeight(const QFont& font) { return QFontMetrics(CaptionFont(font)).height() + 6; }

CaptionBar::CaptionBar(QWidget* window, int frame)
    : QWidget(window), window_(window), frame_(frame), close_(new CloseBox(this)) {
    setObjectName(QStringLiteral("caption"));
    // Promises the toolkit that paintEvent covers the whole bar, so the fill there must stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A click on the caption or its button leaves the focus with the control that has it.
    setFocusPolicy(Qt::NoFocus);
    close_->setObjectName(QStringLiteral("close"));
    close_->setFocusPolicy(Qt::NoFocus);
    close_->setToolTip(QStringLiteral("Close"));
    close_->setAccessibleName(QStringLiteral("Close"));
    // Closing goes through the window's close handling, as the window
    // manager's close does: a dialog takes it as Cancel.
    QObject::connect(close_, &QAbstractButton::clicked, window, [window]() { window->close(); });
    window->installEventFilter(this);
    Fit();
    // A child added to a window already on the screen stays hidden until it is shown.
    show();
}

void CaptionBar::Fit() {
    int height = CaptionHeight(window_->font());
    setGeometry(frame_, frame_, std::max(0, window_->width() - 2 * frame_), height);
    int side = std::max(8, height - 4);
    // Uses the bar's new width, so the bar is placed first. In a window 300 wide with a frame of 3
    // and a height of 21, the bar is 294 wide and the button is 17 square at (275, 2).
    close_->setGeometry(width() - side - 2, (height - side) / 2, side, side);
}

bool CaptionBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
            case QEvent::Resize:
            case QEvent::FontChange:
                // The toolkit sends these events after the change, so Fit already reads the new
                // width and font.
                Fit();
                break;
            case QEvent::WindowTitleChange:
            case QEvent::ActivationChange:
                update();
                break;
            default:
                break;
        }
    }
    // The events are only watched, not taken: the window still handles them itself.
    return QWidget::eventFilter(watched, event);
}

void CaptionBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::EnabledChange) {
        update();
    }
    QWidget::changeEvent(event);
}

void CaptionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    bool active = window_->isActiveWindow();
    const QPalette& colours = palette();
    painter.fillRect(rect(), active ? colours.color(QPalette::Active, QPalette::Highlight)
                                    : colours.color(QPalette::Mid));
    painter.setPen(active ? colours.color(QPalette::Active, QPalette::HighlightedText)
                          : colours.color(QPalette::Active, QPalette::WindowText));
    QFont font = CaptionFont(this->font());
    painter.setFont(font);
    // Centred, clear of the close button on either side.
    int room = std::max(0, width() - 2 * (close_->width() + 4));
    // A bar 294 wide with a button of 17 leaves 294 - 42 = 252 for the title, starting at 21. A
    // longer title is cut with an ellipsis, and a bar too narrow for any gets no room rather than
    // a negative width.
    QRect text((width() - room) / 2, 0, room, height());
    QString title = QFontMetrics(font).elidedText(window_->windowTitle(), Qt::ElideRight, room);
    painter.drawText(text, Qt::AlignCenter, title);
}

void CaptionBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    window_->activateWindow();
    // The window manager moves the window where it can; elsewhere the bar
    // follows the mouse itself.
    QWindow* handle = window_->windowHandle();
    // Once this succeeds the window system follows the mouse, and dragging_ stays false so that
    // the two do not both move the window.
    if (handle != nullptr && handle->startSystemMove()) {
        return;
    }
    dragging_ = true;
    // Taken in screen coordinates, as the bar moves along with the window. A press at (410, 205)
    // on a window at (400, 200) keeps (10, 5); the mouse at (450, 230) then puts the window at
    // (440, 225).
    grab_ = event->globalPosition().toPoint() - window_->pos();
}

void CaptionBar::mouseMoveEvent(QMouseEvent* event) {
    // The button is checked as well, so a release that never arrived does not leave the window
    // stuck to the mouse.
    if (dragging_ && (event->buttons() & Qt::LeftButton) != 0) {
        window_->move(event->globalPosition().toPoint() - grab_);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void CaptionBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void PaintDialogFrame(QPainter& painter, const QWidget* window, int frame) {
    if (frame <= 0) {
        return;
    }
    const QPalette& colours = window->palette();
    QRect r = window->rect();
    painter.setPen(colours.color(QPalette::Shadow));
    // An outline one pixel wide covers one pixel more than its rectangle each way, hence the extra
    // 1 taken off at the right and bottom. The three outlines lie at depths 0, 1 and 2; a frame of
    // 1 or 2 gets the outer one alone.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    if (frame >= 3) {
        painter.setPen(colours.color(QPalette::Light));
        painter.drawRect(r.adjusted(1, 1, -2, -2));
        painter.setPen(colours.color(QPalette::Mid));
        painter.drawRect(r.adjusted(2, 2, -3, -3));
    }
}

}  // namespace host::gui
