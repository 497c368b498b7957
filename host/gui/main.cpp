// The host's start: the windowed platform, then the program's entry point.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tirvane"));
    QApplication::setQuitOnLastWindowClosed(false);
    // The program starts in the directory it was started from, as DOS
    // programs do, when that directory lies on a drive.
    char current[host::kMaxDosPath + 1];
    if (host::DosPathFromHost(QDir::currentPath().toStdString(), current, sizeof current)) {
        host::SetCurrentDosDirectory(current);
    }
    // The files named on the command line (a file manager's "Open With")
    // are taken as files dropped onto the window once it waits for the user.
    std::vector<std::string> files;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (options && std::strcmp(arg, "--") == 0) {
            options = false;
            continue;
        }
        if (options && (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0)) {
            std::printf(
                "usage: tirvane [FILE...]\n"
                "Starts Tirvane; each FILE is taken as if dropped onto its window.\n");
            return 0;
        }
        if (std::strstr(arg, "://") != nullptr) {
            files.emplace_back(arg);
        } else {
            files.push_back(AbsolutePath(arg));
        }
    }
    host::gui::DropWhenLoopStarts(std::move(files));
    host::QtUi ui;
    host::InstallUi(&ui);
    int code = WinMain(static_cast<host::HINSTANCE>(1), 0, "", host::SW_SHOWNORMAL);
    host::InstallUi(nullptr);
    return code;
}
