// ScreenMetrics and the relative units computed from it.
#include "support/child_test.h"
#include "support/toolkit_test.h"
#include "toolkit/screen_metrics.h"

#include <QTest>

// Checks the relative units and the phone cutoff against tables of worked values. Each _data
// method fills rows that Qt Test feeds one at a time to the test of the same name. The unit tests
// go through the metrics shared by the whole process, so a size is written before a unit is read,
// while classification passes its sizes as arguments. The last test clears those metrics in a
// child process, because the read it provokes must not return.
class TestScreenMetrics : public ToolkitTest {
    Q_OBJECT

private Q_SLOTS:
    void units_data();
    void units();
    void classification_data();
    void classification();
    void readingUnwrittenMetricsFailsLoudly();
};

void TestScreenMetrics::units_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");

    // Percentages are of the window's own side: 40% of 1000 is 400, and 8.5% of 500 is 42.5.
    QTest::newRow("widthPercent(40)") << 1000.0 << 500.0 << 1.0 << "w" << 40.0 << 400.0;
    QTest::newRow("heightPercent(8.5)") << 1000.0 << 500.0 << 1.0 << "h" << 8.5 << 42.5;
    QTest::newRow("scaledTextSize(12)") << 1000.0 << 500.0 << 1.0 << "t" << 12.0 << 10.5;
    QTest::newRow("scaledTextSize(20)") << 1000.0 << 500.0 << 1.0 << "t" << 20.0 << 29.0385;
    QTest::newRow("scaledTextSize(24)") << 1000.0 << 500.0 << 1.0 << "t" << 24.0 << 41.7692;
    // The pixel ratio enters only through its product with the aspect ratio.
    QTest::newRow("scaledTextSize(12) at ratio 2")
        << 1000.0 << 500.0 << 2.0 << "t" << 12.0 << 10.6154;
    // Width stays the base in portrait, though it is the shorter side: 50% of 600, not of 900.
    QTest::newRow("portrait widthPercent(50)") << 600.0 << 900.0 << 1.0 << "w" << 50.0 << 300.0;
}

void TestScreenMetrics::units()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, ratio);
    QFETCH(QString, unit);
    QFETCH(double, value);
    QFETCH(double, expected);
    ScreenMetrics::write(metricsFor(width, height, ratio));
    // Any unit other than "w" or "h" is taken as a text size, so a mistyped letter in a row would
    // not be reported as such.
    const double actual = unit == QLatin1String("w")   ? widthPercent(value)
                          : unit == QLatin1String("h") ? heightPercent(value)
                                                       : scaledTextSize(value);
    // The expected text sizes are rounded to four decimals, such as 29.0385, so an exact
    // comparison would fail.
    QVERIFY2(qAbs(actual - expected) < 1e-3, qPrintable(QString::number(actual)));
}

void TestScreenMetrics::classification_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("phone");
    // The cutoff is exclusive and applies to the width in portrait, the height in landscape: 599
    // is a phone, 600 is not.
    QTest::newRow("portrait 599 wide") << 599.0 << 900.0 << true;
    QTest::newRow("portrait 600 wide") << 600.0 << 900.0 << false;
    QTest::newRow("landscape 599 high") << 1000.0 << 599.0 << true;
    QTest::newRow("landscape 600 high") << 1000.0 << 600.0 << false;
    QTest::newRow("square counts as portrait") << 599.0 << 599.0 << true;
}

void TestScreenMetrics::classification()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, phone);
    const auto orientation = ScreenMetrics::orientationFor(width, height);
    QCOMPARE(classifyLayout(width, height, orientation) == LayoutClass::Phone, phone);
}

void TestScreenMetrics::readingUnwrittenMetricsFailsLoudly()
{
    constexpr auto kChild = "TARVELO_READ_UNWRITTEN_METRICS";
    // The same test function runs in both processes, and the marker selects the child's half.
    if (ChildTest::isChild(kChild)) {
        ScreenMetrics::clear();
        widthPercent(10); // must not return
        return;
    }
    const ChildTest::Outcome child = ChildTest::runCurrentTest(kChild, true);
    QVERIFY2(child.finished, qPrintable(child.output));
    // If widthPercent returned, the child would reach its plain return and pass, which fails here.
    QVERIFY2(!child.passed, qPrintable(child.output));
    // The message is matched too, so a child that fails for another reason does not count.
    QVERIFY2(child.output.contains(QStringLiteral("ScreenMetrics read before the root wrote them")),
             qPrintable(child.output));
}

QTEST_MAIN(TestScreenMetrics)
#include "tst_screen_metrics.moc"
