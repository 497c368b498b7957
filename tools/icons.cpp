// tirvane-icons: writes the program's icon AAA as PNG files for the desktop,
// DIR/16x16/tirvane.png, DIR/32x32/tirvane.png and DIR/48x48/tirvane.png,
// drawn by the same code that draws the window's icon.
#include <cstdio>

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include "host/gui/app.h"
#include "host/resource.h"
#include "resources/resources.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tirvane-icons DIRECTORY\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    RegisterProgramResources();
    QPixmap icon = host::gui::IconPixmap(host::FindIconTemplate("AAA"));
    if (icon.isNull()) {
        std::fprintf(stderr, "tirvane-icons: no icon AAA\n");
        return 1;
    }
    // The icon is drawn on a 16-pixel grid doubled to 32: halving it and
    // tripling the half keep every pixel sharp.
    QPixmap small = icon.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const struct {
        int size;
        QPixmap pixmap;
    } sizes[] = {
        {16, small},
        {32, icon.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation)},
        {48, small.scaled(48, 48, Qt::IgnoreAspectRatio, Qt::FastTransformation)},
    };
    for (const auto& s : sizes) {
        QString dir = QStringLiteral("%1/%2x%2").arg(QString::fromLocal8Bit(argv[1])).arg(s.size);
        QString file = dir + QStringLiteral("/tirvane.png");
        if (!QDir().mkpath(dir) || !s.pixmap.save(file, "PNG")) {
            std::fprintf(stderr, "tirvane-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
