// The host's start: the windowed platform, then the program's entry point.
#include <QApplication>
#include <QDir>

#include "host/drives.h"
#include "host/entry.h"
#include "host/ui.h"
#include "host/user.h"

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
    host::QtUi ui;
    host::InstallUi(&ui);
    int code = WinMain(1, 0, "", host::SW_SHOWNORMAL);
    host::InstallUi(nullptr);
    return code;
}
