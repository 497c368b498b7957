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
};

// An object that handles of kind H name: a window is named by an HWND, a
// menu by an HMENU.
template <typename H>
struct Named : Object {
    using HandleType = H;
    H handle = 0;
};

// Puts an object into the table under a new number; 0 when the table is
// full (handles travel in 16-bit message parameters).
HANDLE AddToTable(std::shared_ptr<Object> object);
void RemoveObject(HANDLE handle);
std::shared_ptr<Object> FindObject(HANDLE handle);
// Every live object, in handle order.
std::vector<std::shared_ptr<Object>> AllObjects();
// Empties the table and starts the numbering again.
void ResetObjects();

// A new object's handle, of its kind; 0 when the table is full.
template <typename T>
typename T::HandleType AddObject(const std::shared_ptr<T>& object) {
    auto handle = static_cast<typename T::HandleType>(AddToTable(object));
    object->handle = handle;
    return handle;
}

// The object of a handle when it is a T (or derived from T), else null. The
// handle is of T's kind: a menu handle does not find a window.
template <typename T>
std::shared_ptr<T> Find(typename T::HandleType handle) {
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

struct Menu : Named<HMENU> {
    QPointer<QMenuBar> bar;
    std::vector<MenuItem> items;
    HWND window = 0;
};

struct Accel : Named<HACCEL> {
    std::vector<AcceleratorTemplate> entries;
};

struct Icon : Named<HICON> {
    const IconTemplate* icon = nullptr;
};

struct Brush : Named<HBRUSH> {};

struct Module : Named<HMODULE> {};

}  // namespace host::gui
