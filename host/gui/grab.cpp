// Pictures of windows: the widget rendered by the toolkit. A top-level
// window's caption belongs to the window manager and is drawn here as a
// plain bar above it; dialogs draw their own.
#include <QFontMetrics>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>

#include "host/gui/windows.h"
#include "host/testing_grab.h"

namespace host::testing {

bool GrabWindow(HWND hwnd, const std::string& path) {
    auto wnd = gui::Find<gui::Wnd>(hwnd);
    if (!wnd || !wnd->widget) {
        return false;
    }
    QWidget* widget = wnd->widget;
    QPixmap body = widget->grab();
    if (qobject_cast<QMainWindow*>(widget) == nullptr) {
        return body.save(QString::fromStdString(path), "PNG");
    }
    QFont font = widget->font();
    font.setBold(true);
    QFontMetrics metrics(font);
    int captionHeight = metrics.height() + 6;
    int border = 2;
    QPixmap picture(body.width() + 2 * border, body.height() + captionHeight + 2 * border);
    picture.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    QRect caption(border, border, body.width(), captionHeight);
    painter.fillRect(caption, QColor(0x00, 0x00, 0x80));
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(caption, Qt::AlignCenter, widget->windowTitle());
    painter.drawPixmap(border, border + captionHeight, body);
    painter.end();
    return picture.save(QString::fromStdString(path), "PNG");
}

}  // namespace host::testing
