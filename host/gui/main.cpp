// The host's start: the windowed platform, then the program's entry point.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "host/console.h"
#include "host/dos/windowed.h"
#include "host/drives.h"
#include "host/entry.h"
#include "host/gui/app.h"
#include "host/ui.h"
#include "host/user.h"

namespace {

// The absolute form of a path named on the command line. Only "." parts and
// doubled slashes go; a ".." stays, since behind a linked directory it names
// another place than the text suggests.
std::string AbsolutePath(const char* arg) {
    QString path = QFileInfo(QFile::decodeName(arg)).absoluteFilePath();
    QStringList kept;
    for (const QString& part : path.split(QLatin1Char('/'))) {
        if (!part.isEmpty() && part != QLatin1String(".")) {
            kept << part;
        }
    }
    return QFile::encodeName(QLatin1Char('/') + kept.join(QLatin1Char('/'))).toStdString();
}

// True when `arg` is one of the options that the program reads from its
// command line.
bool IsProgramOption(const char* arg) {
    for (const char* const* option = ProgramOptions; *option != nullptr; ++option) {
        if (std::strcmp(arg, *option) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // --help and --version are answered before the platform starts, so that
    // neither needs a display.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(ProgramUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs(ProgramVersion, stdout);
            return 0;
        }
    }

    // The application takes the toolkit's own options (-display, -style...)
    // out of the command line.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tirvane"));
    // The desktop entry of the windows (their icon in a task bar).
    QApplication::setDesktopFileName(QStringLiteral(TIRVANE_APP_ID));
    QApplication::setQuitOnLastWindowClosed(false);

    // The program's options go on to WinMain in its command line; any other
    // option ends the program before any window or file is touched. The
    // files named (a file manager's "Open With" or action) are taken as
    // files dropped onto the window once it waits for the user.
    const char* slash = std::strrchr(argv[0], '/');
    const char* name = slash != nullptr ? slash + 1 : argv[0];
    std::string commandLine;
    std::vector<std::string> files;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (options && std::strcmp(arg, "--") == 0) {
            options = false;
        } else if (options && IsProgramOption(arg)) {
            commandLine += commandLine.empty() ? "" : " ";
            commandLine += arg;
        } else if (options && arg[0] == '-' && arg[1] != '\0') {
            std::fprintf(stderr, "%s: unknown option '%s'\nTry '%s --help'.\n", name, arg, name);
            return 2;
        } else if (std::strstr(arg, "://") != nullptr) {
            files.emplace_back(arg);
        } else {
            files.push_back(AbsolutePath(arg));
        }
    }

    // The program starts in the directory it was started from, as DOS
    // programs do, when that directory lies on a drive; a deep one on a
    // drive substituted for it.
    host::dos::EnterHostDirectory(QDir::currentPath().toStdString());
    host::gui::DropWhenLoopStarts(std::move(files));
    // A session that ends (SIGTERM, SIGHUP) or Ctrl-C ends a wipe under way
    // at its next block, with its file kept, and then the program.
    host::CatchInterruptions();
    host::QtUi ui;
    host::InstallUi(&ui);
    int code =
        WinMain(static_cast<host::HINSTANCE>(1), 0, commandLine.c_str(), host::SW_SHOWNORMAL);
    host::InstallUi(nullptr);
    return code;
}
