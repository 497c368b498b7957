// tirvane-icons: writes the program's icon for the desktop: DIR/16x16/tirvane.png
// from the icon resource AAA as the window shows it, the larger sizes
// DIR/NxN/tirvane.png drawn afresh at each size from the same picture in
// outline, and DIR/scalable/tirvane.svg, that outline as SVG.
#include <cmath>
#include <cstdio>
#include <vector>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include "host/gui/app.h"
#include "host/resource.h"
#include "resources/resources.h"

namespace {

// The picture of AAA in outline, on a 32-unit square: a page with a folded
// corner and lines of text going into a shredder, strips coming out below.
struct Shape {
    // Decides how `points` is read: all corners of a closed polygon, the two ends of a line, or
    // the circle form described below.
    enum Kind { Polygon, Line, Circle } kind;
    std::vector<QPointF> points;  // a circle: centre, then (radius, 0)
    const char* fill;             // nullptr: none
    const char* stroke;           // nullptr: none
    // Stroke width in units of the 32-unit square, so it grows with the picture; it has no effect
    // when `stroke` is nullptr.
    double width;
};

const char kOutline[] = "#141414";

// The order of the list is the painting order, with later shapes covering earlier ones. Draw and
// Svg both walk this list, so a change here reaches the PNG files and the SVG alike.
std::vector<Shape> Picture() {
    std::vector<Shape> shapes;
    auto rect = [](double x, double y, double w, double h) {
        return std::vector<QPointF>{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    };
    // The strips, behind the shredder.
    const double strips[][2] = {{7, 6.5}, {11, 5}, {15, 6.5}, {19, 4.5}, {23, 6}};
    // Each pair is a left edge and a height. The strips start at y 24, but the shredder body
    // reaches down to 16 + 9.5 = 25.5 and hides their tops; the first one, 6.5 high, shows from
    // 25.5 to 30.5.
    for (const auto& s : strips) {
        shapes.push_back({Shape::Polygon, rect(s[0], 24, 2.2, s[1]), "#FFFFFF", kOutline, 1.0});
    }
    // The page, its folded corner and its lines of text.
    shapes.push_back({Shape::Polygon,
                      {{7, 3}, {19.5, 3}, {25, 8.5}, {25, 18}, {7, 18}},
                      "#FFFFFF",
                      kOutline,
                      1.6});
    // Shares the slanted edge from (19.5, 3) to (25, 8.5) with the page, so moving the page's cut
    // corner means moving this triangle too.
    shapes.push_back(
        {Shape::Polygon, {{19.5, 3}, {19.5, 8.5}, {25, 8.5}}, "#BDBDBD", kOutline, 1.2});
    shapes.push_back({Shape::Line, {{10, 7}, {17, 7}}, nullptr, "#4F6FA5", 1.3});
    shapes.push_back({Shape::Line, {{10, 11}, {22, 11}}, nullptr, "#4F6FA5", 1.3});
    shapes.push_back({Shape::Line, {{10, 14.5}, {22, 14.5}}, nullptr, "#4F6FA5", 1.3});
    // The shredder: body, lit edge, slot and power light.
    shapes.push_back({Shape::Polygon, rect(2.8, 16, 26.4, 9.5), "#2E5CA6", kOutline, 1.6});
    shapes.push_back({Shape::Polygon, rect(4, 17.2, 24, 2.2), "#7FA6E6", nullptr, 0});
    // Runs from x 5.5 to 26.5, a little wider than the page, which spans 7 to 25.
    shapes.push_back({Shape::Polygon, rect(5.5, 20.3, 21, 1.8), "#0F2448", nullptr, 0});
    // Centre and radius: the light spans y 22.1 to 24.7, just below the slot and still inside the
    // body.
    shapes.push_back({Shape::Circle, {{24.5, 23.4}, {1.3, 0}}, "#E23A2A", nullptr, 0});
    return shapes;
}

QImage Draw(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before anything is blended onto
    // it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 32-unit square onto the image: at size 48 the factor is 1.5 and the 1.6 outline
    // becomes 2.4 pixels wide. The divisor is 32.0 because integer division would give 0 for size
    // 24.
    p.scale(size / 32.0, size / 32.0);
    for (const Shape& s : Picture()) {
        p.setBrush(s.fill != nullptr ? QBrush(QColor(s.fill)) : Qt::NoBrush);
        if (s.stroke != nullptr) {
            QPen pen{QColor(s.stroke)};
            pen.setWidthF(s.width);
            pen.setJoinStyle(Qt::RoundJoin);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
        } else {
            // The painter keeps its pen from shape to shape, so without this a shape with no
            // stroke would get the previous outline.
            p.setPen(Qt::NoPen);
        }
        switch (s.kind) {
            case Shape::Polygon:
                p.drawPolygon(QPolygonF(QList<QPointF>(s.points.begin(), s.points.end())));
                break;
            case Shape::Line:
                p.drawLine(s.points[0], s.points[1]);
                break;
            case Shape::Circle:
                // The x of the second point is the radius and serves both directions.
                p.drawEllipse(s.points[0], s.points[1].x(), s.points[1].x());
                break;
        }
    }
    return image;
}

QString Svg() {
    QString out = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" "
        "viewBox=\"0 0 32 32\">\n");
    auto paint = [](const Shape& s) {
        // "none" has to be written out, because SVG fills a shape with black when no fill is
        // given. A missing stroke can simply be left out, since SVG draws none by default.
        QString a = QStringLiteral(" fill=\"%1\"").arg(s.fill != nullptr ? s.fill : "none");
        if (s.stroke != nullptr) {
            a += QStringLiteral(
                     " stroke=\"%1\" stroke-width=\"%2\" stroke-linejoin=\"round\" "
                     "stroke-linecap=\"round\"")
                     .arg(s.stroke)
                     .arg(s.width);
        }
        return a;
    };
    for (const Shape& s : Picture()) {
        switch (s.kind) {
            case Shape::Polygon: {
                QStringList points;
                for (const QPointF& pt : s.points) {
                    // Gives pairs such as "19.5,3". Plain %1 formats numbers without regard to the
                    // locale, so the decimal sign stays a point and the comma only separates x
                    // from y.
                    points << QStringLiteral("%1,%2").arg(pt.x()).arg(pt.y());
                }
                out += QStringLiteral("  <polygon points=\"%1\"%2/>\n")
                           .arg(points.join(' '), paint(s));
                break;
            }
            case Shape::Line:
                out += QStringLiteral("  <line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\"%5/>\n")
                           .arg(s.points[0].x())
                           .arg(s.points[0].y())
                           .arg(s.points[1].x())
                           .arg(s.points[1].y())
                           .arg(paint(s));
                break;
            case Shape::Circle:
                out += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\"%4/>\n")
                           .arg(s.points[0].x())
                           .arg(s.points[0].y())
                           .arg(s.points[1].x())
                           .arg(paint(s));
                break;
        }
    }
    return out + QStringLiteral("</svg>\n");
}

