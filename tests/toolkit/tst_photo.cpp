// Photographs' frames: shaped once per spot and size, never stale, sized to the window.
#include "support/fixtures.h"
#include "support/toolkit_test.h"
#include "toolkit/photo.h"
#include "toolkit/screen_metrics.h"

#include <QPainter>
#include <QTest>

namespace {
// A window tiled with its pictures, three to a row, each shaped at the size of its tile.
class PhotoWall : public QWidget {
public:
    QList<QImage> pictures;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const double w = width() / 3.0;
        const double h = height() / 3.0;
        for (int i = 0; i < pictures.size(); ++i) {
            const QRectF tile((i % 3) * w, (i / 3) * h, w, h);
            paintPhoto(painter, tile.adjusted(4, 4, -4, -4), pictures.at(i), PhotoState::Ready,
                       {15, true}, true);
        }
    }
};

// Four quadrants of different colours, so a picture drawn shifted, flipped or stale shows.
QImage quadrants(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, size.width() - w, h, Qt::green);
    painter.fillRect(0, h, w, size.height() - h, Qt::blue);
    painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
    return image;
}
} // namespace

class TestPhoto : public ToolkitTest {
    Q_OBJECT

private Q_SLOTS:
    void photoFramesMatchTheirPictureAndNeverGoStale_data();
    void photoFramesMatchTheirPictureAndNeverGoStale();
    void photoFramesOfALargeWindowStayCached();
    void photoFramesOfALargeWindowGoWhenItShrinks_data();
    void photoFramesOfALargeWindowGoWhenItShrinks();
};

void TestPhoto::photoFramesMatchTheirPictureAndNeverGoStale_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<bool>("cover");
    QTest::addColumn<double>("radius");
    QTest::newRow("card, 1x") << 1.0 << true << 15.0;
    QTest::newRow("card, 1.5x") << 1.5 << true << 15.0;
    QTest::newRow("fitted, square corners") << 1.0 << false << 0.0;
    QTest::newRow("fitted, round corners, 2x") << 2.0 << false << 25.0;
}

void TestPhoto::photoFramesMatchTheirPictureAndNeverGoStale()
{
    QFETCH(double, ratio);
    QFETCH(bool, cover);
    QFETCH(double, radius);
    const QSize size(240, 200);
    const QRectF area(20, 10, 200, 150);
    const auto paint = [&](const QImage& picture) {
        QImage image = Fixtures::canvas(size, ratio);
        QPainter painter(&image);
        paintPhoto(painter, area, picture, PhotoState::Ready, {radius, !cover}, cover);
        return image;
    };
    const QImage first = quadrants(QSize(400, 200));
    const QImage shown = paint(first);
    const QImage again = paint(first); // from the frame cache
    QCOMPARE(again, shown);

    // Each quadrant of the picture lands in its quadrant of the area (cover crops the sides
    // of this wide picture; fitted shows it whole, centred).
    const auto at = [&](const QImage& image, double fx, double fy) {
        const QPointF logical(area.x() + fx * area.width(), area.y() + fy * area.height());
        return image.pixel((logical * ratio).toPoint());
    };
    const QRgb page = qRgb(0xfa, 0xfa, 0xfa);
    QCOMPARE(at(shown, 0.3, 0.3), qRgb(255, 0, 0));
    QCOMPARE(at(shown, 0.7, 0.3), qRgb(0, 255, 0));
    QCOMPARE(at(shown, 0.3, 0.7), qRgb(0, 0, 255));
    QCOMPARE(at(shown, 0.7, 0.7), qRgb(255, 255, 0));
    // Nothing spills outside the area.
    QCOMPARE(shown.pixel(QPoint(5, 5) * ratio), page);
    QCOMPARE(shown.pixel((QPointF(area.right() + 5, area.bottom() + 5) * ratio).toPoint()), page);
    if (radius > 0 && cover) // the rounded corner shows the page
        QCOMPARE(shown.pixel((area.topLeft() * ratio).toPoint() + QPoint(1, 1)), page);

    // Another picture of the same size at the same spot is painted as itself.
    const QImage other = paint(quadrants(QSize(400, 200)).mirrored(true, false));
    QCOMPARE(at(other, 0.3, 0.3), qRgb(0, 255, 0));
    QCOMPARE(at(other, 0.7, 0.7), qRgb(0, 0, 255));
}

