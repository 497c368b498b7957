// The settings tests that both editions share, included by each edition's
// settings test: the fixture, and what an edition reads and writes of a
// settings file that holds both editions' sections. Each program runs them
// for its own edition (EditionName) beside the other's section.
#pragma once

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/testsupport.h"
#include "tirvane/tirvane.h"

namespace editionsettings {

class EditionSettingsTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        AppSettings = Settings{};  // as at the start of a run
    }
    void WriteIni(const std::string& text) {
        testsupport::MakeDir(config / "tirvane");
        testsupport::WriteFile(IniPath(), text);
    }
    // Every field of AppSettings as expected.
    static void ExpectSettings(short level, host::WORD confirm, host::WORD minimized,
                               host::WORD by512, const char* drives) {
        EXPECT_EQ(AppSettings.SecurityLevel, level);
        EXPECT_EQ(AppSettings.ConfirmDelete, confirm);
        EXPECT_EQ(AppSettings.Minimized, minimized);
        EXPECT_EQ(AppSettings.By512ByteSize, by512);
        EXPECT_STREQ(AppSettings.DoubleSpaceDrives, drives);
    }
    // The section of this edition, and of the other one.
    static std::string Own() { return std::string("[") + EditionName + "]\n"; }
    static std::string Other() {
        return std::strcmp(EditionName, "Tirvane For Win 3.1") == 0 ? "[Tirvane For Win 3.x]\n"
                                                                    : "[Tirvane For Win 3.1]\n";
    }
};

// Lines under the other edition's section, each key unlike its default.
inline const char kOtherLines[] =
    "SecurityLevel=Secret\n"
    "ConfirmDelete=No\n"
    "Minimized=Yes\n"
    "By512ByteSize=Yes\n"
    "DoubleSpaceDrives=C\n";

TEST_F(EditionSettingsTest, ReadsOnlyItsOwnSection) {
    const struct {
        const char* name;
        std::string text;
        short level;
        host::WORD confirm;
        host::WORD minimized;
        host::WORD by512;
        const char* drives;
    } cases[] = {
        {"OwnAfterTheOther",
         Other() + kOtherLines + Own() +
             "SecurityLevel=TOPSECRET\nBy512ByteSize=yes\nDoubleSpaceDrives=E\n",
         2, 1, 0, 1, "E"},
        {"OwnBeforeTheOther", Own() + "SecurityLevel=TopSecret\n" + Other() + kOtherLines, 2, 1, 0,
         0, ""},
        {"OtherFirstOwnWithOneKey",
         Other() +
             "SecurityLevel=TopSecret\nConfirmDelete=No\nMinimized=Yes\nBy512ByteSize=Yes\n"
             "DoubleSpaceDrives=D\n" +
             Own() + "SecurityLevel=Secret\n",
         1, 1, 0, 0, ""},
        {"OtherAloneGivesTheDefaults", Other() + kOtherLines, 0, 1, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings = Settings{};
        WriteIni(c.text);
        LoadSettings();
        ExpectSettings(c.level, c.confirm, c.minimized, c.by512, c.drives);
    }
}

TEST_F(EditionSettingsTest, WritesOnlyItsOwnSection) {
    WriteIni(Other() + kOtherLines + Own() +
             "SecurityLevel=Confidential\n"
             "ConfirmDelete=Yes\n"
             "Minimized=No\n");
    AppSettings.SecurityLevel = 2;
    AppSettings.ConfirmDelete = 0;
    AppSettings.Minimized = 1;
    SaveSettings();
    EXPECT_EQ(testsupport::ReadFile(IniPath()), Other() + kOtherLines + Own() +
                                                    "SecurityLevel=TopSecret\n"
                                                    "ConfirmDelete=No\n"
                                                    "Minimized=Yes\n");
}

TEST_F(EditionSettingsTest, SaveAddsItsSectionAndLeavesTheOtherAlone) {
    const std::string other = Other() + kOtherLines;
    WriteIni(other);
    AppSettings.SecurityLevel = 1;
    AppSettings.ConfirmDelete = 1;
    AppSettings.Minimized = 0;
    SaveSettings();
    const std::string text = testsupport::ReadFile(IniPath());
    ASSERT_EQ(text.rfind(other, 0), 0u) << text;
    const std::string added = text.substr(other.size());
    EXPECT_NE(added.find(Own().substr(0, Own().size() - 1)), std::string::npos) << text;
    EXPECT_NE(added.find("SecurityLevel=Secret"), std::string::npos) << text;
    EXPECT_NE(added.find("ConfirmDelete=Yes"), std::string::npos) << text;
    EXPECT_NE(added.find("Minimized=No"), std::string::npos) << text;
}

}  // namespace editionsettings
