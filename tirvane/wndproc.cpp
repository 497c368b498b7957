// The main window's procedure: creation, destruction, menu commands and,
// in the Windows 3.1 edition, dropped files.
#include "filework/filework.h"
#include "host/shell.h"
#include "host/user.h"
#include "tirvane/tirvane.h"

using namespace host;

// Handles the main window's messages and leaves the rest to DefWindowProc. What creation sets up,
// the file dialog and the acceptance of drops, destruction takes down again before it posts the
// quit message that ends the loop in WinMain. Menu commands go to DoCommand and drops to
// DeleteDroppedFiles.
LRESULT WNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            PrepareFileDialog(AppInstance, hwnd);
#if TIRVANE_DRAG_DROP
            DragAcceptFiles(hwnd, 1);
#endif
            return 0;
        case WM_DESTROY:
#if TIRVANE_DRAG_DROP
            DragAcceptFiles(hwnd, 0);
#endif
            WinHelp(hwnd, kHelpFile, HELP_QUIT, nullptr);
            ReleaseFileDialog();
            PostQuitMessage(0);
            return 0;
        case WM_COMMAND:
            DoCommand(hwnd, wParam);
            return 0;
#if TIRVANE_DRAG_DROP
        case WM_DROPFILES:
            DeleteDroppedFiles(hwnd, static_cast<HDROP>(wParam));
            return 1;
#endif
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}
