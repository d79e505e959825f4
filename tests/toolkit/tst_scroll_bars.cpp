// The slim scroll bars.
#include "support/toolkit_test.h"
#include "toolkit/screen_metrics.h"
#include "toolkit/scroll_bars.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

class TestScrollBars : public ToolkitTest {
    Q_OBJECT

private Q_SLOTS:
    void slimScrollBarsTrackClicksAndDrags();
};

void TestScrollBars::slimScrollBarsTrackClicksAndDrags()
{
    QScrollArea area;
    auto* content = new QWidget;
    content->setMinimumSize(200, 4000);
    area.setWidget(content);
    ScrollBars::makeSlim(&area);
    area.resize(300, 400);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QScrollBar* bar = area.verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->width(), 10); // slim
    QVERIFY(bar->maximum() > 0);

    // No arrow buttons: the ends of the bar are track or thumb, and a click at the far end
    // jumps there.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(5, bar->height() - 2));
    QTRY_COMPARE(bar->value(), bar->maximum());
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(5, 2));
    QTRY_COMPARE(bar->value(), bar->minimum());

    // Dragging the thumb scrolls in proportion.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 10 + bar->height() / 2.0),
                     bar->mapToGlobal(QPointF(5, 10 + bar->height() / 2.0)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(5, 10 + bar->height() / 2));
    QVERIFY2(bar->value() > bar->maximum() / 3 && bar->value() < bar->maximum() * 2 / 3 + 50,
             qPrintable(QString::number(bar->value())));
}

QTEST_MAIN(TestScrollBars)
#include "tst_scroll_bars.moc"
