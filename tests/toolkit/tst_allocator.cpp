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
    QTest::addColumn<int>("count");

    // Smaller pictures first: the holes a row leaves would serve the smaller pictures after it.
    // Blocks of a few hundred KiB come from a heap on Windows, whose freed pages Wine keeps
    // committed (7 MiB stay resident).
    QTest::newRow("a few hundred KiB each") << QSize() << QSize(300, 200) << 40;
    // Left to its own rule, glibc serves every block up to the largest freed one from its heap
    // (36 MiB stay resident).
    QTest::newRow("after a larger one") << QSize(2560, 2000) << QSize(600, 400) << 40;
#ifdef Q_OS_WIN
    // Under Wine, blocks of tens of KiB (a small card's photograph, a frame's strip, a body
    // being read) leave the same holes when they come from the heap (7 MiB stay resident).
    // glibc's heap keeps such holes too, but fills them with the next blocks of their size:
    // on Linux memory at rest stays flat over a long session without a lower threshold.
    QTest::newRow("tens of KiB each") << QSize() << QSize(160, 100) << 200;
#endif
}

// Pictures made and freed, with the small allocations of everyday work between them
// (kept, as a window's strings and objects are): they pin the pages around each picture.
void TestAllocator::picturesFreedLeaveNothingResident()
{
    QFETCH(QSize, firstFreed);
    QFETCH(QSize, pictureSize);
    QFETCH(int, count);
    if (!firstFreed.isEmpty()) {
        QImage large(firstFreed, QImage::Format_ARGB32_Premultiplied);
        large.fill(Qt::white);
    }
    const qint64 before = residentKb();
    QVERIFY(before > 0);
    std::vector<QByteArray> kept;
    {
        std::vector<QImage> pictures;
        for (int i = 0; i < count; ++i) {
            QImage picture(pictureSize, QImage::Format_ARGB32_Premultiplied);
            picture.fill(QColor::fromHsv(i * 9 % 360, 200, 200));
            pictures.push_back(std::move(picture));
            kept.emplace_back(64, char('a' + i % 26));
        }
    }
    const qint64 grown = residentKb() - before;
    QVERIFY2(grown < 4 * 1024,
             qPrintable(QStringLiteral("%1 MiB still resident").arg(grown >> 10)));
    QCOMPARE(kept.size(), size_t(count));
}

QTEST_MAIN(TestAllocator)
#include "tst_allocator.moc"
