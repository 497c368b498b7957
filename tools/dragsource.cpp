// tirvane-dragsource: a drag source for the end-to-end test. It shows a
// small window titled "Tirvane Drag Source" at the position given; a mouse
// press on it starts a drag of the files named on the command line as file
// URLs (text/uri-list), as a desktop file manager drags them. It stays
// until the drop is over and the target has fetched the URLs, then a
// second more, and exits: 0 when the drop was taken, 1 when not.
//
// usage: tirvane-dragsource X Y FILE...
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {

class Source : public QWidget {
public:
    explicit Source(QList<QUrl> urls) : urls_(std::move(urls)) {
        setWindowTitle(QStringLiteral("Tirvane Drag Source"));
        setFixedSize(120, 80);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xFF, 0xE0, 0x80));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("%1 files").arg(urls_.size()));
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || started_) {
            return;
        }
        started_ = true;
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData();
        mime->setUrls(urls_);
        drag->setMimeData(mime);
        // Returns once the drop is finished: the target has taken the data.
        Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        std::printf("dragsource: drop %s\n", action == Qt::IgnoreAction ? "refused" : "taken");
        std::fflush(stdout);
        int code = action == Qt::IgnoreAction ? 1 : 0;
        QTimer::singleShot(1000, this, [code] { QCoreApplication::exit(code); });
    }

private:
    QList<QUrl> urls_;
    bool started_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: tirvane-dragsource X Y FILE...\n");
        return 2;
    }
    QList<QUrl> urls;
    for (int i = 3; i < argc; ++i) {
        urls.append(
            QUrl::fromLocalFile(QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath()));
    }
    Source source(urls);
    source.move(std::atoi(argv[1]), std::atoi(argv[2]));
    source.show();
    return app.exec();
}
