// Memory of pictures freed goes back to the system: glibc's allocator as the toolkit sets it on
// Linux, the toolkit's own mapping of large blocks on Windows. Not built under the sanitizers,
// which bring their own allocator.
#include "support/process_memory.h"
#include "toolkit/toolkit.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <vector>

class TestAllocator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Toolkit::install(*qApp); }
    void picturesFreedLeaveNothingResident_data();
    void picturesFreedLeaveNothingResident();
};

void TestAllocator::picturesFreedLeaveNothingResident_data()
{
    QTest::addColumn<QSize>("firstFreed"); // empty: none
    QTest::addColumn<QSize>("pictureSize");

    // Smaller pictures first: the holes a row leaves would serve the smaller pictures after it.
    // Blocks of a few hundred KiB come from a heap on Windows, whose freed pages Wine keeps
    // committed (7 MiB stay resident).
    QTest::newRow("a few hundred KiB each") << QSize() << QSize(300, 200);
    // Left to its own rule, glibc serves every block up to the largest freed one from its heap
    // (36 MiB stay resident).
    QTest::newRow("after a larger one") << QSize(2560, 2000) << QSize(600, 400);
}

// Forty pictures made and freed, with the small allocations of everyday work between them
// (kept, as a window's strings and objects are): they pin the pages around each picture.
void TestAllocator::picturesFreedLeaveNothingResident()
{
    QFETCH(QSize, firstFreed);
    QFETCH(QSize, pictureSize);
    if (!firstFreed.isEmpty()) {
        QImage large(firstFreed, QImage::Format_ARGB32_Premultiplied);
        large.fill(Qt::white);
    }
    const qint64 before = residentKb();
    QVERIFY(before > 0);
    std::vector<QByteArray> kept;
    {
        std::vector<QImage> pictures;
        for (int i = 0; i < 40; ++i) {
            QImage picture(pictureSize, QImage::Format_ARGB32_Premultiplied);
            picture.fill(QColor::fromHsv(i * 9, 200, 200));
            pictures.push_back(std::move(picture));
            kept.emplace_back(64, char('a' + i % 26));
        }
    }
    const qint64 grown = residentKb() - before;
    QVERIFY2(grown < 4 * 1024,
             qPrintable(QStringLiteral("%1 MiB still resident").arg(grown >> 10)));
    QCOMPARE(kept.size(), size_t(40));
}

QTEST_MAIN(TestAllocator)
#include "tst_allocator.moc"
