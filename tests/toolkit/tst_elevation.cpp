// Cards' shadows and surfaces from the cached strips.
#include "support/fixtures.h"
#include "support/toolkit_test.h"
#include "support/warning_test.h"
#include "toolkit/elevation.h"
#include "toolkit/screen_metrics.h"

#include <QPainter>
#include <QPainterPath>
#include <QTest>

class TestElevation : public ToolkitTest {
    Q_OBJECT

private Q_SLOTS:
    void surfaceFromTheCacheMatchesOnePaintedDirectly_data();
    void surfaceFromTheCacheMatchesOnePaintedDirectly();
    void shadowsOfEverySizePaintCleanly_data();
    void shadowsOfEverySizePaintCleanly();
    void smallSurfaceShadowIsALargeOnesCutToSize_data();
    void smallSurfaceShadowIsALargeOnesCutToSize();
};

void TestElevation::surfaceFromTheCacheMatchesOnePaintedDirectly_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QRectF>("surface");
    QTest::addColumn<double>("elevation");
    QTest::newRow("1x card") << 1.0 << QRectF(30, 20, 200, 260) << 4.0;
    QTest::newRow("1x hovered") << 1.0 << QRectF(30, 20, 200, 260) << 8.0;
    QTest::newRow("1.25x, odd size") << 1.25 << QRectF(31, 17, 173, 211) << 4.0;
    QTest::newRow("1.5x") << 1.5 << QRectF(30, 20, 200, 260) << 4.0;
    QTest::newRow("2x") << 2.0 << QRectF(30, 20, 120, 90) << 4.0;
    // Offset as large as the radius: the surface cannot ride in the cached strips.
    QTest::newRow("deep shadow") << 1.0 << QRectF(30, 20, 200, 260) << 40.0;
}

void TestElevation::surfaceFromTheCacheMatchesOnePaintedDirectly()
{
    QFETCH(double, ratio);
    QFETCH(QRectF, surface);
    QFETCH(double, elevation);
    const QSize size(300, 360);
    const double radius = 15;
    QImage cached = Fixtures::canvas(size, ratio);
    QImage direct = Fixtures::canvas(size, ratio);
    for (int pass = 0; pass < 2; ++pass) { // the second pass comes from the cache
        cached.fill(QColor(0xfa, 0xfa, 0xfa));
        QPainter painter(&cached);
        Elevation::paintSurface(painter, surface, radius, elevation, Qt::white);
    }
    {
        QPainter painter(&direct);
        Elevation::paintShadow(painter, surface, radius, elevation);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(surface, radius, radius);
        painter.fillPath(shape, Qt::white);
    }
    // Seams between strips, a misplaced corner or an unfilled middle show as large
    // differences; anti-aliasing alone differs by a few levels.
    QVERIFY2(Fixtures::largestDifference(cached, direct) <= 8,
             qPrintable(QString::number(Fixtures::largestDifference(cached, direct))));
    // The middle of the surface is the fill.
    const QPoint middle = (surface.center() * ratio).toPoint();
    QCOMPARE(cached.pixelColor(middle), QColor(Qt::white));
}

void TestElevation::shadowsOfEverySizePaintCleanly_data()
{
    QTest::addColumn<double>("ratio");
    for (const double ratio : {1.0, 1.01, 1.25, 1.5, 2.0, 2.5})
        QTest::addRow("ratio %.2f", ratio) << ratio;
}

void TestElevation::shadowsOfEverySizePaintCleanly()
{
    // Every surface size from nothing to well past the shadow's corners, at pixel ratios whole
    // and fractional: where the strips between the corners would have no pixels, a shadow
    // painted an empty image (Qt: "QPainter::begin: Paint device returned engine == 0").
    TARVELO_WARNINGS_EXPECTED();
    QFETCH(double, ratio);
    QImage canvas(QSize(400, 200) * ratio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    for (int side = 1; side <= 60; ++side) {
        for (const QSizeF size : {QSizeF(side, side), QSizeF(200, side), QSizeF(side, 120)}) {
            canvas.fill(Qt::white);
            QPainter painter(&canvas);
            Elevation::paintShadow(painter, QRectF(QPointF(40, 30), size), 15, 4);
            Elevation::paintSurface(painter, QRectF(QPointF(40, 30), size), 15, 4, Qt::white);
        }
    }
}

void TestElevation::smallSurfaceShadowIsALargeOnesCutToSize_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("elevation");
    QTest::newRow("a 37 px high button") << 1.0 << QSizeF(400, 37) << 20.0 << 2.0;
    QTest::newRow("short, 1.5x") << 1.5 << QSizeF(300, 30) << 15.0 << 4.0;
    QTest::newRow("narrow") << 1.0 << QSizeF(30, 300) << 15.0 << 4.0;
}

void TestElevation::smallSurfaceShadowIsALargeOnesCutToSize()
{
    // Along its straight edges a small surface casts the same shadow as a large one: compare
    // the bands outside each edge (in the small dimension) with a 300 x 300 surface's.
    QFETCH(double, ratio);
    QFETCH(QSizeF, size);
    QFETCH(double, radius);
    QFETCH(double, elevation);
    const QPointF origin(40, 40);
    const QSize canvasSize(400 + 80, 300 + 80);
    const auto shadow = [&](QSizeF surfaceSize) {
        QImage image = Fixtures::canvas(canvasSize, ratio);
        QPainter painter(&image);
        Elevation::paintShadow(painter, QRectF(origin, surfaceSize), radius, elevation);
        return image;
    };
    const QSizeF large(300, 300);
    const QImage small = shadow(size);
    const QImage reference = shadow(large);
    const bool across = size.height() < size.width(); // bands above and below
    const int reach = Elevation::extent(elevation) + 2;
    // The straight run of the long edges, clear of the corners; in device pixels.
    const double along = across ? size.width() : size.height();
    const int runStart = qCeil((radius + reach) * ratio);
    const int runEnd = qFloor((std::min(along, 300.0) - radius - reach) * ratio);
    QVERIFY(runEnd > runStart);
    int largest = 0;
    for (int depth = -reach; depth < reach; ++depth) {
        for (int run = runStart; run < runEnd; ++run) {
            const int o = qRound(40 * ratio);
            // Near edge (top or left) at the same place in both; the far edge at each one's own.
            const int nearLine = o + depth;
            const int farSmall =
                qRound(((across ? size.height() : size.width()) + 40) * ratio) - 1 - depth;
            const int farLarge = qRound((300 + 40) * ratio) - 1 - depth;
            const auto at = [&](const QImage& image, int line) {
                return across ? image.pixel(o + run, line) : image.pixel(line, o + run);
            };
            for (const auto& [a, b] : {std::pair{at(small, nearLine), at(reference, nearLine)},
                                       std::pair{at(small, farSmall), at(reference, farLarge)}})
                largest = std::max(
                    {largest, std::abs(qRed(a) - qRed(b)), std::abs(qAlpha(a) - qAlpha(b))});
        }
    }
    QVERIFY2(largest <= 6, qPrintable(QString::number(largest)));
}

QTEST_MAIN(TestElevation)
#include "tst_elevation.moc"
