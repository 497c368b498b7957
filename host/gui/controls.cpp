// The controls of dialogs: edit fields, list boxes, static texts and icons,
// push buttons with the control library's standard faces, radio buttons that
// do not check themselves, and shades. Each does its built-in handling of the
// messages sent to it and notifies its dialog.
#include <algorithm>
#include <cstring>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolTip>

#include "host/bwcc.h"
#include "host/ascii.h"
#include "host/gui/internal.h"
#include "host/ui.h"
#include "host/user.h"

namespace host {
namespace gui {
namespace {

bool SameClass(const char* a, const char* b) {
    if (a == nullptr) {
        return false;
    }
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (AsciiLower(*a) != AsciiLower(*b)) {
            return false;
        }
    }
    return *a == *b;
}

// ---- Edit field ---------------------------------------------------------------

class EditControl : public QLineEdit {
public:
    explicit EditControl(QWidget* parent) : QLineEdit(parent) {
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
        auto wnd = GetWnd(hwnd);
        int limit = wnd ? wnd->limit : 0;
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

// ---- List box -------------------------------------------------------------------

class ListControl : public QListWidget {
public:
    explicit ListControl(QWidget* parent) : QListWidget(parent) {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setContextMenuPolicy(Qt::NoContextMenu);
        setUniformItemSizes(true);
        // Only the user's own changes notify, once the toolkit is done with
        // the event that made them.
        connect(this, &QListWidget::itemSelectionChanged, [this]() {
            if (depth_ > 0 && !quiet) {
                selectionChanged_ = true;
            }
        });
        connect(this, &QListWidget::itemDoubleClicked, [this](QListWidgetItem*) {
            if (depth_ > 0 && !quiet) {
                doubleClicked_ = true;
            }
        });
    }
    HWND hwnd = 0;
    bool sorted = false;
    bool quiet = false;

protected:
    bool event(QEvent* e) override { return Wrap([&] { return QListWidget::event(e); }); }
    bool viewportEvent(QEvent* e) override {
        // A name cut with "..." shows whole as the tooltip of its row.
        if (e->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(e);
            QListWidgetItem* item = itemAt(help->pos());
            if (item != nullptr &&
                fontMetrics().horizontalAdvance(item->text()) + 2 * frameWidth() + 4 >
                    visualItemRect(item).width()) {
                QToolTip::showText(help->globalPos(), item->text(), viewport(),
                                   visualItemRect(item));
                return true;
            }
        }
        return Wrap([&] { return QListWidget::viewportEvent(e); });
    }

private:
    template <typename F>
    bool Wrap(F base) {
        CallbackGuard guard;
        ++depth_;
        bool result = base();
        --depth_;
        if (depth_ == 0) {
            if (selectionChanged_) {
                selectionChanged_ = false;
                Notify(hwnd, LBN_SELCHANGE);
            }
            if (doubleClicked_) {
                doubleClicked_ = false;
                Notify(hwnd, LBN_DBLCLK);
            }
        }
        return result;
    }
    int depth_ = 0;
    bool selectionChanged_ = false;
    bool doubleClicked_ = false;
};

// Compares as a sorted list box does: letters without regard to case.
int CompareNoCase(const QByteArray& a, const QByteArray& b) {
    qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(AsciiLower(a[i]));
        unsigned char cb = static_cast<unsigned char>(AsciiLower(b[i]));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QByteArray RawOf(const QListWidgetItem* item) { return item->data(Qt::UserRole).toByteArray(); }

int SelectedRow(const ListControl* list) {
    const auto selected = list->selectedItems();
    return selected.isEmpty() ? LB_ERR : list->row(selected.first());
}

// ---- Buttons ----------------------------------------------------------------------

enum class Face { None, Ok, Cancel, No, Help };

Face FaceOf(int id) {
    switch (id) {
        case IDOK: return Face::Ok;
        case IDCANCEL: return Face::Cancel;
        case IDNO: return Face::No;
        case IDHELP_BWCC: return Face::Help;
        default: return Face::None;
    }
}

QPixmap FacePicture(Face face, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    qreal s = size;
    switch (face) {
        case Face::Ok: {  // a green check mark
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
        case Face::Ok: return QStringLiteral("OK");
        case Face::Cancel: return QStringLiteral("Cancel");
        case Face::No: return QStringLiteral("No");
        case Face::Help: return QStringLiteral("Help");
        case Face::None: break;
    }
    return QString();
}

class ButtonControl : public QPushButton {
public:
    explicit ButtonControl(QWidget* parent) : QPushButton(parent) {
        setAutoDefault(false);
        connect(this, &QPushButton::clicked, [this]() { Notify(hwnd, BN_CLICKED); });
    }
    HWND hwnd = 0;
    Face face = Face::None;

protected:
    bool event(QEvent* e) override {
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
        int pictureSize = std::max(8, std::min(width() - 8, height() - textHeight - 6));
        int top = (height() - pictureSize - textHeight) / 2;
        QPixmap picture = FacePicture(face, pictureSize);
        if (!isEnabled()) {
            picture = style()->generatedIconPixmap(QIcon::Disabled, picture, &option);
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

// A radio button that only tells its dialog about a click; the program sets
// its check mark.
class RadioControl : public QRadioButton {
public:
    explicit RadioControl(QWidget* parent) : QRadioButton(parent) {
        setAutoExclusive(false);
        connect(this, &QRadioButton::clicked, [this]() { Notify(hwnd, BN_CLICKED); });
    }
    HWND hwnd = 0;

protected:
    bool event(QEvent* e) override {
        CallbackGuard guard;
        return QRadioButton::event(e);
    }
    void nextCheckState() override {}
};

// ---- Shades ---------------------------------------------------------------------

QFrame* NewShade(DWORD style, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    switch (style & 0x0F) {
        case 2:
            frame->setFrameStyle(QFrame::HLine | QFrame::Sunken);
            break;
        case 3:
            frame->setFrameStyle(QFrame::VLine | QFrame::Sunken);
            break;
        default:
            frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            break;
    }
    frame->setLineWidth(1);
    return frame;
}

// Static text. Templates were laid out for a narrower font than this
// desktop's: wrapped text that would not fit its rectangle is drawn with the
// font made smaller, step by step, rather than losing its last words.
class StaticControl : public QLabel {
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

StaticControl* NewStatic(DWORD style, QWidget* parent) {
    auto* label = new StaticControl(parent);
    label->setTextFormat(Qt::PlainText);
    label->pathEllipsis = (style & SS_PATHELLIPSIS) != 0;
    switch (style & 0x0F) {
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
    return label;
}

void ShowIcon(QLabel* label, const char* name) {
    QPixmap picture = IconPixmap(FindIconTemplate(name));
    label->setPixmap(picture);
    if (!picture.isNull()) {
        label->resize(picture.size());
    }
}

QString WidgetText(const Wnd& control) {
    QWidget* w = control.widget;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    return w != nullptr ? w->windowTitle() : QString();
}

}  // namespace

// ---- Creation ------------------------------------------------------------------------

QWidget* CreateControl(Wnd& control, const DialogItemTemplate& item, QWidget* parent) {
    const char* text = item.text != nullptr ? item.text : "";
    DWORD style = item.style;
    DWORD kind = style & 0x0F;
    QWidget* widget = nullptr;
    bool focusable = true;
    if (SameClass(item.cls, "EDIT")) {
        auto* edit = new EditControl(parent);
        edit->hwnd = control.handle;
        edit->setFrame((style & WS_BORDER) != 0);
        edit->setText(ToQt(text));
        control.ctl = Ctl::Edit;
        widget = edit;
    } else if (SameClass(item.cls, "LISTBOX")) {
        auto* list = new ListControl(parent);
        list->hwnd = control.handle;
        list->sorted = (style & LBS_SORT) != 0;
        list->setFrameShape((style & WS_BORDER) != 0 ? QFrame::StyledPanel : QFrame::NoFrame);
        list->setVerticalScrollBarPolicy((style & WS_VSCROLL) != 0 ? Qt::ScrollBarAsNeeded
                                                                  : Qt::ScrollBarAlwaysOff);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        control.ctl = Ctl::ListBox;
        widget = list;
    } else if ((SameClass(item.cls, "STATIC") && kind == SS_ICON)) {
        auto* label = new QLabel(parent);
        control.ctl = Ctl::Icon;
        widget = label;
        focusable = false;
    } else if (SameClass(item.cls, "STATIC") || SameClass(item.cls, "BorStatic")) {
        auto* label = NewStatic(style, parent);
        label->setText(ToQt(text));
        control.ctl = Ctl::Static;
        widget = label;
        focusable = false;
    } else if (SameClass(item.cls, "BorShade")) {
        widget = NewShade(style, parent);
        control.ctl = Ctl::Shade;
        focusable = false;
    } else if (SameClass(item.cls, "BorRadio") ||
               (SameClass(item.cls, "BUTTON") && kind == BS_RADIOBUTTON)) {
        auto* radio = new RadioControl(parent);
        radio->hwnd = control.handle;
        radio->setText(ToQt(text));
        control.ctl = Ctl::Radio;
        widget = radio;
    } else if (SameClass(item.cls, "BorBtn") || SameClass(item.cls, "BUTTON")) {
        auto* button = new ButtonControl(parent);
        button->hwnd = control.handle;
        if (SameClass(item.cls, "BorBtn")) {
            button->face = FaceOf(item.id);
        }
        button->setText(button->face != Face::None ? FaceWord(button->face) : ToQt(text));
        control.defaultButton = kind == BS_DEFPUSHBUTTON;
        button->setDefault(control.defaultButton);
        control.ctl = Ctl::PushButton;
        widget = button;
    } else {
        widget = new QWidget(parent);
        focusable = false;
    }
    control.widget = widget;
    control.style = style;
    control.id = item.id;
    control.className = item.cls != nullptr ? item.cls : "";
    TagWidget(widget, control.handle);
    if (!focusable) {
        widget->setFocusPolicy(Qt::NoFocus);
    } else {
        widget->setFocusPolicy((style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
    }
    if (control.ctl == Ctl::Icon) {
        ShowIcon(static_cast<QLabel*>(widget), text);
        RememberText(control, text, QString());
    } else if (control.ctl != Ctl::Shade && control.ctl != Ctl::ListBox) {
        RememberText(control, text, WidgetText(control));
    }
    if (control.ctl == Ctl::Shade) {
        widget->lower();
    }
    if ((style & WS_DISABLED) != 0) {
        widget->setEnabled(false);
    }
    widget->setVisible((style & WS_VISIBLE) != 0);
    return widget;
}

// ---- Notifications ---------------------------------------------------------------------

void Notify(HWND control, WORD code) {
    auto wnd = GetWndOfKind(control, Kind::Control);
    if (!wnd || !GetWndOfKind(wnd->dialog, Kind::Dialog)) {
        return;
    }
    if (wnd->ctl == Ctl::ListBox && (wnd->style & LBS_NOTIFY) == 0) {
        return;
    }
    SendMessage(wnd->dialog, WM_COMMAND, static_cast<WPARAM>(wnd->id & 0xFFFF),
                MAKELPARAM(static_cast<WORD>(control), code));
}

// ---- List boxes ---------------------------------------------------------------------------

void ListReset(Wnd& list) {
    auto* widget = dynamic_cast<ListControl*>(list.widget.data());
    if (widget == nullptr) {
        return;
    }
    widget->quiet = true;
    widget->clear();
    widget->quiet = false;
}

namespace {
int ListAddAt(ListControl* widget, const QByteArray& raw) {
    int row = widget->count();
    if (widget->sorted) {
        // After the entries that sort before or equal to it.
        int low = 0;
        int high = widget->count();
        while (low < high) {
            int mid = (low + high) / 2;
            if (CompareNoCase(RawOf(widget->item(mid)), raw) <= 0) {
                low = mid + 1;
            } else {
                high = mid;
            }
        }
        row = low;
    }
    auto* item = new QListWidgetItem(ToQt(raw));
    item->setData(Qt::UserRole, raw);
    widget->quiet = true;
    widget->insertItem(row, item);
    widget->quiet = false;
    return row;
}
}  // namespace

void ListAdd(Wnd& list, const QByteArray& raw) {
    if (auto* widget = dynamic_cast<ListControl*>(list.widget.data())) {
        ListAddAt(widget, raw);
    }
}

void ListAddMany(Wnd& list, std::vector<QByteArray> raws) {
    auto* widget = dynamic_cast<ListControl*>(list.widget.data());
    if (widget == nullptr) {
        return;
    }
    if (widget->sorted) {
        std::stable_sort(raws.begin(), raws.end(), [](const QByteArray& a, const QByteArray& b) {
            return CompareNoCase(a, b) < 0;
        });
    }
    widget->setUpdatesEnabled(false);
    for (const QByteArray& raw : raws) {
        ListAddAt(widget, raw);
    }
    widget->setUpdatesEnabled(true);
}

bool ListSelection(Wnd& list, QByteArray& raw) {
    auto* widget = dynamic_cast<ListControl*>(list.widget.data());
    if (widget == nullptr) {
        return false;
    }
    int row = SelectedRow(widget);
    if (row == LB_ERR) {
        return false;
    }
    raw = RawOf(widget->item(row));
    return true;
}

// ---- Built-in handling ---------------------------------------------------------------------

LRESULT ControlMessage(Wnd& control, UINT message, WPARAM wParam, LPARAM lParam) {
    QWidget* w = control.widget;
    if (w == nullptr) {
        return 0;
    }
    switch (message) {
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            if (text == nullptr) {
                text = "";
            }
            switch (control.ctl) {
                case Ctl::Edit: {
                    auto* edit = static_cast<QLineEdit*>(w);
                    edit->blockSignals(true);
                    edit->setText(ToQt(text));
                    edit->blockSignals(false);
                    RememberText(control, text, edit->text());
                    // The change is told at once, inside this call.
                    Notify(control.handle, EN_CHANGE);
                    return 1;
                }
                case Ctl::Icon:
                    ShowIcon(static_cast<QLabel*>(w), text);
                    RememberText(control, text, QString());
                    return 1;
                case Ctl::Static:
                    static_cast<QLabel*>(w)->setText(ToQt(text));
                    break;
                case Ctl::PushButton: {
                    auto* button = static_cast<ButtonControl*>(w);
                    if (button->face != Face::None) {
                        RememberText(control, text, button->text());
                        return 1;
                    }
                    button->setText(ToQt(text));
                    break;
                }
                case Ctl::Radio:
                    static_cast<QAbstractButton*>(w)->setText(ToQt(text));
                    break;
                default:
                    w->setWindowTitle(ToQt(text));
                    break;
            }
            RememberText(control, text, WidgetText(control));
            return 1;
        }
        case WM_GETTEXT:
            if (control.ctl == Ctl::Icon || control.ctl == Ctl::PushButton) {
                auto* button = dynamic_cast<ButtonControl*>(w);
                if (control.ctl == Ctl::Icon || (button && button->face != Face::None)) {
                    return CopyOut(control.rawText, reinterpret_cast<char*>(lParam), wParam);
                }
            }
            return CopyOut(TextOf(control, WidgetText(control)), reinterpret_cast<char*>(lParam),
                           wParam);
        case WM_GETTEXTLENGTH:
            return TextOf(control, WidgetText(control)).size();
        default:
            break;
    }
    if (control.ctl == Ctl::Edit && message == EM_LIMITTEXT) {
        control.limit = wParam;
        return 0;
    }
    if (control.ctl == Ctl::Radio) {
        auto* radio = static_cast<QAbstractButton*>(w);
        if (message == BM_GETCHECK) {
            return radio->isChecked() ? 1 : 0;
        }
        if (message == BM_SETCHECK) {
            radio->setCheckable(true);
            radio->setChecked(wParam != 0);
            return 0;
        }
        return 0;
    }
    if (control.ctl == Ctl::PushButton && message == BM_GETCHECK) {
        return 0;
    }
    if (control.ctl != Ctl::ListBox) {
        return 0;
    }
    auto* list = static_cast<ListControl*>(w);
    int index = static_cast<short>(wParam);
    switch (message) {
        case LB_GETCOUNT:
            return list->count();
        case LB_GETCURSEL:
            return SelectedRow(list);
        case LB_SETCURSEL:
            list->quiet = true;
            if (index < 0 || index >= list->count()) {
                list->clearSelection();
                list->quiet = false;
                return LB_ERR;
            }
            list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
            list->scrollToItem(list->item(index));
            list->quiet = false;
            return index;
        case LB_GETTEXT: {
            if (index < 0 || index >= list->count() || lParam == 0) {
                return LB_ERR;
            }
            QByteArray raw = RawOf(list->item(index));
            std::memcpy(reinterpret_cast<char*>(lParam), raw.constData(),
                        static_cast<std::size_t>(raw.size()) + 1);
            return raw.size();
        }
        case LB_GETTEXTLEN:
            if (index < 0 || index >= list->count()) {
                return LB_ERR;
            }
            return RawOf(list->item(index)).size();
        case LB_ADDSTRING: {
            const char* text = reinterpret_cast<const char*>(lParam);
            return ListAddAt(list, QByteArray(text != nullptr ? text : ""));
        }
        case LB_RESETCONTENT:
            ListReset(control);
            return 0;
        default:
            return 0;
    }
}

}  // namespace gui
}  // namespace host
