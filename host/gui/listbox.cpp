// The list box: entries kept with the program's bytes, sorted without regard
// to case when the box sorts, and the user's selections and double clicks
// told to the dialog.
#include <algorithm>
#include <cstring>

#include <QHelpEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QToolTip>

#include "host/ascii.h"
#include "host/gui/app.h"
#include "host/gui/controls.h"
#include "host/ui.h"

namespace host::gui {

class ListWidget : public QListWidget {
public:
    explicit ListWidget(QWidget* parent) : QListWidget(parent) {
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
    bool event(QEvent* e) override {
        return Wrap([&] { return QListWidget::event(e); });
    }
    // The list view tells a screen reader of each new current entry as the
    // focus, even in a list without the focus, in a dialog not yet shown;
    // only the list that has the focus speaks of its entries.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        if (hasFocus()) {
            QListWidget::currentChanged(current, previous);
        } else {
            // NOLINTNEXTLINE(bugprone-parent-virtual-call)
            QAbstractItemView::currentChanged(current, previous);
        }
    }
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
        // A click on the entry already selected is told again.
        if (e->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(e);
            QListWidgetItem* at =
                mouse->button() == Qt::LeftButton ? itemAt(mouse->position().toPoint()) : nullptr;
            bool again = at != nullptr && at->isSelected();
            return Wrap([&] {
                bool result = QListWidget::viewportEvent(e);
                if (again && at->isSelected() && !quiet) {
                    selectionChanged_ = true;
                }
                return result;
            });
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
                Tell(LBN_SELCHANGE);
            }
            if (doubleClicked_) {
                doubleClicked_ = false;
                Tell(LBN_DBLCLK);
            }
        }
        return result;
    }
    // Only a box with LBS_NOTIFY tells its dialog.
    void Tell(WORD code) {
        if (auto box = Find<ListBox>(hwnd); box && box->Notifies()) {
            Notify(hwnd, code);
        }
    }
    int depth_ = 0;
    bool selectionChanged_ = false;
    bool doubleClicked_ = false;
};

namespace {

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

int SelectedRow(const ListWidget* list) {
    const auto selected = list->selectedItems();
    return selected.isEmpty() ? LB_ERR : list->row(selected.first());
}

// With nothing selected the caret stays at the first row, so that Down
// selects the second one, as after the list was emptied and filled.
void CaretToTop(ListWidget* list) {
    if (list->count() > 0 && list->selectedItems().isEmpty()) {
        list->quiet = true;
        list->selectionModel()->setCurrentIndex(list->model()->index(0, 0),
                                                QItemSelectionModel::NoUpdate);
        list->quiet = false;
    }
}

int AddAt(ListWidget* list, const QByteArray& raw) {
    int row = list->count();
    if (list->sorted) {
        // After the entries that sort before or equal to it.
        int low = 0;
        int high = list->count();
        while (low < high) {
            int mid = (low + high) / 2;
            if (CompareNoCase(RawOf(list->item(mid)), raw) <= 0) {
                low = mid + 1;
            } else {
                high = mid;
            }
        }
        row = low;
    }
    auto* item = new QListWidgetItem(ToQt(raw));
    item->setData(Qt::UserRole, raw);
    list->quiet = true;
    list->insertItem(row, item);
    list->quiet = false;
    return row;
}

}  // namespace

QWidget* ListBox::MakeWidget(const DialogItemTemplate& item, QWidget* parent) {
    auto* list = new ListWidget(parent);
    list->hwnd = handle;
    list->sorted = (item.style & LBS_SORT) != 0;
    list->setFrameShape((item.style & WS_BORDER) != 0 ? QFrame::StyledPanel : QFrame::NoFrame);
    list->setVerticalScrollBarPolicy((item.style & WS_VSCROLL) != 0 ? Qt::ScrollBarAsNeeded
                                                                    : Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

ListWidget* ListBox::List() const { return static_cast<ListWidget*>(widget.data()); }

bool ListBox::Notifies() const { return (style & LBS_NOTIFY) != 0; }

void ListBox::Reset() {
    ListWidget* list = List();
    if (list == nullptr) {
        return;
    }
    list->quiet = true;
    list->clear();
    list->quiet = false;
}

int ListBox::Add(const QByteArray& raw) {
    ListWidget* list = List();
    if (list == nullptr) {
        return LB_ERR;
    }
    int row = AddAt(list, raw);
    CaretToTop(list);
    return row;
}

void ListBox::AddMany(std::vector<QByteArray> raws) {
    ListWidget* list = List();
    if (list == nullptr) {
        return;
    }
    if (list->sorted) {
        std::stable_sort(raws.begin(), raws.end(), [](const QByteArray& a, const QByteArray& b) {
            return CompareNoCase(a, b) < 0;
        });
    }
    list->setUpdatesEnabled(false);
    for (const QByteArray& raw : raws) {
        AddAt(list, raw);
    }
    CaretToTop(list);
    list->setUpdatesEnabled(true);
}

bool ListBox::Selection(QByteArray& raw) const {
    ListWidget* list = List();
    if (list == nullptr) {
        return false;
    }
    int row = SelectedRow(list);
    if (row == LB_ERR) {
        return false;
    }
    raw = RawOf(list->item(row));
    return true;
}

LRESULT ListBox::ClassProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    ListWidget* list = List();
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
            return AddAt(list, QByteArray(text != nullptr ? text : ""));
        }
        case LB_RESETCONTENT:
            Reset();
            return 0;
        case WM_GETDLGCODE:
            // The arrow keys move the selection; typing finds an entry.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        default:
            return BasicControl::ClassProcedure(message, wParam, lParam);
    }
}

}  // namespace host::gui
