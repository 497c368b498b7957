// The Windows 3.x edition takes no dropped files: its window does not
// accept them, and a WM_DROPFILES that reaches it anyway goes to the
// default processing, which only releases the drop.
#include <string>

#include <QWidget>

#include <gtest/gtest.h>

#include "host/gui/testing_qt.h"
#include "tirvane/program_fixture.h"

namespace {

using namespace programtest;

class Drop3xTest : public ProgramFixture {};

TEST_F(Drop3xTest, WindowAcceptsNoDrops) {
    QWidget* widget = host::testing::WidgetOf(main);
    ASSERT_NE(widget, nullptr);
    EXPECT_FALSE(widget->acceptDrops());
}

TEST_F(Drop3xTest, DroppedFilesMessageIsIgnored) {
    AppSettings.ConfirmDelete = 0;
    testsupport::WriteFile(OnC("A.TXT"), "keep");
    host::HDROP drop = host::testing::MakeDrop(main, {OnC("A.TXT")}, true);
    EXPECT_EQ(host::SendMessage(main, host::WM_DROPFILES, static_cast<host::WPARAM>(drop), 0), 0);
    EXPECT_EQ(testsupport::ReadFile(OnC("A.TXT")), "keep");
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(ui.cursors.empty());  // no wipe began
    EXPECT_STREQ(SelectedPath, "");
    EXPECT_EQ(host::DragQueryFile(drop, 0xFFFF, nullptr, 0), 0u);  // released
}

}  // namespace
