// Start-up: the command line, the window class, the control library, the
// main window with its menu and settings, and the message loop.
#include "host/entry.h"
#include "host/host.h"
#include "platform/tagged.h"
#include "resources/resources.h"
#include "tirvane/tirvane.h"

using namespace host;

#if TIRVANE_DRAG_DROP
// Starts the program, runs its message loop and cleans up. WinMain reads --confirm, registers the
// window class, loads the control library and creates the main window, which also loads the
// settings; only then can it choose how to show the window. Messages are then handled until a quit
// message arrives, after which the library is freed and the tag hook ended. The usage and version
// texts differ by edition, chosen when the program is built.
const char ProgramUsage[] =
    "usage: tirvane [--confirm] [--] [FILE...]\n"
    "Starts Tirvane, which deletes files so that their contents are hard to read\n"
    "back. Each FILE is taken as if dropped onto its window: asked about when\n"
    "Confirm Delete is on, then wiped at the security level of the settings.\n"
    "\n"
    "  --confirm   ask before each file is wiped in this run, even when Confirm\n"
    "              Delete is off (the setting itself is not changed)\n"
    "  -h, --help  show this help and end\n"
    "  --version   show the version and end\n"
    "  --          every argument after it is a FILE\n"
    "\n"
    "Settings: section [Tirvane For Win 3.1] of $XDG_CONFIG_HOME/tirvane/tirvane.ini\n"
    "(~/.config/tirvane/tirvane.ini). See tirvane(1).\n";
const char ProgramVersion[] = "tirvane " TIRVANE_VERSION " (Tirvane For Win 3.1)\n";
#else
const char ProgramUsage[] =
    "usage: tirvane-3x [--confirm]\n"
    "Starts Tirvane For Win 3.x, which deletes files so that their contents are\n"
    "hard to read back. This edition takes no dropped files: files named on its\n"
    "command line are ignored; File > Delete... (F3) picks the file to wipe.\n"
    "\n"
    "  --confirm   ask before each file is wiped in this run, even when Confirm\n"
    "              Delete is off (the setting itself is not changed)\n"
    "  -h, --help  show this help and end\n"
    "  --version   show the version and end\n"
    "\n"
    "Settings: section [Tirvane For Win 3.x] of $XDG_CONFIG_HOME/tirvane/tirvane.ini\n"
    "(~/.config/tirvane/tirvane.ini). See tirvane-3x(1).\n";
const char ProgramVersion[] = "tirvane-3x " TIRVANE_VERSION " (Tirvane For Win 3.x)\n";
#endif
// The nullptr marks the end of the list.
const char* const ProgramOptions[] = {"--confirm", nullptr};

WORD ConfirmAlways;

namespace {

// The control library, loaded for the whole run.
HMODULE BwccModule;
// The accelerator table TIRVANEACC.
HACCEL Accelerators;

// True when `option` is one of the blank-separated words of the command line.
BOOL OptionGiven(const char* commandLine, const char* option) {
    const char* word = commandLine;
    while (*word != '\0') {
        int n = 0;
        // Counts how many characters of the option match at the start of this word.
        while (option[n] != '\0' && word[n] == option[n]) {
            ++n;
        }
        // Both must end together: "--confirm" matches after 9 characters, while "--confirmed" does
        // not, because an "e" follows where a blank or the end is needed.
        if (option[n] == '\0' && (word[n] == '\0' || word[n] == ' ')) {
            return 1;
        }
        // Skips the rest of this word and then the whole run of blanks, so several blanks in a
        // row, or leading ones, do no harm.
        while (*word != '\0' && *word != ' ') {
            ++word;
        }
        while (*word == ' ') {
            ++word;
        }
    }
    return 0;
}

}  // namespace

void RegisterMainClass(HINSTANCE instance, HINSTANCE previous) {
    // Stands before the early return so that a later instance registers its resources too.
    RegisterProgramResources();
    if (previous != 0) {
        return;  // a later instance uses the class the first one registered
    }
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WNDPROC;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, "AAA");
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    // The class brings no menu; CreateMainWindow attaches AMENU itself.
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = EditionName;
    RegisterClass(&wc);
}

HWND CreateMainWindow(HINSTANCE instance) {
    // Must be set before CreateWindow, which sends WM_CREATE before it returns; WNDPROC passes
    // AppInstance on while handling that message.
    AppInstance = instance;
    HWND window = CreateWindow(EditionName, "Tirvane", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 50,
                               50, 250, 150, 0, 0, instance, nullptr);
    if (window == 0) {
        return 0;
    }
    SetMenu(window, LoadMenu(AppInstance, "AMENU"));
    LoadSettings();
    // Needs both steps above: it finds the menu through the window and takes the check marks from
    // the loaded settings.
    CheckOptionItems(window);
    return window;
}

int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int /*showCommand*/) {
    ConfirmAlways = OptionGiven(commandLine, "--confirm") ? 1 : 0;
    RegisterMainClass(instance, previous);
    TagStartHook(nullptr);
    BwccModule = LoadLibrary("BWCC.DLL");
    BWCCGetVersion();

    HWND window = CreateMainWindow(instance);
    if (window == 0) {
        // No window, nothing to wait for: a loop now could never end.
        FreeLibrary(BwccModule);
        TagEndHook();
        return 1;
    }
    HMENU menu = GetMenu(window);
    // The saved setting decides here, not the show command passed to WinMain. Started as an icon,
    // the window does not take the activation.
    ShowWindow(window, AppSettings.Minimized ? SW_SHOWMINNOACTIVE : SW_SHOW);
    if (FindWindow("Progman", "Program Manager") != 0) {
        DeleteMenu(menu, CM_CAVEAT, MF_BYCOMMAND);
        // The window is already shown, so the menu bar must be redrawn after the item is removed.
        DrawMenuBar(window);
    }
    UpdateWindow(window);
    // The settings were read inside CreateMainWindow; a problem with them is reported only now,
    // once the window has been shown.
    TellUnreadSettings(window);

    Accelerators = LoadAccelerators(instance, "TIRVANEACC");
    MSG msg{};
    while (GetMessage(&msg, 0, 0, 0)) {
        // A key that is an accelerator has already been turned into its command here, so it must
        // not be dispatched a second time.
        if (!TranslateAccelerator(window, Accelerators, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

    FreeLibrary(BwccModule);
    TagEndHook();
    // After the loop `msg` holds the quit message, whose wParam is the code given to
    // PostQuitMessage.
    return msg.wParam;
}
