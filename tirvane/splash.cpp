// The status window of a dropped batch: a line that names the file being
// deleted, centred on the screen.
#include "host/user.h"
#include "tirvane/tirvane.h"

using namespace host;

char StatusText[31];

namespace {
constexpr int kStatusLine = 101;
}  // namespace

BOOL SPLASHPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    if (message == WM_INITDIALOG) {
        // Centre on the screen, size unchanged, no repaint.
        RECT rect;
        GetWindowRect(dialog, &rect);
        short width = static_cast<short>(rect.right - rect.left);
        short height = static_cast<short>(rect.bottom - rect.top);
        short spareX = static_cast<short>(GetSystemMetrics(SM_CXSCREEN) - width);
        short spareY = static_cast<short>(GetSystemMetrics(SM_CYSCREEN) - height);
        short x = static_cast<short>(spareX / 2);
        short y = static_cast<short>(spareY / 2);
        MoveWindow(dialog, x, y, width, height, 0);
        return 1;
    }
    if (message == WM_COMMAND && wParam == StatusRefreshCommand) {
        SetWindowText(GetDlgItem(dialog, kStatusLine), StatusText);
        return 1;
    }
    return 0;
}