bool Write(const QString& dir, const QString& name, const QImage& image) {
    // mkpath also succeeds when the directory already exists, so a repeated run works; if it
    // fails, no save is tried.
    return QDir().mkpath(dir) && image.save(dir + QLatin1Char('/') + name, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tirvane-icons DIRECTORY\n");
        return 2;
    }
    // Must come before the QGuiApplication, which chooses its platform plugin when constructed.
    // With "offscreen" the tool runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Has to exist before the first QPixmap is made.
    QGuiApplication app(argc, argv);
    // Comes before the lookup of AAA below, which searches by resource name.
    RegisterProgramResources();
    QPixmap icon = host::gui::IconPixmap(host::FindIconTemplate("AAA"));
    if (icon.isNull()) {
        std::fprintf(stderr, "tirvane-icons: no icon AAA\n");
        return 1;
    }
    QString base = QString::fromLocal8Bit(argv[1]);
    // The resource is drawn on a 16-pixel grid: halved, it is the small icon
    // pixel for pixel as designed.
    QImage small = icon.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation).toImage();
    bool ok = Write(base + QStringLiteral("/16x16"), QStringLiteral("tirvane.png"), small);
    // Size 16 is not in this list, because it was made from the icon resource above.
    for (int size : {24, 32, 48, 64, 128, 256}) {
        // Size 24 goes to DIR/24x24/tirvane.png. Once one write has failed, `ok` stays false and
        // the remaining sizes are neither drawn nor written.
        ok = ok && Write(QStringLiteral("%1/%2x%2").arg(base).arg(size),
                         QStringLiteral("tirvane.png"), Draw(size));
    }
    QFile svg(base + QStringLiteral("/scalable/tirvane.svg"));
    // The directory must be made first, since QFile creates a file but not the directories above
    // it. After an earlier failure the whole chain is skipped.
    ok = ok && QDir().mkpath(base + QStringLiteral("/scalable")) &&
         svg.open(QIODevice::WriteOnly | QIODevice::Truncate) && svg.write(Svg().toUtf8()) > 0;
    // One message and exit code 1 cover a failure at any size or in the SVG; files written before
    // it stay in place.
    if (!ok) {
        std::fprintf(stderr, "tirvane-icons: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
