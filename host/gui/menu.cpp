// Menus from the program's menu templates: a menu bar with pop-ups, check
// marks, a command item at the right end of the bar, and commands sent to the
// window that carries the menu.
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolButton>

#include "host/gui/access.h"
#include "host/gui/app.h"
#include "host/gui/windows.h"
#include "host/resource.h"
#include "host/user.h"

namespace host {

using namespace gui;

namespace {

// Items are looked up by id alone, so DeleteMenu and CheckMenuItem refuse a call with this flag
// rather than take a position for an id.
constexpr UINT kByPosition = 0x0400;

// A menu item chosen: the command goes straight to the window's procedure,
// as the platform's own menu loop sends it.
void Command(HMENU hmenu, UINT id) {
    // The actions and buttons hold only the handle, so a choice made after the menu is gone ends
    // here.
    auto menu = Find<Menu>(hmenu);
    if (!menu) {
        return;
    }
    for (MenuItem& item : menu->items) {
        // The toolkit flips a checkable item by itself; the check marks are
        // the program's to set.
        if (item.id == id && item.action) {
            // setChecked raises toggled, not triggered, so putting the mark back does not send the
            // command again.
            item.action->setChecked(item.checked);
        }
    }
    // SetMenu keeps 0 here for a menu taken off its window, and then nothing is sent. The send
    // comes last because the window's procedure may change the items, which the loop above must
    // not be walking at that time.
    HWND window = menu->window;
    if (Find<Wnd>(window)) {
        SendMessage(window, WM_COMMAND, static_cast<WPARAM>(id), 0);
    }
}

QAction* NewAction(Menu& menu, HMENU hmenu, const MenuItemTemplate& t, QObject* parent) {
    auto* action = new QAction(ToQt(t.text), parent);
    // The text after the tab only names the key; the accelerator table is
    // the one that binds it.
    action->setShortcut(QKeySequence());
    action->setShortcutContext(Qt::WidgetShortcut);
    bool checked = (t.flags & MF_CHECKED) != 0;
    // An item unmarked in the template starts out not checkable, so that choosing a plain command
    // shows no mark; CheckMenuItem makes it checkable when the program first sets its state.
    action->setCheckable(checked);
    action->setChecked(checked);
    UINT id = t.id;
    QObject::connect(action, &QAction::triggered, [hmenu, id]() {
        CallbackGuard guard;
        Command(hmenu, id);
    });
    // The state is kept beside the action because the toolkit changes the action's own mark on a
    // click; Command restores it from this copy.
    menu.items.push_back(MenuItem{id, action, nullptr, checked});
    return action;
}

// The item at the right end of the bar takes its turn in the keyboard walk
// along the bar: Right from the last title (or Left from the first) reaches it, Enter (or Space, or
// Down) chooses it, Left goes back to the last title and Right on to the
// first, Escape leaves the bar.
class BarWalk : public QObject {
public:
    // The bar is the parent and so deletes this filter with itself. A filter sees the keys before
    // the watched object does, and returning true keeps them from it.
    BarWalk(QMenuBar* bar, QToolButton* button)
        : QObject(bar), barObject_(bar), buttonObject_(button), bar_(bar), button_(button) {
        bar->installEventFilter(this);
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::FocusOut) {
            return QObject::eventFilter(watched, event);
        }
        if (watched == barObject_ && type == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            QAction* active = bar_->activeAction();
            // With titles A, B and C, Right on C or Left on A enters the button, while Right on A
            // is left to the bar. A bar without titles gives null for both the active and the last
            // title, hence the null test below.
            bool fromLast = key->key() == Qt::Key_Right && active == LastTitle();
            bool fromFirst = key->key() == Qt::Key_Left && active == FirstTitle();
            if (key->modifiers() == Qt::NoModifier && active != nullptr &&
                (fromLast || fromFirst) && button_ != nullptr && button_->isVisible()) {
                Enter();
                return true;
            }
        }
        if (watched == buttonObject_ && type == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
                case Qt::Key_Return:
                case Qt::Key_Enter:
                case Qt::Key_Space:
                case Qt::Key_Down:
                    // The walk ends before the click, so that the command runs with the button's
                    // look and focus policy already put back.
                    Leave(nullptr);
                    button_->click();
                    return true;
                case Qt::Key_Left:
                    Leave(LastTitle());
                    return true;
                case Qt::Key_Right:
                    Leave(FirstTitle());
                    return true;
                case Qt::Key_Escape:
                case Qt::Key_Alt:
                case Qt::Key_F10:
                    Leave(nullptr);
                    return true;
                default:
                    return true;  // nothing else while the bar has the keys
            }
        }
        // The focus went elsewhere without a key of the walk, for instance by a mouse click. Only
        // the button's state is put back; pulling the focus to the earlier widget would take it
        // from where it just went.
        if (watched == buttonObject_ && type == QEvent::FocusOut && walking_) {
            Leave(nullptr, false);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAction* FirstTitle() const {
        for (QAction* a : bar_->actions()) {
            if (a->isVisible() && !a->isSeparator()) return a;
        }
        return nullptr;
    }
    QAction* LastTitle() const {
        QAction* last = nullptr;
        for (QAction* a : bar_->actions()) {
            if (a->isVisible() && !a->isSeparator()) last = a;
        }
        return last;
    }
    void Enter() {
        QWidget* before = QApplication::focusWidget();
        // If nothing has the focus, or the button has it already, the widget remembered earlier
        // stays the one to return to.
        if (before != nullptr && before != button_) {
            previous_ = before;
        }
        // An open pop-up takes the keys for itself, so it must close before the button can receive
        // them.
        if (QAction* open = bar_->activeAction(); open != nullptr && open->menu() != nullptr) {
            open->menu()->hide();
        }
        walking_ = true;
        button_->setAutoRaise(false);
        button_->setFocusPolicy(Qt::StrongFocus);
        button_->setFocus(Qt::ShortcutFocusReason);
    }
    // Back to the window, or on to a title of the bar with its pop-up.
    void Leave(QAction* next, bool restoreFocus = true) {
        // Cleared before the focus moves: the move sends the button a FocusOut, which would
        // otherwise call Leave a second time.
        walking_ = false;
        button_->setAutoRaise(true);
        button_->setFocusPolicy(Qt::NoFocus);
        if (next != nullptr) {
            bar_->setActiveAction(next);
        } else if (restoreFocus) {
            // This pointer turns null if the widget was destroyed during the walk; the button then
            // just gives up the focus.
            if (previous_) {
                previous_->setFocus(Qt::ShortcutFocusReason);
            } else {
                button_->clearFocus();
            }
        }
    }

    // Only compared with: the watched objects as they were made.
    const QObject* barObject_;
    const QObject* buttonObject_;
    QPointer<QMenuBar> bar_;
    QPointer<QToolButton> button_;
    QPointer<QWidget> previous_;
    bool walking_ = false;
};

void AddRightEndItem(Menu& menu, HMENU hmenu, QMenuBar* bar, const MenuItemTemplate& t) {
    // The first such item makes the holder, and later ones join its row from left to right in the
    // template's order.
    QWidget* corner = bar->cornerWidget(Qt::TopRightCorner);
    if (corner == nullptr) {
        corner = new QWidget(bar);
        auto* layout = new QHBoxLayout(corner);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        bar->setCornerWidget(corner, Qt::TopRightCorner);
    }
    auto* button = new QToolButton(corner);
    MarkForAccess(button, AccessKind::BarItem);
    // The first character is the backspace by which BuildLevel knew the item, not part of its
    // title.
    button->setText(ToQt(t.text + 1));
    button->setAutoRaise(true);
    // A mouse click on the button thus leaves the focus where it was; BarWalk lets it take the
    // focus only during a walk.
    button->setFocusPolicy(Qt::NoFocus);
    corner->layout()->addWidget(button);
    new BarWalk(bar, button);
    UINT id = t.id;
    QObject::connect(button, &QToolButton::clicked, [hmenu, id]() {
        CallbackGuard guard;
        Command(hmenu, id);
    });
    // Without an action the item can be deleted by its id, but CheckMenuItem answers -1 for it.
    menu.items.push_back(MenuItem{id, nullptr, button, false});
}

// One level of the template, from `index` to the item that carries MF_END.
void BuildLevel(Menu& menu, HMENU hmenu, const MenuTemplate& t, int& index, QMenuBar* bar,
                QMenu* popup) {
    while (index < t.itemCount) {
        const MenuItemTemplate& item = t.items[index++];
        bool last = (item.flags & MF_END) != 0;
        const char* text = item.text != nullptr ? item.text : "";
        if ((item.flags & MF_POPUP) != 0) {
            QMenu* sub = bar != nullptr ? bar->addMenu(ToQt(text)) : popup->addMenu(ToQt(text));
            BuildLevel(menu, hmenu, t, index, nullptr, sub);
        } else if ((item.flags & MF_SEPARATOR) != 0) {
            if (popup != nullptr) {
                popup->addSeparator();
            } else {
                bar->addSeparator();
            }
        } else if (bar != nullptr && text[0] == '\b') {
            AddRightEndItem(menu, hmenu, bar, MenuItemTemplate{item.flags, item.id, text});
        } else if (bar != nullptr) {
            bar->addAction(NewAction(menu, hmenu, item, bar));
        } else {
            popup->addAction(NewAction(menu, hmenu, item, popup));
        }
        // A pop-up's own end mark counts for the level that holds it, so it is acted on only after
        // the pop-up's items have been read.
        if (last) {
            return;
        }
    }
}

// Finds the first item with the id; pop-up titles and separators are not recorded, so they are not
// found. The pointer holds only until `items` grows or shrinks.
MenuItem* FindItem(Menu& menu, UINT id) {
    for (MenuItem& item : menu.items) {
        if (item.id == id && (item.action || item.barButton)) {
            return &item;
        }
    }
    return nullptr;
}

}  // namespace

HMENU LoadMenu(HINSTANCE, const char* name) {
    const MenuTemplate* t = FindMenuTemplate(name);
    if (t == nullptr || t->items == nullptr) {
        return 0;
    }
    EnsureApplication();
    auto menu = std::make_shared<Menu>();
    // The handle must exist before the items are built, since their connections capture it.
    HMENU hmenu = AddObject(menu);
    if (hmenu == 0) {
        return 0;
    }
    auto* bar = new QMenuBar();
    MarkForAccess(bar, AccessKind::MenuBar);
    bar->setNativeMenuBar(false);
    menu->bar = bar;
    int index = 0;
    // An end mark on the bar's level may come before the last item; the rest then still go onto
    // the bar. Each call reads at least one item, so the loop ends.
    while (index < t->itemCount) {
        BuildLevel(*menu, hmenu, *t, index, bar, nullptr);
    }
    return hmenu;
}

BOOL SetMenu(HWND hwnd, HMENU hmenu) {
    auto wnd = Find<TopLevel>(hwnd);
    if (!wnd || !wnd->widget) {
        return 0;
    }
    auto* main = qobject_cast<QMainWindow*>(wnd->widget.data());
    if (main == nullptr) {
        return 0;
    }
    if (hmenu == 0) {
        if (auto old = Find<Menu>(wnd->menu)) {
            old->window = 0;
        }
        if (QWidget* bar = main->menuWidget()) {
            // The bar is hidden, not deleted, so the same menu can be set again later.
            bar->hide();
        }
        wnd->menu = 0;
        return 1;
    }
    auto menu = Find<Menu>(hmenu);
    if (!menu || !menu->bar) {
        return 0;
    }
    if (auto old = Find<Menu>(wnd->menu); old && old != menu) {
        old->window = 0;
    }
    menu->window = hwnd;
    wnd->menu = hmenu;
    // The main window takes ownership of the bar and deletes a different one it had before.
    main->setMenuBar(menu->bar);
    menu->bar->show();
    return 1;
}

HMENU GetMenu(HWND hwnd) {
    auto wnd = Find<TopLevel>(hwnd);
    if (!wnd) {
        return 0;
    }
    auto menu = Find<Menu>(wnd->menu);
    // A menu set on a second window leaves its handle in the first one's record; the menu's own
    // `window` decides which of them has it.
    return menu && menu->window == hwnd ? wnd->menu : 0;
}

BOOL DeleteMenu(HMENU hmenu, UINT id, UINT flags) {
    auto menu = Find<Menu>(hmenu);
    if (!menu || (flags & kByPosition) != 0) {
        return 0;
    }
    MenuItem* item = FindItem(*menu, id);
    if (item == nullptr) {
        return 0;
    }
    if (item->action) {
        QAction* action = item->action;
        // The action is taken out of its menus now, because deleteLater acts only once control is
        // back in the event loop. The delay matters when the command of this very action deletes
        // it.
        for (QObject* owner : action->associatedObjects()) {
            if (auto* widget = qobject_cast<QWidget*>(owner)) {
                widget->removeAction(action);
            }
        }
        action->deleteLater();
    }
    if (item->barButton) {
        item->barButton->hide();
        item->barButton->deleteLater();
    }
    // Last, since erasing makes `item` invalid; its distance from the start of the array gives the
    // position.
    menu->items.erase(menu->items.begin() + (item - menu->items.data()));
    return 1;
}

void DrawMenuBar(HWND hwnd) {
    auto menu = Find<Menu>(GetMenu(hwnd));
    if (menu && menu->bar) {
        menu->bar->update();
    }
}

int CheckMenuItem(HMENU hmenu, UINT id, UINT flags) {
    auto menu = Find<Menu>(hmenu);
    if (!menu || (flags & kByPosition) != 0) {
        return -1;
    }
    MenuItem* item = FindItem(*menu, id);
    if (item == nullptr || !item->action) {
        return -1;
    }
    int previous = item->checked ? static_cast<int>(MF_CHECKED) : static_cast<int>(MF_UNCHECKED);
    item->checked = (flags & MF_CHECKED) != 0;
    // An action that is not checkable shows no mark, so this comes before setChecked.
    item->action->setCheckable(true);
    item->action->setChecked(item->checked);
    return previous;
}

}  // namespace host
