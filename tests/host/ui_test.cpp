// The forms for message boxes, beeps and cursors, and the calls of the
// program that go through the form in use.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/bwcc.h"
#include "host/kernel.h"
#include "host/ui.h"
#include "support/testsupport.h"

namespace {

constexpr host::UINT kYesNoCancel = 0x3;
constexpr host::UINT kYesNo = 0x4;
constexpr host::UINT kAbortRetryIgnore = 0x2;

TEST(ConsoleUi, PrintsOneLineAndAnswersWithoutAnyone) {
    struct Case {
        host::UINT type;
        int answer;
    };
    // The answer is Cancel where the box offers it, otherwise No or Abort, and OK only where it is
    // the sole button; the icon bits do not change it.
    const std::vector<Case> cases = {
        {host::MB_OK | host::MB_ICONEXCLAMATION, host::IDOK},
        {host::MB_OKCANCEL | host::MB_ICONQUESTION, host::IDCANCEL},
        {host::MB_RETRYCANCEL, host::IDCANCEL},
        {kYesNoCancel, host::IDCANCEL},
        {kYesNo, host::IDNO},
        {kAbortRetryIgnore, host::IDABORT},
    };
    host::ConsoleUi console;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ::testing::internal::CaptureStderr();
        // The text holds both a CR LF pair and a lone LF; each must become one space, so that the
        // box fills a single line.
        int answer = console.MessageBox(0, "C:\\DOCS\\LETTER.TXT\r\nnot deleted\nat all",
                                        "File NOT Deleted", c.type);
        std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(printed, "File NOT Deleted: C:\\DOCS\\LETTER.TXT not deleted at all\n");
    }
}

TEST(Ui, TheProgramsCallsReachTheFormInUse) {
    host::RecordingUi ui;
    host::InstallUi(&ui);
    EXPECT_EQ(&host::CurrentUi(), &ui);

    // One answer is queued for three boxes. The first takes it; the others get the defaults,
    // Cancel for an OK/Cancel box and OK for a plain one.
    ui.answers = {host::IDOK};
    static int seen = 0;
    ui.duringBox = [](const host::RecordingUi::Box& box) {
        // A right caption adds 1 and a wrong one 100, so the sum of 3 below stands for three boxes
        // with the right caption.
        seen += box.caption == "Caption" ? 1 : 100;
    };
    EXPECT_EQ(host::BWCCMessageBox(host::HWND{7}, "Text", "Caption", host::MB_OKCANCEL),
              host::IDOK);
    EXPECT_EQ(host::BWCCMessageBox(0, "Again", "Caption", host::MB_OKCANCEL), host::IDCANCEL);
    EXPECT_EQ(host::BWCCMessageBox(0, "Plain", "Caption", host::MB_OK), host::IDOK);
    EXPECT_EQ(seen, 3);
    ASSERT_EQ(ui.boxes.size(), 3u);
    EXPECT_EQ(ui.boxes[0].owner, host::HWND{7});
    EXPECT_EQ(ui.boxes[0].text, "Text");
    EXPECT_EQ(ui.boxes[0].type, host::MB_OKCANCEL);

    host::MessageBeep(0);
    host::MessageBeep(host::MB_ICONHAND);
    EXPECT_EQ(ui.beeps, (std::vector<host::UINT>{0, host::MB_ICONHAND}));

    host::HCURSOR wait = host::LoadCursor(0, host::IDC_WAIT);
    host::HCURSOR arrow = host::LoadCursor(0, host::IDC_ARROW);
    EXPECT_TRUE(wait);
    EXPECT_NE(wait, arrow);
    EXPECT_FALSE(host::LoadCursor(0, 12345));
    host::SetCursor(wait);
    // SetCursor returns the handle that it replaces, while the form records the cursor ids in
    // order.
    EXPECT_EQ(host::SetCursor(arrow), wait);
    EXPECT_EQ(ui.cursors, (std::vector<host::UINT>{host::IDC_WAIT, host::IDC_ARROW}));

    EXPECT_NE(host::BWCCGetVersion(), 0);
    // The installed pointer refers to the local `ui`, so it must be withdrawn before the test
    // returns; null puts the console form back in use.
    host::InstallUi(nullptr);
    EXPECT_NE(dynamic_cast<host::ConsoleUi*>(&host::CurrentUi()), nullptr);
}

}  // namespace
