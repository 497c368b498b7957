// The windowed form of message boxes, the beep and the cursor.
#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include "host/console.h"
#include "host/gui/app.h"
#include "host/gui/caption.h"
#include "host/gui/input.h"
#include "host/gui/windows.h"
#include "host/kernel.h"
#include "host/ui.h"

namespace host {

using namespace gui;

namespace {

// A message box in the frame and caption of a dialog.
class Box : public QMessageBox {
public:
    Box() : caption_(new CaptionBar(this, kDialogFrame)) {}
    // Asks for no decoration and makes room for the frame and the caption
    // around the box's contents, once its contents and modality are set
    // (setting the modality resets the window flags).
    void Frame() {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        // Without a button to take it, a close could not end the box.
        caption_->CloseButton()->setEnabled(escapeButton() != nullptr);
        if (QLayout* grid = layout()) {
            QMargins m = grid->contentsMargins();
            grid->setContentsMargins(m.left() + kDialogFrame,
                                     m.top() + kDialogFrame + caption_->height(),
                                     m.right() + kDialogFrame, m.bottom() + kDialogFrame);
        }
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QMessageBox::paintEvent(e);
        QPainter p(this);
        PaintDialogFrame(p, this, kDialogFrame);
    }

private:
    CaptionBar* caption_;
};

// Breaks the lines of a box's text that are wider than `width`: after the
// last backslash or space that fits, else where the line fits. The box
// wraps only at spaces and cuts the rest of a long path at its edge.
QString BreakLongLines(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList out;
    for (QString line : text.split(QLatin1Char('\n'))) {
        while (line.size() > 1 && metrics.horizontalAdvance(line) > width) {
            qsizetype fits = 1;
            while (fits < line.size() && metrics.horizontalAdvance(line.left(fits + 1)) <= width) {
                ++fits;
            }
            qsizetype cut = fits;
            for (qsizetype i = fits - 1; i > 0; --i) {
                if (line[i] == QLatin1Char('\\') || line[i] == QLatin1Char(' ')) {
                    cut = i + 1;
                    break;
                }
            }
            out << line.left(cut);
            line = line.mid(cut);
        }
        out << line;
    }
    return out.join(QLatin1Char('\n'));
}

struct BoxButton {
    QMessageBox::StandardButton button;
    int id;
};

std::vector<BoxButton> ButtonsOf(UINT type) {
    switch (type & 0x0F) {
        case MB_OKCANCEL:
            return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        case 0x2:
            return {{QMessageBox::Abort, IDABORT},
                    {QMessageBox::Retry, IDRETRY},
                    {QMessageBox::Ignore, IDIGNORE}};
        case 0x3:
            return {{QMessageBox::Yes, IDYES},
                    {QMessageBox::No, IDNO},
                    {QMessageBox::Cancel, IDCANCEL}};
        case 0x4:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        case MB_RETRYCANCEL:
            return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        default:
            return {{QMessageBox::Ok, IDOK}};
    }
}

// The box's picture at the screen's scale: the style's picture at its
// own size, each of its pixels made a square of whole pixels, so that its
// edges stay hard where a smooth scaling would blur them.
QPixmap WholePixelIcon(QMessageBox& box, QMessageBox::Icon icon, qreal ratio) {
    QStyle::StandardPixmap which = QStyle::SP_MessageBoxInformation;
    switch (icon) {
        case QMessageBox::Critical:
            which = QStyle::SP_MessageBoxCritical;
            break;
        case QMessageBox::Question:
            which = QStyle::SP_MessageBoxQuestion;
            break;
        case QMessageBox::Warning:
            which = QStyle::SP_MessageBoxWarning;
            break;
        default:
            break;
    }
    QStyle* style = box.style();
    int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    QImage picture =
        style->standardIcon(which, nullptr, &box).pixmap(QSize(size, size), 1.0).toImage();
    int factor = std::max(1, qRound(ratio));
    QPixmap crisp = QPixmap::fromImage(
        picture.scaled(picture.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    crisp.setDevicePixelRatio(factor);
    return crisp;
}

QMessageBox::Icon IconOf(UINT type) {
    switch (type & 0xF0) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONASTERISK:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

int QtUi::MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    EnsureApplication();
    QString body = ToQt(text != nullptr ? text : "");
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Caption and close button only; close is the box's Escape button.
    Box box;
    box.setWindowTitle(caption != nullptr ? ToQt(caption) : QStringLiteral("Error"));
    if (QScreen* screen = box.screen()) {
        int room = std::max(200, std::min(screen->availableGeometry().width() / 2, 500) - 100);
        body = BreakLongLines(body, QFontMetrics(box.font()), room);
    }
    box.setText(body);
    box.setTextFormat(Qt::PlainText);
    box.setIcon(IconOf(type));
    box.setWindowModality(Qt::NonModal);
    std::vector<BoxButton> buttons = ButtonsOf(type);
    QAbstractButton* escape = nullptr;
    std::vector<std::pair<QAbstractButton*, int>> ids;
    for (const BoxButton& choice : buttons) {
        QAbstractButton* button = box.addButton(choice.button);
        ids.emplace_back(button, choice.id);
        if (choice.id == IDCANCEL || (escape == nullptr && buttons.size() == 1)) {
            escape = button;
        }
    }
    box.setDefaultButton(static_cast<QPushButton*>(ids.front().first));
    if (escape != nullptr) {
        box.setEscapeButton(escape);
    }
    // Before the frame: a new picture lays the box out anew.
    if (box.icon() != QMessageBox::NoIcon) {
        QScreen* screen = box.screen();
        qreal ratio = screen != nullptr ? screen->devicePixelRatio() : box.devicePixelRatioF();
        box.setIconPixmap(WholePixelIcon(box, box.icon(), ratio));
    }
    box.Frame();

    auto ownerWnd = Find<Wnd>(owner);
    QWidget* ownerWindow = ownerWnd && ownerWnd->widget ? ownerWnd->widget->window() : nullptr;
    if (ownerWindow != nullptr) {
        box.winId();
        ownerWindow->winId();
        if (box.windowHandle() != nullptr && ownerWindow->windowHandle() != nullptr) {
            box.windowHandle()->setTransientParent(ownerWindow->windowHandle());
        }
    }
    KeepUnminimized(&box, ownerWindow);
    bool disabledOwner = false;
    if (owner != 0 && IsWindowEnabled(owner)) {
        EnableWindow(owner, 0);
        disabledOwner = true;
    }
    bool done = false;
    QObject::connect(&box, &QMessageBox::finished, [&done]() { done = true; });
    // The wait cursor is not for a box that asks.
    bool restoreWait = waiting_;
    if (waiting_) {
        QApplication::restoreOverrideCursor();
        waiting_ = false;
    }
    box.show();
    box.raise();
    box.activateWindow();
    // A signal that ends the program answers the box as its Escape would.
    while (!done && box.isVisible() && Interruption() == 0) {
        if (DispatchPosted()) {
            continue;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (restoreWait) {
        ShowCursor(IDC_WAIT);
    }
    if (disabledOwner && Find<Wnd>(owner)) {
        EnableWindow(owner, 1);
        ActivateWhenIdle(ownerWindow);
    }
    QAbstractButton* clicked = box.clickedButton();
    for (auto& [button, id] : ids) {
        if (button == clicked) {
            return id;
        }
    }
    // Closed without a button: as the escape button, else the first.
    for (auto& [button, id] : ids) {
        if (button == escape) {
            return id;
        }
    }
    return ids.front().second;
}

void QtUi::Beep(UINT) {
    EnsureApplication();
    QApplication::beep();
}

void QtUi::ShowCursor(UINT cursorId) {
    EnsureApplication();
    if (cursorId == IDC_WAIT) {
        if (!waiting_) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            waiting_ = true;
        }
    } else if (waiting_) {
        QApplication::restoreOverrideCursor();
        waiting_ = false;
    }
}

}  // namespace host
