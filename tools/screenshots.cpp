// tirvane-screenshots: opens the main window and each of the six dialogs
// with its real procedure over a scratch drive C: and writes a picture of
// each into the directory given: main.png, filedelete.png, confirm.png,
// status.png, security.png, about.png, caveat.png.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "filework/filework.h"
#include "host/drives.h"
#include "host/host.h"
#include "host/testing.h"
#include "host/testing_grab.h"
#include "platform/tagged.h"
#include "resources/resources.h"
#include "tirvane/tirvane.h"

namespace fs = std::filesystem;
using namespace host;

namespace {

std::string g_out;
int g_failures = 0;

void Grab(HWND hwnd, const char* name) {
    testing::ProcessEvents();
    std::string path = g_out + "/" + name;
    if (testing::GrabWindow(hwnd, path)) {
        std::printf("%s\n", path.c_str());
    } else {
        std::fprintf(stderr, "tirvane-screenshots: could not write %s\n", path.c_str());
        ++g_failures;
    }
}

void Click(HWND dialog, int id) {
    SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id),
                MAKELPARAM(static_cast<WORD>(GetDlgItem(dialog, id)), BN_CLICKED));
}

// A scratch directory that goes away at the end.
struct Scratch {
    fs::path path;
    Scratch() {
        std::random_device random;
        path = fs::temp_directory_path() / ("tirvane-shots-" + std::to_string(random()));
        fs::create_directories(path);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void Touch(const fs::path& file, std::size_t bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << std::string(bytes, 'x');
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tirvane-screenshots DIRECTORY\n");
        return 2;
    }
    g_out = argv[1];
    fs::create_directories(g_out);

    // A drive C: with a few files, and settings that touch nobody's own.
    Scratch drive;
    Scratch config;
    setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
    for (const char* name : {"BUDGET.XLS", "LETTER.DOC", "NOTES.TXT", "REPORT.TXT"}) {
        Touch(drive.path / name, 100);
    }
    Touch(drive.path / "DOCS" / "MINUTES.TXT", 100);
    Touch(drive.path / "PHOTOS" / "BEACH.BMP", 100);
    MapDrive('C', drive.path.string());
    SetCurrentDosDirectory("C:\\");

    // The main window as start-up leaves it.
    RegisterMainClass(HINSTANCE{1}, 0);
    HWND main = CreateMainWindow(HINSTANCE{1});
    if (main == 0) {
        std::fprintf(stderr, "tirvane-screenshots: no main window\n");
        return 1;
    }
    ShowWindow(main, SW_SHOW);
    Grab(main, "main.png");

    // File Delete, with a name picked.
    testing::QueueDialogAction([](HWND dialog) {
        SetDlgItemText(dialog, 102, "REPORT.TXT");
        Grab(dialog, "filedelete.png");
        Click(dialog, IDCANCEL);
    });
    RunFileDialog(main, 1);

    // The confirmation of a menu delete at the Secret level.
    TagLstrcpy(SelectedPath, "C:\\DOCS\\MINUTES.TXT", TIRVANE_TAG);
    AppSettings.SecurityLevel = Secret;
    ConfirmState = ConfirmSingle;
    ComposeConfirmCaption();
    testing::QueueDialogAction([](HWND dialog) {
        Grab(dialog, "confirm.png");
        Click(dialog, IDNO);
    });
    RunConfirmDialog(main);

    // The status window of a dropped batch.
    FARPROC splash = MakeProcInstance(SPLASHPROC, AppInstance);
    HWND status = BWCCCreateDialog(AppInstance, "DLG_SPLASH", 0, splash);
    if (status != 0) {
        TagLstrcpy(StatusText, "Deleting REPORT.TXT", TIRVANE_TAG);
        ShowWindow(status, SW_SHOW);
        SendMessage(status, WM_COMMAND, StatusRefreshCommand, 0);
        Grab(status, "status.png");
        DestroyWindow(status);
    }
    FreeProcInstance(splash);

    testing::QueueDialogAction([](HWND dialog) {
        Grab(dialog, "security.png");
        Click(dialog, IDCANCEL);
    });
    RunSecurityDialog(main);

    testing::QueueDialogAction([](HWND dialog) {
        Grab(dialog, "about.png");
        Click(dialog, IDOK);
    });
    RunAboutDialog(main);

    testing::QueueDialogAction([](HWND dialog) {
        Grab(dialog, "caveat.png");
        Click(dialog, IDOK);
    });
    RunCaveatDialog(main);

    DestroyWindow(main);
    testing::ProcessEvents();
    return g_failures == 0 ? 0 : 1;
}
