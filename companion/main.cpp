// tirvane-wipe: wipes the files named on its command line, as the menu
// delete does once the user has confirmed, with the settings of the
// Windows 3.1 edition. For scripts, and for measuring the wipe.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "companion/options.h"
#include "filework/filework.h"
#include "host/drives.h"
#include "host/ui.h"
#include "tirvane/tirvane.h"

namespace {

namespace fs = std::filesystem;

// Message boxes become lines on standard error. The wipe shows a box only
// when it leaves the file where it is, so each box is counted as a file
// left.
class CountingUi : public host::Ui {
public:
    int boxes = 0;

    int MessageBox(host::HWND owner, const char* text, const char* caption,
                   host::UINT type) override {
        ++boxes;
        return console_.MessageBox(owner, text, caption, type);
    }
    void Beep(host::UINT type) override { console_.Beep(type); }
    void ShowCursor(host::UINT cursorId) override { console_.ShowCursor(cursorId); }

private:
    host::ConsoleUi console_;
};

// Whether anything still stands at the path (a link counts). When that
// cannot be told, the answer is yes.
bool StillThere(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    companion::Options options;
    const std::string problem = companion::ParseOptions(args, options);
    if (!problem.empty()) {
        std::cerr << "tirvane-wipe: " << problem << "\n"
                  << "Try 'tirvane-wipe --help' for more information.\n";
        return 2;
    }
    if (options.help) {
        std::cout << companion::HelpText();
        return 0;
    }

    // The menu is absent (no window), so only the settings are read.
    LoadSettings();
    if (options.levelGiven) {
        AppSettings.SecurityLevel = options.level;
    }
    if (options.grow >= 0) {
        AppSettings.By512ByteSize = static_cast<host::WORD>(options.grow);
    }
    const char* drives =
        options.drivesGiven ? options.drives.c_str() : AppSettings.DoubleSpaceDrives;

    if (AppSettings.SecurityLevel != Secret && AppSettings.SecurityLevel != TopSecret &&
        !options.quiet) {
        std::cerr << "tirvane-wipe: security level Confidential: files are deleted "
                     "without being overwritten; use --level secret or --level "
                     "topsecret (or SecurityLevel in tirvane.ini) to overwrite them "
                     "(-q hides this notice).\n";
    }

    CountingUi ui;
    host::InstallUi(&ui);

    bool anyLeft = false;
    for (const std::string& file : options.files) {
        std::error_code error;
        const fs::path hostPath = fs::absolute(file, error);
        if (error || !host::DosPathFromHost(hostPath.string(), SelectedPath, kPathSize)) {
            std::cerr << "tirvane-wipe: " << file
                      << ": cannot be named as a DOS path (longer than "
                      << host::kMaxDosPath
                      << " characters, a name holding a backslash or a colon, or a "
                         "linked directory followed by ..); left untouched\n";
            anyLeft = true;
            continue;
        }

        const int boxesBefore = ui.boxes;
        DeleteSelectedFile(AppSettings.SecurityLevel, AppSettings.By512ByteSize, drives);
        if (ui.boxes != boxesBefore) {
            anyLeft = true;
        } else if (StillThere(hostPath)) {
            std::cerr << "tirvane-wipe: " << file << ": still there after the wipe\n";
            anyLeft = true;
        }
    }

    host::InstallUi(nullptr);
    return anyLeft ? 1 : 0;
}
