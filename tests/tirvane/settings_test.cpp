// The settings file of the Windows 3.1 edition: reading rules, what a load
// leaves on disk, and what a save writes. What both editions share
// (edition_settings.h) runs here for this one.
#include <cstring>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "host/kernel.h"
#include "host/testing.h"
#include "host/user.h"
#include "resources/resources.h"
#include "support/testsupport.h"
#include "tirvane/edition_settings.h"
#include "tirvane/tirvane.h"

namespace {

using testsupport::Exists;
using testsupport::ReadFile;

class SettingsTest : public editionsettings::EditionSettingsTest {
protected:
    // Every field to a known start.
    static void Preset(short level, host::WORD confirm, host::WORD minimized, host::WORD by512,
                       const char* drives) {
        AppSettings.SecurityLevel = level;
        AppSettings.ConfirmDelete = confirm;
        AppSettings.Minimized = minimized;
        AppSettings.By512ByteSize = by512;
        std::strcpy(AppSettings.DoubleSpaceDrives, drives);
    }
};

// The tests below spell the section name out by hand. Under any other name, the sections they
// write would not be the one that is loaded.
TEST_F(SettingsTest, EditionNameIsTheSectionOfThisEdition) {
    EXPECT_STREQ(EditionName, "Tirvane For Win 3.1");
}

// ---- Reading rules ------------------------------------------------------

struct ReadCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    const char* section;  // lines under [Tirvane For Win 3.1]; null: no file
    // 0, 1 and 2 are the levels that a save writes as Confidential, Secret and TopSecret.
    short level;
    host::WORD confirm;
    host::WORD minimized;
    host::WORD by512;
    const char* drives;
};

// The expected values hold for a load that starts from zeroed settings. This matters for
// ConfirmEmptyIsOff: an empty value keeps what was there, here 0, while a missing key gives the
// default 1. LevelTooLong repeats the word three times, so a value cut short must not pass for
// TopSecret. DrivesCut gives 25 letters, A to Y, and keeps the first 20, A to T.
const ReadCase kReadCases[] = {
    {"NoFile", nullptr, 0, 1, 0, 0, ""},
    {"EmptySection", "", 0, 1, 0, 0, ""},
    {"AllWritten",
     "SecurityLevel=Secret\nConfirmDelete=No\nMinimized=Yes\n"
     "By512ByteSize=Yes\nDoubleSpaceDrives=DE\n",
     1, 0, 1, 1, "DE"},
    // SecurityLevel: whole words, letter case ignored; anything else is 0.
    {"LevelTopSecret", "SecurityLevel=TopSecret\n", 2, 1, 0, 0, ""},
    {"LevelTopSecretSmall", "SecurityLevel=topsecret\n", 2, 1, 0, 0, ""},
    {"LevelSecretMixed", "SecurityLevel=sEcReT\n", 1, 1, 0, 0, ""},
    {"LevelTwoWords", "SecurityLevel=Top Secret\n", 0, 1, 0, 0, ""},
    {"LevelDigit", "SecurityLevel=2\n", 0, 1, 0, 0, ""},
    {"LevelConfidential", "SecurityLevel=Confidential\n", 0, 1, 0, 0, ""},
    {"LevelTooLong", "SecurityLevel=TopSecretTopSecretTopSecret\n", 0, 1, 0, 0, ""},
    // ConfirmDelete: only "No" exactly turns it off.
    {"ConfirmNo", "ConfirmDelete=No\n", 0, 0, 0, 0, ""},
    {"ConfirmNoSmall", "ConfirmDelete=no\n", 0, 1, 0, 0, ""},
    {"ConfirmNoCapitals", "ConfirmDelete=NO\n", 0, 1, 0, 0, ""},
    {"ConfirmOther", "ConfirmDelete=0\n", 0, 1, 0, 0, ""},
    {"ConfirmEmptyIsOff", "ConfirmDelete=\n", 0, 0, 0, 0, ""},
    // Minimized: only "Yes" exactly turns it on.
    {"MinimizedYes", "Minimized=Yes\n", 0, 1, 1, 0, ""},
    {"MinimizedYesSmall", "Minimized=yes\n", 0, 1, 0, 0, ""},
    {"MinimizedDigit", "Minimized=1\n", 0, 1, 0, 0, ""},
    // By512ByteSize: "Yes" in any letter case.
    {"By512Yes", "By512ByteSize=Yes\n", 0, 1, 0, 1, ""},
    {"By512Mixed", "By512ByteSize=yEs\n", 0, 1, 0, 1, ""},
    {"By512Capitals", "By512ByteSize=YES\n", 0, 1, 0, 1, ""},
    {"By512Digit", "By512ByteSize=1\n", 0, 1, 0, 0, ""},
    {"By512Empty", "By512ByteSize=\n", 0, 1, 0, 0, ""},
    // DoubleSpaceDrives: taken as it is, at most 20 characters.
    {"DrivesAsWritten", "DoubleSpaceDrives=d,e:\n", 0, 1, 0, 0, "d,e:"},
    {"DrivesTwenty", "DoubleSpaceDrives=ABCDEFGHIJKLMNOPQRST\n", 0, 1, 0, 0,
     "ABCDEFGHIJKLMNOPQRST"},
    {"DrivesCut", "DoubleSpaceDrives=ABCDEFGHIJKLMNOPQRSTUVWXY\n", 0, 1, 0, 0,
     "ABCDEFGHIJKLMNOPQRST"},
    {"DrivesEmpty", "DoubleSpaceDrives=\n", 0, 1, 0, 0, ""},
};

