// Start-up: the window class, the control library, the main window with its
// menu and settings, and the message loop.
#include "host/entry.h"
#include "host/host.h"
#include "platform/tagged.h"
#include "resources/resources.h"
#include "tirvane/tirvane.h"

using namespace host;

namespace {

// The control library, loaded for the whole run.
HMODULE BwccModule;
// The accelerator table TIRVANEACC.
HACCEL Accelerators;

}  // namespace

HWND CreateMainWindow(HINSTANCE instance, HINSTANCE previous) {
    RegisterProgramResources();
    if (previous == 0) {
        WNDCLASS wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = WNDPROC;
        wc.cbClsExtra = 0;
        wc.cbWndExtra = 0;
        wc.hInstance = instance;
        wc.hIcon = LoadIcon(instance, "AAA");
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        wc.hbrBackground = GetStockObject(WHITE_BRUSH);
        wc.lpszMenuName = nullptr;
        wc.lpszClassName = EditionName;
        RegisterClass(&wc);
    }

    AppInstance = instance;
    HWND window = CreateWindow(EditionName, "Tirvane", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 50,
                               50, 250, 150, 0, 0, instance, nullptr);
    if (window == 0) {
        return 0;
    }
    SetMenu(window, LoadMenu(AppInstance, "AMENU"));
    LoadSettings();
    CheckOptionItems(window);
    return window;
}

int WinMain(HINSTANCE instance, HINSTANCE previous, const char* /*commandLine*/,
            int /*showCommand*/) {
    TagStartHook(nullptr);
    BwccModule = LoadLibrary("BWCC.DLL");
    BWCCGetVersion();

    HWND window = CreateMainWindow(instance, previous);
    if (window == 0) {
        // No window, nothing to wait for: a loop now could never end.
        FreeLibrary(BwccModule);
        TagEndHook();
        return 1;
    }
    HMENU menu = GetMenu(window);
    ShowWindow(window, AppSettings.Minimized ? SW_SHOWMINNOACTIVE : SW_SHOW);
    if (FindWindow("Progman", "Program Manager") != 0) {
        DeleteMenu(menu, CM_CAVEAT, MF_BYCOMMAND);
        DrawMenuBar(window);
    }
    UpdateWindow(window);

    Accelerators = LoadAccelerators(instance, "TIRVANEACC");
    MSG msg{};
    while (GetMessage(&msg, 0, 0, 0)) {
        if (!TranslateAccelerator(window, Accelerators, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

    FreeLibrary(BwccModule);
    TagEndHook();
    return msg.wParam;
}
