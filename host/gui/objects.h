// The handle table of the windowed platform: every object a handle names
// (windows, menus, accelerator tables, icons, brushes, modules, drops) with
// its own type, and typed look-up that gives null for a handle of another
// kind. Internal to host/gui.
#pragma once

#include <memory>
#include <type_traits>
#include <vector>

#include <QPointer>

#include "host/resource.h"
#include "host/types.h"

class QAction;
class QMenuBar;
class QWidget;

namespace host::gui {

struct Object {
    virtual ~Object() = default;
    HANDLE handle = 0;
};

// Handles travel in 16-bit message parameters: 0 when the table is full.
HANDLE AddObject(std::shared_ptr<Object> object);
void RemoveObject(HANDLE handle);
std::shared_ptr<Object> FindObject(HANDLE handle);
// Every live object, in handle order.
std::vector<std::shared_ptr<Object>> AllObjects();
// Empties the table and starts the numbering again.
void ResetObjects();

// The object of a handle when it is a T (or derived from T), else null.
template <typename T>
std::shared_ptr<T> Find(HANDLE handle) {
    static_assert(std::is_base_of_v<Object, T>);
    return std::dynamic_pointer_cast<T>(FindObject(handle));
}

// Every live T, in handle order.
template <typename T>
std::vector<std::shared_ptr<T>> AllOf() {
    std::vector<std::shared_ptr<T>> out;
    for (auto& object : AllObjects()) {
        if (auto typed = std::dynamic_pointer_cast<T>(object)) {
            out.push_back(std::move(typed));
        }
    }
    return out;
}

// ---- Objects that are not windows -----------------------------------------

struct MenuItem {
    UINT id = 0;
    QPointer<QAction> action;
    QPointer<QWidget> barButton;  // a command item at the right end of the bar
    bool checked = false;
};

struct Menu : Object {
    QPointer<QMenuBar> bar;
    std::vector<MenuItem> items;
    HWND window = 0;
};

struct Accel : Object {
    std::vector<AcceleratorTemplate> entries;
};

struct Icon : Object {
    const IconTemplate* icon = nullptr;
};

struct Brush : Object {};

struct Module : Object {};

}  // namespace host::gui
