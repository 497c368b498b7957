// The edit control: one line of text, a length limit on typing, and a
// notification to the dialog for every change.
#include <algorithm>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>

#include "host/gui/app.h"
#include "host/gui/controls.h"
#include "host/ui.h"

namespace host::gui {

namespace {

class EditWidget : public QLineEdit {
public:
    explicit EditWidget(QWidget* parent) : QLineEdit(parent) {
        setContextMenuPolicy(Qt::NoContextMenu);
        setAcceptDrops(false);
        // A change by the user is told to the dialog once the toolkit has
        // finished the event that made it.
        connect(this, &QLineEdit::textEdited, [this]() {
            if (depth_ > 0) {
                changed_ = true;
            } else {
                Notify(hwnd, EN_CHANGE);
            }
        });
    }
    HWND hwnd = 0;

protected:
    bool event(QEvent* e) override {
        CallbackGuard guard;
        auto edit = Find<Edit>(hwnd);
        int limit = edit ? edit->limit : 0;
        bool typing = e->type() == QEvent::KeyPress || e->type() == QEvent::InputMethod;
        QString before;
        int cursor = 0;
        if (typing && limit > 0) {
            before = text();
            cursor = cursorPosition();
        }
        ++depth_;
        bool result = QLineEdit::event(e);
        --depth_;
        if (typing && limit > 0) {
            // The limit stops typing and pasting only; a longer text that
            // the program set stays as it is.
            qsizetype now = text().toUtf8().size();
            if (now > limit && now > before.toUtf8().size()) {
                blockSignals(true);
                setText(before);
                setCursorPosition(cursor);
                blockSignals(false);
                changed_ = false;
                QApplication::beep();
            }
        }
        if (depth_ == 0 && changed_) {
            changed_ = false;
            Notify(hwnd, EN_CHANGE);
        }
        return result;
    }
    // No pasting of the selection with the middle button.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::MiddleButton) {
            e->accept();
            return;
        }
        QLineEdit::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::MiddleButton) {
            e->accept();
            return;
        }
        QLineEdit::mouseReleaseEvent(e);
    }

private:
    int depth_ = 0;
    bool changed_ = false;
};

}  // namespace

QWidget* Edit::MakeWidget(const DialogItemTemplate& item, QWidget* parent) {
    auto* edit = new EditWidget(parent);
    edit->hwnd = handle;
    edit->setFrame((item.style & WS_BORDER) != 0);
    edit->setText(ToQt(item.text != nullptr ? item.text : ""));
    return edit;
}

LRESULT Edit::ClassProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    auto* edit = static_cast<QLineEdit*>(widget.data());
    switch (message) {
        case EM_LIMITTEXT:
            limit = static_cast<int>(wParam);
            return 0;
        case EM_SETSEL: {
            WORD first = LOWORD(lParam);
            WORD last = HIWORD(lParam);
            if (first == 0xFFFF) {
                edit->deselect();
                return 0;
            }
            int length = static_cast<int>(edit->text().size());
            int from = std::min<int>(first, length);
            int to = last == 0xFFFF ? length : std::min<int>(last, length);
            edit->setSelection(from, to - from);
            return 0;
        }
        case WM_GETDLGCODE:
            // Typing and the arrow keys edit the text; the dialog may
            // select it all when the focus comes by the keyboard.
            return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        default:
            return BasicControl::ClassProcedure(message, wParam, lParam);
    }
}

QString Edit::ShownText() const { return static_cast<const QLineEdit*>(widget.data())->text(); }

void Edit::SetText(const char* text) {
    auto* edit = static_cast<QLineEdit*>(widget.data());
    edit->blockSignals(true);
    edit->setText(ToQt(text));
    edit->blockSignals(false);
    RememberText(*this, text, edit->text());
    // The change is told at once, inside this call.
    Notify(handle, EN_CHANGE);
}

}  // namespace host::gui