// WithParamInterface adds only the parameter, because SettingsTest already brings the test base
// class. The plain tests keep using SettingsTest without a parameter.
class SettingsReadTest : public SettingsTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsReadTest, ReadsTheFileIntoAppSettings) {
    const ReadCase& c = GetParam();
    if (c.section != nullptr) {
        WriteIni(std::string("[Tirvane For Win 3.1]\n") + c.section);
    }
    LoadSettings();
    ExpectSettings(c.level, c.confirm, c.minimized, c.by512, c.drives);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(SettingsTest, EmptyValuesKeepTheFirstThreeAndClearTheLastTwo) {
    WriteIni(
        "[Tirvane For Win 3.1]\nSecurityLevel=\nConfirmDelete=\nMinimized=\n"
        "By512ByteSize=\nDoubleSpaceDrives=\n");
    Preset(2, 1, 1, 1, "XY");
    LoadSettings();
    ExpectSettings(2, 1, 1, 0, "");
}

TEST_F(SettingsTest, MissingKeysReadTheirDefaultsWhateverWasThere) {
    WriteIni("[Tirvane For Win 3.1]\n");
    Preset(2, 0, 1, 1, "XY");
    LoadSettings();
    ExpectSettings(0, 1, 0, 0, "");
}

// ---- A load never writes --------------------------------------------------

TEST_F(SettingsTest, LoadWithoutAFileCreatesNothing) {
    LoadSettings();
    EXPECT_FALSE(Exists(IniPath()));
    EXPECT_FALSE(Exists(config / "tirvane"));
}

// The five keys come from one read of the file, however long it is: a file
// of many blank lines is no slower to load than its size asks.
TEST_F(SettingsTest, LoadReadsTheFileOnce) {
    // A file written a while ago (the clock runs a minute ahead).
    const host::LONG now = static_cast<host::LONG>(std::time(nullptr));
    // The time is captured by value, so this clock stands still: with now at 1000 it answers 1060
    // on every call.
    host::testing::SetClock([now] { return now + 60; });
    // The blank lines lie between two keys, so DoubleSpaceDrives is found only by a load that gets
    // through all 200000 of them.
    WriteIni("[Tirvane For Win 3.1]\nSecurityLevel=Secret\n" + std::string(200000, '\n') +
             "DoubleSpaceDrives=DE\n");
    // The counter is a running total, so it is noted just before the load and only the difference
    // counts.
    const int reads = host::testing::ProfileFileReads();
    LoadSettings();
    EXPECT_EQ(host::testing::ProfileFileReads(), reads + 1);
    EXPECT_EQ(AppSettings.SecurityLevel, 1);
    EXPECT_STREQ(AppSettings.DoubleSpaceDrives, "DE");
}

TEST_F(SettingsTest, LoadLeavesTheFileAsItWas) {
    // Spaces around the equals sign, small letters, a note and an empty value are all things a
    // rewrite might tidy up; the text must come back unchanged.
    const std::string text =
        "; my settings\r\n[Tirvane For Win 3.1]\r\nSecurityLevel = topsecret\r\n"
        "ConfirmDelete=\r\n";
    WriteIni(text);
    LoadSettings();
    EXPECT_EQ(AppSettings.SecurityLevel, 2);
    EXPECT_EQ(ReadFile(IniPath()), text);
}

// ---- Saving -----------------------------------------------------------------

struct SaveCase {
    short level;
    host::WORD confirm;
    host::WORD minimized;
    const char* levelWord;
    const char* confirmWord;
    const char* minimizedWord;
};

// Values outside the normal range are saved too. Levels 3 and -1 are written as Confidential, and
// any nonzero flag as Yes, so {-1, 7, 7} gives Confidential, Yes, Yes.
const SaveCase kSaveCases[] = {
    {0, 1, 0, "Confidential", "Yes", "No"},   {1, 0, 1, "Secret", "No", "Yes"},
    {2, 1, 1, "TopSecret", "Yes", "Yes"},     {3, 0, 0, "Confidential", "No", "No"},
    {-1, 7, 7, "Confidential", "Yes", "Yes"},
};

TEST_F(SettingsTest, SaveReplacesTheThreeValuesAndKeepsEveryOtherLine) {
    // The same keys also stand in the sections before and after, where they must not be touched.
    // By512ByteSize is yes here but 0 in AppSettings, so a save that wrote it would be noticed.
    const std::string before =
        "; kept as it is\n"
        "[Other]\n"
        "SecurityLevel=Secret\n"
        "\n"
        "[Tirvane For Win 3.1]\n"
        "SecurityLevel=top secret\n"
        "By512ByteSize=yes\n"
        "ConfirmDelete=maybe\n"
        "; a note\n"
        "DoubleSpaceDrives=D E\n"
        "Minimized=\n"
        "[Tirvane For Win 3.x]\n"
        "Minimized=Yes\n";
    for (const SaveCase& c : kSaveCases) {
        SCOPED_TRACE(c.levelWord);
        // Written afresh on each pass, so that each save starts from the odd values and not from
        // the last result.
        WriteIni(before);
        AppSettings.SecurityLevel = c.level;
        AppSettings.ConfirmDelete = c.confirm;
        AppSettings.Minimized = c.minimized;
        SaveSettings();
        // The whole file is compared, so the new values must stand on the old lines in the old
        // order. The std::string around levelWord is needed: two plain character pointers cannot
        // be added.
        EXPECT_EQ(ReadFile(IniPath()),
                  "; kept as it is\n"
                  "[Other]\n"
                  "SecurityLevel=Secret\n"
                  "\n"
                  "[Tirvane For Win 3.1]\n"
                  "SecurityLevel=" +
                      std::string(c.levelWord) +
                      "\n"
                      "By512ByteSize=yes\n"
                      "ConfirmDelete=" +
                      c.confirmWord +
                      "\n"
                      "; a note\n"
                      "DoubleSpaceDrives=D E\n"
                      "Minimized=" +
                      c.minimizedWord +
                      "\n"
                      "[Tirvane For Win 3.x]\n"
                      "Minimized=Yes\n");
    }
}

TEST_F(SettingsTest, SaveWithoutAFileWritesAllThreeKeysInOrder) {
    AppSettings.SecurityLevel = 2;
    AppSettings.ConfirmDelete = 1;
    AppSettings.Minimized = 0;
    // These two are set to something other than their defaults, so their absence from the file
    // below means that they were left out on purpose of their value.
    AppSettings.By512ByteSize = 1;
    std::strcpy(AppSettings.DoubleSpaceDrives, "D");
    SaveSettings();

    const std::string text = ReadFile(IniPath());
    const auto section = text.find("[Tirvane For Win 3.1]");
    const auto level = text.find("SecurityLevel=TopSecret");
    const auto confirm = text.find("ConfirmDelete=Yes");
    const auto minimized = text.find("Minimized=No");
    // The finds are checked before the order, because npos is the largest position and would pass
    // as "later" in the comparisons below.
    ASSERT_NE(section, std::string::npos) << text;
    ASSERT_NE(level, std::string::npos) << text;
    ASSERT_NE(confirm, std::string::npos) << text;
    ASSERT_NE(minimized, std::string::npos) << text;
    EXPECT_LT(section, level);
    EXPECT_LT(level, confirm);
    EXPECT_LT(confirm, minimized);
    // The two settings read only at start-up are never written.
    EXPECT_EQ(text.find("By512ByteSize"), std::string::npos) << text;
    EXPECT_EQ(text.find("DoubleSpaceDrives"), std::string::npos) << text;
}

TEST_F(SettingsTest, WhatIsSavedLoadsBackTheSame) {
    for (const SaveCase& c : kSaveCases) {
        SCOPED_TRACE(c.levelWord);
        AppSettings.SecurityLevel = c.level;
        AppSettings.ConfirmDelete = c.confirm;
        AppSettings.Minimized = c.minimized;
        SaveSettings();
        // 9 is a value no load produces, so a field still holding it was not read back. The file
        // stays from pass to pass, so later saves go over an existing one.
        Preset(9, 9, 9, 0, "");
        LoadSettings();
        // Out-of-range values come back normalised: level 3 is saved as Confidential, which reads
        // as 0, and a flag of 7 is saved as Yes, which reads as 1.
        EXPECT_EQ(AppSettings.SecurityLevel, c.level == 1 || c.level == 2 ? c.level : 0);
        EXPECT_EQ(AppSettings.ConfirmDelete, c.confirm ? 1 : 0);
        EXPECT_EQ(AppSettings.Minimized, c.minimized ? 1 : 0);
    }
}

// ---- Menu check marks ---------------------------------------------------------

host::LRESULT PlainWindowProc(host::HWND hwnd, host::UINT message, host::WPARAM wParam,
                              host::LPARAM lParam) {
    // Leaves everything to the default handling, so the program's own window procedure takes no
    // part in the marks.
    return host::DefWindowProc(hwnd, message, wParam, lParam);
}

// The check mark of a menu item, read by setting it back as it was.
bool IsChecked(host::HMENU menu, host::UINT id) {
    // CheckMenuItem returns the state from before the call, or -1 for an item that does not exist.
    // The item is marked for a moment, then put back, so asking changes nothing.
    const int previous = host::CheckMenuItem(menu, id, host::MF_BYCOMMAND | host::MF_CHECKED);
    EXPECT_NE(previous, -1) << "no menu item " << id;
    host::CheckMenuItem(menu, id, host::MF_BYCOMMAND | static_cast<host::UINT>(previous));
    return previous == static_cast<int>(host::MF_CHECKED);
}

TEST_F(SettingsTest, CheckMarksFollowTheSettingsWhateverTheMenuSaid) {
    struct Case {
        const char* section;
        bool confirm;
        bool minimized;
    };
    // The menu template must be registered before LoadMenu can find AMENU in the loop.
    RegisterProgramResources();
    host::WNDCLASS wc{};
    wc.lpfnWndProc = PlainWindowProc;
    wc.lpszClassName = "SettingsTestWindow";
    host::RegisterClass(&wc);

    // Across the passes each item is expected both marked and unmarked, so marks that merely
    // stayed as the menu had them would fail at least once.
    for (const Case& c :
         {Case{"", true, false}, Case{"ConfirmDelete=No\nMinimized=Yes\n", false, true},
          Case{"ConfirmDelete=no\nMinimized=yes\n", true, false}}) {
        SCOPED_TRACE(c.section);
        WriteIni(std::string("[Tirvane For Win 3.1]\n") + c.section);
        const host::HWND window =
            host::CreateWindow("SettingsTestWindow", "Tirvane", host::WS_OVERLAPPEDWINDOW, 0, 0,
                               250, 150, 0, 0, AppInstance, nullptr);
        ASSERT_TRUE(window);
        // A new menu on each pass, so no mark is carried over from the pass before.
        const host::HMENU menu = host::LoadMenu(AppInstance, "AMENU");
        ASSERT_TRUE(menu);
        // CheckOptionItems is given only the window, so the menu must be attached first, and the
        // settings loaded before the marks are set from them.
        host::SetMenu(window, menu);
        LoadSettings();
        CheckOptionItems(window);
        EXPECT_EQ(IsChecked(menu, CM_CONFIRM), c.confirm);
        EXPECT_EQ(IsChecked(menu, CM_MINIMIZED), c.minimized);
        host::DestroyWindow(window);
    }
}

}  // namespace
