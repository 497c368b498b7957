// The settings file "tirvane.ini": one section named after the edition,
// five keys. Read once at start-up; the three settings that the menu and
// the Security Level dialog change are written back at once. No window is
// involved: the console companion reads the same settings.
#include "filework/filework.h"
#include "platform/tagged.h"
#include "tirvane/tirvane.h"

#include "host/bwcc.h"
#include "host/kernel.h"
#include "host/ui.h"
#include "host/user.h"

using namespace host;

Settings AppSettings;

namespace {

// Room for 20 characters and the terminating zero.
constexpr int kValueSize = 21;

int ReadSetting(const char* key, const char* deflt, char* value) {
    return GetPrivateProfileString(EditionName, key, deflt, value, kValueSize, kSettingsFile);
}

void WriteSetting(const char* key, const char* value) {
    WritePrivateProfileString(EditionName, key, value, kSettingsFile);
}

}  // namespace

void LoadSettings() { ReadSettings(AppSettings); }

void ReadSettings(Settings& settings) {
    char value[kValueSize];

    // A value read as zero characters leaves the first three settings as
    // they were.
    if (ReadSetting("SecurityLevel", "Confidential", value) > 0) {
        if (lstrcmpi(value, "TopSecret") == 0) {
            settings.SecurityLevel = TopSecret;
        } else if (lstrcmpi(value, "Secret") == 0) {
            settings.SecurityLevel = Secret;
        } else {
            settings.SecurityLevel = Confidential;
        }
    }

    if (ReadSetting("ConfirmDelete", "Yes", value) > 0) {
        settings.ConfirmDelete = lstrcmp(value, "No") == 0 ? 0 : 1;
    }

    if (ReadSetting("Minimized", "No", value) > 0) {
        settings.Minimized = lstrcmp(value, "Yes") == 0 ? 1 : 0;
    }

    settings.By512ByteSize = 0;
    if (ReadSetting("By512ByteSize", "No", value) > 0 && lstrcmpi(value, "Yes") == 0) {
        settings.By512ByteSize = 1;
    }

    settings.DoubleSpaceDrives[0] = '\0';
    if (ReadSetting("DoubleSpaceDrives", "", value) > 0) {
        TagLstrcpy(settings.DoubleSpaceDrives, value, TIRVANE_TAG);
    }
}

void TellUnreadSettings(HWND owner) {
    char path[kSettingsPathSize];
    const char* problem = ProfileReadProblem(kSettingsFile, path, sizeof path);
    if (problem[0] == '\0') {
        return;
    }
    char text[kSettingsPathSize + 200];
    TagLstrcpy(text, "The settings file\r\n", TIRVANE_TAG);
    TagLstrcat(text, path, TIRVANE_TAG);
    TagLstrcat(text, "\r\ncannot be read (", TIRVANE_TAG);
    TagLstrcat(text, problem, TIRVANE_TAG);
    TagLstrcat(text,
               ").\r\nTirvane goes on with its default settings and does not save over the file.",
               TIRVANE_TAG);
    MessageBeep(0);
    BWCCMessageBox(owner, text, "Settings Not Read", MB_OK | MB_ICONEXCLAMATION);
}

void SaveSettings() {
    const char* level = "Confidential";
    if (AppSettings.SecurityLevel == Secret) {
        level = "Secret";
    } else if (AppSettings.SecurityLevel == TopSecret) {
        level = "TopSecret";
    }
    WriteSetting("SecurityLevel", level);
    WriteSetting("ConfirmDelete", AppSettings.ConfirmDelete ? "Yes" : "No");
    WriteSetting("Minimized", AppSettings.Minimized ? "Yes" : "No");
}
