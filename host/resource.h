// The form in which the program hands its resources (dialog templates,
// menus, accelerator tables and icons) to the host. The program registers
// one table at start; the host finds each resource by name.
#pragma once

#include "host/types.h"

namespace host {

struct DialogItemTemplate {
    int id;              // -1 for none
    const char* cls;     // "EDIT", "LISTBOX", "STATIC", "BUTTON", "BorBtn", ...
    const char* text;    // for an icon (SS_ICON): the icon's name
    short x, y, cx, cy;  // dialog units
    DWORD style;         // WS_* | control style (for BorShade: the shade style)
};

struct DialogTemplate {
    const char* name;
    const char* caption;  // null: none
    DWORD style;
    const char* dialogClass;  // "BorDlg"
    short x, y, cx, cy;       // dialog units
    const DialogItemTemplate* items;
    int itemCount;
};

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_END = 0x0080;  // last item of its level

// A menu in resource order: a MF_POPUP entry is followed by its items, the
// last of which carries MF_END; the last top-level entry carries MF_END too.
struct MenuItemTemplate {
    UINT flags;        // MF_POPUP, MF_SEPARATOR, MF_CHECKED, MF_END
    UINT id;           // command id (0 for pop-ups and separators)
    const char* text;  // "&" marks the mnemonic, "\t" starts the key column,
                       // a leading '\b' puts a bar item at the right end
};

struct MenuTemplate {
    const char* name;
    const MenuItemTemplate* items;
    int itemCount;
};

constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

constexpr WORD VK_F1 = 0x70;
constexpr WORD VK_F3 = 0x72;
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;

struct AcceleratorTemplate {
    BYTE flags;  // FVIRTKEY: key is a virtual key; else a character code
    WORD key;
    WORD command;
};

struct AcceleratorTableTemplate {
    const char* name;
    const AcceleratorTemplate* entries;
    int count;
};

// An icon as rows of characters; each character is looked up in the
// palette, a text of "c#RRGGBB " entries (c a character, '.' transparent).
struct IconTemplate {
    const char* name;
    int size;  // width and height in pixels
    const char* palette;
    const char* const* rows;  // `size` rows of `size` characters
};

struct ResourceTable {
    const DialogTemplate* dialogs;
    int dialogCount;
    const MenuTemplate* menus;
    int menuCount;
    const AcceleratorTableTemplate* accelerators;
    int acceleratorCount;
    const IconTemplate* icons;
    int iconCount;
};

// Registers the program's resources for the instance (names match
// ignoring letter case).
void RegisterResources(const ResourceTable* table);
const DialogTemplate* FindDialogTemplate(const char* name);
const MenuTemplate* FindMenuTemplate(const char* name);
const AcceleratorTableTemplate* FindAcceleratorTemplate(const char* name);
const IconTemplate* FindIconTemplate(const char* name);

}  // namespace host
