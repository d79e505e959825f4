// The toolkit's setting of glibc's allocator: memory of pictures freed goes back to the system.
// Built where glibc's allocator is the one in use (not on Windows, not under the sanitizers,
// which bring their own).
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
    void picturesFreedAfterALargerOneLeaveNothingResident();
};

// A 2560 x 2000 picture freed, then 40 of 600 x 400 made and freed, with the small allocations
// of everyday work between them (kept, as a window's strings and objects are). Left to its own
// rule, glibc serves every block up to the largest freed one from its heap; the small blocks
// that stay pin those pages, and the 37 MiB stay resident after the pictures are gone.
void TestAllocator::picturesFreedAfterALargerOneLeaveNothingResident()
{
    {
        QImage large(2560, 2000, QImage::Format_ARGB32_Premultiplied);
        large.fill(Qt::white);
    }
    const qint64 before = procStatusKb("VmRSS");
    QVERIFY(before > 0);
    std::vector<QByteArray> kept;
    {
        std::vector<QImage> pictures;
        for (int i = 0; i < 40; ++i) {
            QImage picture(600, 400, QImage::Format_ARGB32_Premultiplied);
            picture.fill(QColor::fromHsv(i * 9, 200, 200));
            pictures.push_back(std::move(picture));
            kept.emplace_back(64, char('a' + i % 26));
        }
    }
    const qint64 grown = procStatusKb("VmRSS") - before;
    QVERIFY2(grown < 8 * 1024,
             qPrintable(QStringLiteral("%1 MiB still resident").arg(grown >> 10)));
    QCOMPARE(kept.size(), size_t(40));
}

QTEST_MAIN(TestAllocator)
#include "tst_allocator.moc"
