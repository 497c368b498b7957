// The caption that the host draws for dialogs and message boxes. Internal
// to host/gui.
//
// A dialog offers closing and nothing else: it is never minimized or
// maximized. Not every window manager takes that from the window's hints
// (Openbox keeps its minimize button on every window), so dialogs and boxes
// ask for no decoration at all and carry their own frame and caption: the
// title, and one close button that closes the window as the window
// manager's close would. Dragging the caption moves the window.
#pragma once

#include <QWidget>

class QAbstractButton;
class QFont;
class QPainter;

namespace host::gui {

// Width of the frame drawn around a dialog or box with a caption.
constexpr int kDialogFrame = 3;

// Height of the caption bar for a window in `font`.
int CaptionHeight(const QFont& font);

class CaptionBar : public QWidget {
public:
    // Puts a caption bar into the top of `window` (a top-level widget
    // without decorations), inside a frame `frame` pixels wide.
    CaptionBar(QWidget* window, int frame);

    QAbstractButton* CloseButton() const { return close_; }
    // Lays the bar out across the window's top again.
    void Fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* window_;
    int frame_;
    QAbstractButton* close_;
    bool dragging_ = false;
    QPoint grab_;  // where the caption was taken, from the window's corner
};

// Paints the frame of a dialog or box: a dark outer line, and within it a
// raised edge for a frame of three pixels or more.
void PaintDialogFrame(QPainter& painter, const QWidget* window, int frame);

}  // namespace host::gui
