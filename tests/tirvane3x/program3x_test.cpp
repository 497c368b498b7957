// The Windows 3.x edition from its entry point: its own class and settings
// section, and its name in the About box.
#include <string>

#include <QTimer>

#include <gtest/gtest.h>

#include "host/entry.h"
#include "tirvane/program_fixture.h"

namespace {

using namespace programtest;
using host::HWND;
using testsupport::ReadFile;

class Program3xTest : public testsupport::HostFixture {};

TEST_F(Program3xTest, RunsUnderItsOwnNameAndSection) {
    host::testing::ProcessEvents();
    HWND main = 0;
    std::string edition;
    std::string date;
    host::testing::QueueDialogAction([&](HWND about) {
        edition = ItemText(about, 100);
        date = ItemText(about, -111);
        Click(about, host::IDOK);
        // Then Options > Confirm Delete and File > Exit.
        host::PostMessage(main, host::WM_COMMAND, CM_CONFIRM, 0);
        host::PostMessage(main, host::WM_COMMAND, CM_EXIT, 0);
    });
    QTimer::singleShot(0, [&]() {
        main = host::FindWindow("Tirvane For Win 3.x", "Tirvane");
        host::PostMessage(main, host::WM_COMMAND, CM_ABOUT, 0);
    });
    EXPECT_EQ(WinMain(kInstance, 0, "", host::SW_SHOWNORMAL), 0);
    EXPECT_TRUE(main);
    EXPECT_EQ(edition, "Tirvane For Win 3.x");
    EXPECT_EQ(date, "02/04/94");
    std::string ini = ReadFile(IniPath());
    EXPECT_NE(ini.find("[Tirvane For Win 3.x]\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("ConfirmDelete=No\n"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("3.1"), std::string::npos) << ini;
}

}  // namespace
