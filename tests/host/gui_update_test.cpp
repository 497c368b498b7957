// UpdateWindow draws a modeless dialog at once, even one that has only just
// been shown and is not yet on the screen, without serving the program's
// queue: such a dialog has no loop of its own that would draw it.
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "host/gui/testing_qt.h"
#include "host/host.h"
#include "host/testing.h"
#include "support/testsupport.h"

namespace {

using namespace host;

constexpr HINSTANCE kInstance{1};

const DialogItemTemplate kItems[] = {
    {101, "BorStatic", "XXXXXXXXXXXXXXXXXXXXX", 12, 9, 100, 8, WS_CHILD | WS_VISIBLE | 1},
};
const DialogTemplate kDialogs[] = {
    {"STATUSLINE", nullptr, 0x80800001, "BorDlg", 18, 18, 124, 27, kItems, 1},
};
const ResourceTable kResources = {kDialogs, 1, nullptr, 0, nullptr, 0, nullptr, 0};

int g_posted = 0;

BOOL CountingProc(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_USER) {
        ++g_posted;
        return 1;
    }
    return 0;
}

class UpdateWindowTest : public testsupport::HostFixture {};

TEST_F(UpdateWindowTest, JustShownModelessDialogIsOnTheScreenAfterUpdate) {
    RegisterResources(&kResources);
    HWND dialog = BWCCCreateDialog(kInstance, "STATUSLINE", 0, CountingProc);
    ASSERT_TRUE(dialog);
    PostMessage(dialog, WM_USER, 0, 0);
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
    QWindow* handle = host::testing::WidgetOf(dialog)->windowHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(handle->isExposed());
    EXPECT_EQ(g_posted, 0);  // the program's messages wait for its loop
    host::testing::ProcessEvents();
    EXPECT_EQ(g_posted, 1);
    DestroyWindow(dialog);
}

}  // namespace
