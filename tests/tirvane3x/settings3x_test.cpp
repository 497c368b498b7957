// The Windows 3.x edition keeps its settings in a section of its own, so
// that both editions can share one settings file.
#include <string>

#include <gtest/gtest.h>

#include "support/testsupport.h"
#include "tirvane/tirvane.h"

namespace {

using testsupport::MakeDir;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Runs the settings code against a real file in the fixture's config directory. A test writes the
// file's text, calls LoadSettings or SaveSettings, then checks the global AppSettings or the text
// left on disk. The other edition's section stands first in the file, so a mix-up of sections
// shows in either direction.
class Settings3xTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // AppSettings is global: values set by one test would otherwise still be there in the
        // next.
        AppSettings = Settings{};  // as at the start of a run
    }
    void WriteIni(const std::string& text) {
        MakeDir(config / "tirvane");
        WriteFile(IniPath(), text);
    }
};

// Every value here differs from its default, so a key taken from this section by mistake cannot
// pass for a default.
const char kOtherEdition[] =
    "[Tirvane For Win 3.1]\n"
    "SecurityLevel=Secret\n"
    "ConfirmDelete=No\n"
    "Minimized=Yes\n"
    "By512ByteSize=Yes\n"
    "DoubleSpaceDrives=C\n";

TEST_F(Settings3xTest, EditionNameIsTheSectionOfThisEdition) {
    EXPECT_STREQ(EditionName, "Tirvane For Win 3.x");
}

TEST_F(Settings3xTest, ReadsOnlyItsOwnSection) {
    WriteIni(std::string(kOtherEdition) +
             "[Tirvane For Win 3.x]\n"
             "SecurityLevel=TOPSECRET\n"
             "By512ByteSize=yes\n"
             "DoubleSpaceDrives=E\n");
    LoadSettings();
    EXPECT_EQ(AppSettings.SecurityLevel, 2);
    // ConfirmDelete and Minimized are missing from the own section: the defaults 1 and 0 must
    // hold, not the No and Yes above it.
    EXPECT_EQ(AppSettings.ConfirmDelete, 1);
    EXPECT_EQ(AppSettings.Minimized, 0);
    EXPECT_EQ(AppSettings.By512ByteSize, 1);
    EXPECT_STREQ(AppSettings.DoubleSpaceDrives, "E");
}

TEST_F(Settings3xTest, OtherEditionsSectionAloneGivesTheDefaults) {
    WriteIni(kOtherEdition);
    LoadSettings();
    EXPECT_EQ(AppSettings.SecurityLevel, 0);
    EXPECT_EQ(AppSettings.ConfirmDelete, 1);
    EXPECT_EQ(AppSettings.Minimized, 0);
    EXPECT_EQ(AppSettings.By512ByteSize, 0);
    EXPECT_STREQ(AppSettings.DoubleSpaceDrives, "");
}

TEST_F(Settings3xTest, WritesOnlyItsOwnSection) {
    WriteIni(std::string(kOtherEdition) +
             "[Tirvane For Win 3.x]\n"
             "SecurityLevel=Confidential\n"
             "ConfirmDelete=Yes\n"
             "Minimized=No\n");
    AppSettings.SecurityLevel = 2;
    AppSettings.ConfirmDelete = 0;
    AppSettings.Minimized = 1;
    SaveSettings();
    // The whole text is compared: three values change in place, and no line is added for the two
    // keys that the section lacks.
    EXPECT_EQ(ReadFile(IniPath()), std::string(kOtherEdition) +
                                       "[Tirvane For Win 3.x]\n"
                                       "SecurityLevel=TopSecret\n"
                                       "ConfirmDelete=No\n"
                                       "Minimized=Yes\n");
}

TEST_F(Settings3xTest, SaveAddsItsSectionAndLeavesTheOtherAlone) {
    WriteIni(kOtherEdition);
    AppSettings.SecurityLevel = 1;
    AppSettings.ConfirmDelete = 1;
    AppSettings.Minimized = 0;
    SaveSettings();
    const std::string text = ReadFile(IniPath());
    // rfind from position 0 matches only at the very start; the substr below relies on this
    // prefix.
    ASSERT_EQ(text.rfind(kOtherEdition, 0), 0u) << text;
    // sizeof counts the closing zero, hence the 1 taken off.
    const std::string added = text.substr(sizeof kOtherEdition - 1);
    EXPECT_NE(added.find("[Tirvane For Win 3.x]"), std::string::npos) << text;
    // Searched in the added part only, since the other section also says SecurityLevel=Secret.
    EXPECT_NE(added.find("SecurityLevel=Secret"), std::string::npos) << text;
    EXPECT_NE(added.find("ConfirmDelete=Yes"), std::string::npos) << text;
    EXPECT_NE(added.find("Minimized=No"), std::string::npos) << text;
}

}  // namespace
