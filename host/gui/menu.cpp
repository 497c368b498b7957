// Menus from the program's menu templates: a menu bar with pop-ups, check
// marks, a command item at the right end of the bar, and commands sent to the
// window that carries the menu.
#include <QAction>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "host/gui/app.h"
#include "host/gui/windows.h"
#include "host/resource.h"
#include "host/user.h"

namespace host {

using namespace gui;

namespace {

constexpr UINT kByPosition = 0x0400;

// A menu item chosen: the command goes straight to the window's procedure,
// as the platform's own menu loop sends it.
void Command(HMENU hmenu, UINT id) {
    auto menu = Find<Menu>(hmenu);
    if (!menu) {
        return;
    }
    for (MenuItem& item : menu->items) {
        // The toolkit flips a checkable item by itself; the check marks are
        // the program's to set.
        if (item.id == id && item.action) {
            item.action->setChecked(item.checked);
        }
    }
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
    action->setCheckable(checked);
    action->setChecked(checked);
    UINT id = t.id;
    QObject::connect(action, &QAction::triggered, [hmenu, id]() {
        CallbackGuard guard;
        Command(hmenu, id);
    });
    menu.items.push_back(MenuItem{id, action, nullptr, checked});
    return action;
}

void AddRightEndItem(Menu& menu, HMENU hmenu, QMenuBar* bar, const MenuItemTemplate& t) {
    QWidget* corner = bar->cornerWidget(Qt::TopRightCorner);
    if (corner == nullptr) {
        corner = new QWidget(bar);
        auto* layout = new QHBoxLayout(corner);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        bar->setCornerWidget(corner, Qt::TopRightCorner);
    }
    auto* button = new QToolButton(corner);
    button->setText(ToQt(t.text + 1));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    corner->layout()->addWidget(button);
    UINT id = t.id;
    QObject::connect(button, &QToolButton::clicked, [hmenu, id]() {
        CallbackGuard guard;
        Command(hmenu, id);
    });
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
        if (last) {
            return;
        }
    }
}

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
    HMENU hmenu = AddObject(menu);
    if (hmenu == 0) {
        return 0;
    }
    auto* bar = new QMenuBar();
    bar->setNativeMenuBar(false);
    menu->bar = bar;
    int index = 0;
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
    item->action->setCheckable(true);
    item->action->setChecked(item->checked);
    return previous;
}

}  // namespace host
