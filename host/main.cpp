// The host's start: the windowed platform, then the program's entry point.
#include <QApplication>

#include "host/entry.h"
#include "host/ui.h"
#include "host/user.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tirvane"));
    QApplication::setQuitOnLastWindowClosed(false);
    host::QtUi ui;
    host::InstallUi(&ui);
    int code = WinMain(1, 0, "", host::SW_SHOWNORMAL);
    host::InstallUi(nullptr);
    return code;
}
