// ByteCache: the one cache rule, least recently used out first, bounded in bytes.
#include "toolkit/byte_cache.h"

#include <QTest>

class TestByteCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void byteCacheKeepsTheRecentWithinItsBytes();
};

void TestByteCache::byteCacheKeepsTheRecentWithinItsBytes()
{
    ByteCache<int, QByteArray> cache(100);
    const auto bytes = [](char c, int n) { return QByteArray(n, c); };
    cache.insert(1, bytes('a', 40), 40);
    cache.insert(2, bytes('b', 40), 40);
    QVERIFY(cache.find(1));              // 1 is now the more recent
    cache.insert(3, bytes('c', 40), 40); // over 100 bytes: the least recent (2) leaves
    QVERIFY(cache.find(1));
    QVERIFY(!cache.find(2));
    QCOMPARE(*cache.find(3), bytes('c', 40));
    QCOMPARE(cache.bytes(), 80);

    // Larger than the whole cache: handed back, not kept, and the rest stays.
    const QByteArray& huge = cache.insert(4, bytes('d', 150), 150);
    QCOMPARE(huge, bytes('d', 150));
    QVERIFY(!cache.find(4));
    QCOMPARE(cache.bytes(), 80);

    cache.setMaxBytes(40); // shrinking evicts down to the new bound
    QCOMPARE(cache.bytes(), 40);
    cache.clear();
    QCOMPARE(cache.bytes(), 0);
}

QTEST_MAIN(TestByteCache)
#include "tst_byte_cache.moc"