void TestPhoto::photoFramesOfALargeWindowStayCached()
{
    // Nine 1300 x 780 photographs in a 4000 x 3000 window: 36 MiB of shaped frames, more than
    // the cache's floor. Every one must stay, or each paint (a scroll step, a hover, the
    // snapshots of a slide) shapes every picture again, as a cache that evicts in the order
    // the frames are painted would have it.
    QImage window(4000, 3000, QImage::Format_ARGB32_Premultiplied);
    window.fill(Qt::white);
    QList<QImage> pictures;
    for (int i = 0; i < 9; ++i) {
        QImage picture(1260, 750, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 40, 200, 200));
        pictures << picture;
    }
    {
        QPainter painter(&window);
        for (int i = 0; i < 9; ++i) {
            const QRectF area(20 + (i % 3) * 1330, 20 + (i / 3) * 990, 1300, 780);
            paintPhoto(painter, area, pictures.at(i), PhotoState::Ready, {15, true}, true);
        }
    }
    const qsizetype frames = qsizetype(9) * 1300 * 780 * 4;
    QVERIFY2(photoFrameBytes() >= frames,
             qPrintable(QStringLiteral("%1 MiB of frames kept, %2 MiB shown")
                            .arg(photoFrameBytes() >> 20)
                            .arg(frames >> 20)));
    // Bounded by the device all the same: two windows' worth.
    QVERIFY(photoFrameCapacity() <= qsizetype(2) * 4 * 4000 * 3000);
}

void TestPhoto::photoFramesOfALargeWindowGoWhenItShrinks_data()
{
    QTest::addColumn<bool>("photosAfter");
    QTest::newRow("its photographs painted again, smaller") << true;
    // Shrunk on a screen with no photograph (back on the welcome screen, say): nothing paints
    // a photograph to bring the cache down, and the frames must go all the same.
    QTest::newRow("no photograph painted since") << false;
}

void TestPhoto::photoFramesOfALargeWindowGoWhenItShrinks()
{
    // Shaped for a 4000 x 3000 window, nine frames take 45 MiB; once the window is 400 x 300,
    // they are never drawn again and must not stay: the cache is back within its floor of
    // 24 MiB, however large the window once was.
    QFETCH(bool, photosAfter);
    PhotoWall wall;
    wall.resize(4000, 3000);
    wall.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wall));
    // Painting photographs sets nothing up: no object (an event filter, say) or mark is added
    // to the window or to the application. What follows the window's size came with
    // Toolkit::install. (The window is shown first, with no photographs: Qt makes objects of
    // its own the first time a window shows.)
    const QObjectList windowChildren = wall.children();
    const QList<QByteArray> windowMarks = wall.dynamicPropertyNames();
    const QObjectList appChildren = qApp->children();
    for (int i = 0; i < 9; ++i) {
        QImage picture(1260, 750, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 40, 200, 200));
        wall.pictures << picture;
    }
    wall.repaint();
    QCOMPARE(wall.children(), windowChildren);
    QCOMPARE(wall.dynamicPropertyNames(), windowMarks);
    QCOMPARE(qApp->children(), appChildren);
    const qsizetype large = photoFrameBytes();
    QVERIFY2(large >= qsizetype(40) << 20, qPrintable(QString::number(large >> 20)));

    if (!photosAfter)
        wall.pictures.clear();
    wall.resize(400, 300);
    wall.repaint();
    QVERIFY2(photoFrameBytes() <= qsizetype(24) << 20,
             qPrintable(QStringLiteral("%1 MiB of frames kept").arg(photoFrameBytes() >> 20)));
    QVERIFY(photoFrameCapacity() <= qsizetype(24) << 20);
}

QTEST_MAIN(TestPhoto)
#include "tst_photo.moc"
