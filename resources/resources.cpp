// The menu, the accelerator table and the dialog templates, and the table
// that hands them with the icons to the host.
#include "resources/resources.h"

#include "host/user.h"

using namespace host;

namespace {

// Styles that recur in the templates.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Spelled out in full rather than built on kChild, so a change to kChild has to be made here too.
// In kSecurityItems only the first of the three radio buttons takes this style and the other two
// take kChild, so the Tab key has one stop for the group and not three.
constexpr DWORD kTabChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// Pop-up with caption bar and modal frame, no system menu.
constexpr DWORD kModalDialog = 0x80C00080;

// ---- File Delete ---------------------------------------------------------

const DialogItemTemplate kFileOpenItems[] = {
    {102, "EDIT", "filename.ext", 46, 9, 109, 12, 0x50810080},
    {107, "LISTBOX", "LISTBOX", 15, 61, 53, 80, 0x50A10003},
    {108, "LISTBOX", "LISTBOX", 99, 61, 53, 80, 0x50A10003},
    {1, "BorBtn", "Button", 181, 36, 32, 20, kTabChild | BS_PUSHBUTTON},
    {2, "BorBtn", "Button", 181, 93, 32, 20, kTabChild | BS_DEFPUSHBUTTON},
    {101, "STATIC", "Filename", 13, 11, 32, 9, kChild | SS_LEFT},
    {-1, "STATIC", " Directory:", 10, 29, 35, 9, kChild | SS_LEFT},
    // A long directory stays on its one line, shortened in the middle.
    {104, "STATIC", "DIRECTORY LISTING", 45, 29, 113, 9, kChild | SS_LEFT | SS_PATHELLIPSIS},
    {105, "STATIC", " Files:", 13, 49, 54, 10, kChild | SS_LEFT},
    {106, "STATIC", " Directories:", 98, 49, 54, 9, kChild | SS_LEFT},
    {-1, "BorShade", "", 10, 5, 149, 19, kChild | 1},
    {-1, "BorShade", "", 94, 45, 65, 100, kChild | 1},
    {-1, "BorShade", "", 10, 45, 64, 100, kChild | 1},
    {-1, "BorShade", "", 171, 0, 2, 150, kChild | 3},
};

// ---- Delete confirmation ---------------------------------------------------

const DialogItemTemplate kDeleteFileItems[] = {
    {1, "BorBtn", "Button", 36, 32, 32, 20, kTabChild | BS_DEFPUSHBUTTON},
    {7, "BorBtn", "Button", 94, 32, 32, 20, kTabChild | BS_PUSHBUTTON},
    {2, "BorBtn", "Button", 152, 32, 32, 20, kTabChild | BS_PUSHBUTTON},
    {-1, "BorShade", "", 7, 5, 205, 16, kChild | 0x8001},
    {102, "BorStatic", "Text", 12, 9, 195, 11, kChild | SS_LEFTNOWORDWRAP},
    {-1, "BorShade", "", 0, 26, 220, 2, kChild | 2},
};

// ---- Status window of a dropped batch ----------------------------------------

const DialogItemTemplate kSplashItems[] = {
    {-1, "BorShade", "", 7, 6, 110, 15, kChild | 0xC006},
    {101, "BorStatic", "XXXXXXXXXXXXXXXXXXXXX", 12, 9, 100, 8, kChild | SS_CENTER},
};

// ---- Security Level ----------------------------------------------------------

const DialogItemTemplate kSecurityItems[] = {
    {101, "BorRadio", "Top Secret", 17, 19, 45, 10, kTabChild | BS_RADIOBUTTON},
    {102, "BorRadio", "Secret", 17, 41, 45, 10, kChild | BS_RADIOBUTTON},
    {103, "BorRadio", "Confidential", 17, 63, 50, 10, kChild | BS_RADIOBUTTON},
    {1, "BorBtn", "Button", 98, 9, 32, 20, kTabChild | BS_DEFPUSHBUTTON},
    {2, "BorBtn", "Button", 98, 36, 32, 20, kTabChild | BS_PUSHBUTTON},
    {998, "BorBtn", "Button", 98, 63, 32, 20, kTabChild | BS_PUSHBUTTON},
    {-1, "BorShade", "", 9, 8, 70, 75, kChild | 0x8001},
    {107, "BorShade", "", 88, 0, 2, 92, kChild | 3},
};

// ---- Caveat Emptor -------------------------------------------------------------

const DialogItemTemplate kCaveatItems[] = {
    {101, "BorShade", "", 8, 5, 155, 90, kChild | 0x8001},
    {102, "BorStatic", "It appears you are using a program shell other than the standard:", 15, 10,
     140, 20, kChild | SS_CENTER},
    {-1, "BorStatic", "Microsoft Windows", 40, 31, 90, 10, kChild | SS_CENTER},
    {103, "BorStatic", "'Program Manager'", 23, 40, 125, 8, kChild | SS_CENTER},
    {-1, "BorStatic", "Application (progman.exe)", 33, 49, 105, 8, kChild | SS_CENTER},
    {104, "BorStatic",
     "Use of a program shell other than 'Program Manager' may cause inconsistenties", 15, 64, 140,
     17, kChild | SS_LEFT},
    {105, "BorStatic", "to appear in this and other applications.", 15, 80, 140, 10,
     kChild | SS_LEFT},
    {106, "BorShade", "", 0, 100, 171, 2, kChild | 2},
    {1, "BorBtn", "Button", 32, 106, 32, 20, kTabChild | BS_DEFPUSHBUTTON},
    {998, "BorBtn", "Button", 106, 106, 32, 20, kTabChild | BS_PUSHBUTTON},
};

// ---- About ---------------------------------------------------------------------

const DialogItemTemplate kAboutItems[] = {
    {110, "STATIC", "aaa", 73, 35, 16, 16, kChild | SS_ICON},
    {-1, "STATIC", "The Tirvane project", 27, 67, 105, 9, kChild | SS_CENTER},
    {-1, "STATIC", "Careful deletion of files", 20, 77, 120, 8, kChild | SS_CENTER},
    {-1, "STATIC", "Runs on Linux with Qt 6", 23, 86, 113, 9, kChild | SS_CENTER},
    {-1, "STATIC", "Report problems through", 16, 126, 127, 9, kChild | SS_CENTER},
    {-1, "STATIC", "the project's issue tracker", 13, 137, 133, 9, kChild | SS_CENTER},
    {-1, "STATIC", "LOGO", 21, 166, 16, 16, kChild | SS_ICON},
    {-1, "STATIC", "Free software", 42, 169, 97, 12, kChild | SS_CENTER},
    {-111, "STATIC", "VERSION", 52, 22, 58, 8, kTabChild | SS_CENTER},
    {1, "BUTTON", "Ave Atque Vale", 43, 100, 72, 17, kTabChild | BS_DEFPUSHBUTTON},
    {100, "STATIC", "Tirvane", 12, 12, 135, 10, kChild | SS_CENTER},
    {-1, "STATIC", "Help! explains the limits", 11, 148, 137, 12, kChild | SS_CENTER},
    {-1, "STATIC", "Made by its contributors", 27, 58, 105, 9, kTabChild | SS_CENTER},
    {-1, "BorShade", "", 8, 8, 142, 179, kChild | 1},
};

// Takes the array by reference, so the compiler deduces N from the array's own type: kSplashItems,
// with two rows, gives 2. A plain pointer doesn't match the parameter and fails to compile, where
// sizeof arithmetic on a pointer would quietly give a wrong count. Being constexpr, it costs
// nothing at run time.
template <std::size_t N>
constexpr int CountOf(const DialogItemTemplate (&)[N]) {
    // N is an unsigned std::size_t, and the cast makes the change to int explicit. The longest
    // item arrays here have 14 rows, far inside the range of int.
    return static_cast<int>(N);
}

// Each row names its item array twice, once as the data and once inside CountOf. Both must name
// the same array, since a mismatch still compiles and gives the dialog a wrong number of items.
// The two dialogs without a caption bar have nullptr as their caption. Some items repeat the size
// of their dialog: the line at the left edge of kDeleteFileItems is 220 wide like DLG_DELETEFILE,
// and the one in kCaveatItems is 171 wide like DLG_CAVEAT, so a new width has to be entered in
// both places.
const DialogTemplate kDialogs[] = {
    {"DLG_FILEOPEN", "File Delete", kModalDialog, "BorDlg", 13, 26, 222, 149, kFileOpenItems,
     CountOf(kFileOpenItems)},
    {"DLG_DELETEFILE", "DIALOG_1", kModalDialog, "BorDlg", 8, 104, 220, 56, kDeleteFileItems,
     CountOf(kDeleteFileItems)},
    // Thin border, no caption, placed on the screen, hidden until shown.
    {"DLG_SPLASH", nullptr, 0x80800001, "BorDlg", 18, 18, 124, 27, kSplashItems,
     CountOf(kSplashItems)},
    {"DLG_SECURITY", "Security Level", kModalDialog, "BorDlg", 18, 18, 137, 92, kSecurityItems,
     CountOf(kSecurityItems)},
    {"DLG_CAVEAT", "Caveat Emptor", kModalDialog, "BorDlg", 19, 34, 171, 131, kCaveatItems,
     CountOf(kCaveatItems)},
    // Dialog frame, neither caption bar nor system menu.
    {"DLG_ABOUT", nullptr, 0x80400000, "BorDlg", 13, 5, 159, 196, kAboutItems,
     CountOf(kAboutItems)},
};

// ---- Menu and accelerators -------------------------------------------------------

const MenuItemTemplate kMenuItems[] = {
    {MF_POPUP, 0, "&File"},
    {MF_STRING, 9, "&Delete...\tF3"},
    {MF_SEPARATOR, 0, ""},
    {MF_STRING | MF_END, 10, "E&xit\tAlt+X"},
    {MF_POPUP, 0, "&Options"},
    {MF_STRING | MF_CHECKED, 7, "&Confirm Delete"},
    {MF_STRING, 14, "Start As &Icon"},
    {MF_SEPARATOR, 0, ""},
    {MF_STRING | MF_END, 8, "&Security Level..."},
    {MF_POPUP, 0, "&Info"},
    {MF_STRING, 5, "&About..."},
    {MF_STRING | MF_END, 13, "&Caveat Emptor"},
    // A command item of the bar itself, at its right end.
    {MF_STRING | MF_END, 99, "\bHelp!"},
};

// The menu is one flat array whose nesting lies in the flags alone. MF_POPUP opens a submenu, the
// rows after it belong to that submenu, and the row with MF_END is the last of its level. So
// "&File" holds Delete, a separator and Exit, whose MF_END leads back to the bar, where "&Options"
// follows; the MF_END on "Help!" closes the bar itself. An item added at the end of a submenu must
// take MF_END over from the row before it.
const MenuTemplate kMenus[] = {
    {"AMENU", kMenuItems, static_cast<int>(sizeof kMenuItems / sizeof kMenuItems[0])},
};

// The last number in each row is the command of a menu item: 9 is Delete, 10 is Exit and 99 is
// Help!, so a renumbered menu item needs the same change here. The key names after the tab in the
// menu labels are only text; the keys themselves are set in this table. The Alt row lacks
// FVIRTKEY, so its value is a character code and not a virtual key: 0x78 is the small x, while a
// capital X would be 0x58.
const AcceleratorTemplate kAccelerators[] = {
    {FVIRTKEY, VK_F3, 9},
    {FALT, 0x78, 10},  // the character x typed with Alt
    {FVIRTKEY, VK_F1, 99},
};

// The row count comes from sizeof, here 3, so a new accelerator needs no change in this row.
const AcceleratorTableTemplate kAcceleratorTables[] = {
    {"TIRVANEACC", kAccelerators, static_cast<int>(sizeof kAccelerators / sizeof kAccelerators[0])},
};

}  // namespace

// The number of dialogs is computed, but the menu and accelerator table counts are written as 1,
// so a second row in kMenus or kAcceleratorTables also needs its count raised here. A const object
// at namespace scope is private to its source file by default; the extern declaration in
// resources.h is what makes this one visible to others. ProgramIconCount is a variable from
// icons.cpp whose value is not known here, so the static initialisers of other files should not
// count on this table being filled.
const ResourceTable ProgramResources = {
    kDialogs,
    static_cast<int>(sizeof kDialogs / sizeof kDialogs[0]),
    kMenus,
    1,
    kAcceleratorTables,
    1,
    ProgramIcons,
    ProgramIconCount,
};

// Passes the address of the table. The table and the arrays defined above have static storage, so
// that address stays valid for as long as the program runs.
void RegisterProgramResources() { RegisterResources(&ProgramResources); }
