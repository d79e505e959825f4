// The card grids: geometry, hit testing, the keyboard, hover repaints, the in-page grid.
#include "support/grid_fixture.h"
#include "support/toolkit_test.h"
#include "toolkit/card.h"
#include "toolkit/elevation.h"
#include "toolkit/screen_metrics.h"

#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

class TestCardGrid : public ToolkitTest {
    Q_OBJECT

private Q_SLOTS:
    void gridGeometryPlacesCellsInRowsOfColumns();
    void gridHitTestingMatchesVisualRects();
    void gridKeyboardMovesAndActivates();
    void gridRepaintsTheWholeShadowOfAHoveredCard();
    void inPageGridIsAsTallAsItsRowsAndPassesTheWheelOn();
};

void TestCardGrid::gridGeometryPlacesCellsInRowsOfColumns()
{
    GridGeometry g;
    g.columns = 3;
    g.gapAcross = 20;
    g.gapDown = 10;
    g.cellAspect = 0.75;
    g.insets = QMarginsF(20, 20, 20, 20);
    // 960 wide: (960 - 40 - 40) / 3 = 293.33 per cell.
    QCOMPARE(g.cellWidth(960), 880.0 / 3);
    QCOMPARE(g.cellHeight(960), 880.0 / 3 / 0.75);
    const QRectF fourth = g.cellRect(960, 3);
    QCOMPARE(fourth.x(), 20.0);
    QCOMPARE(fourth.y(), 20 + g.cellHeight(960) + 10);
    QCOMPARE(g.cellRect(960, 2).right(), 940.0);
    QCOMPARE(g.rowCount(5), 2);
    QCOMPARE(g.contentHeight(960, 5), 40 + 2 * g.cellHeight(960) + 10);
}

void TestCardGrid::gridHitTestingMatchesVisualRects()
{
    GridFixture<ScrollingCardGrid> grid(cardEntries(100), gridGeometry(3, 1, 10, 10, 5));
    ScrollingCardGrid& view = *grid.view;
    const EntryListModel& model = grid.model;
    view.resize(320, 240);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.verticalScrollBar()->setValue(500);
    // Every card on screen, scrolled: its centre and points just inside its corners hit it.
    QList<int> onScreen;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        const QRect rect = view.visualRect(index);
        if (!view.viewport()->rect().contains(rect.center()))
            continue;
        onScreen << row;
        for (const QPoint& point :
             {rect.center(), rect.topLeft() + QPoint(1, 1), rect.bottomRight() - QPoint(1, 1)})
            QCOMPARE(view.indexAt(point), index);
    }
    QVERIFY2(onScreen.size() >= 3 && onScreen.first() > 0, "scrolled, several cards in view");
    // A point in the gap between two cards hits nothing.
    const QRect first = view.visualRect(view.indexAt(QPoint(10, 10)));
    QVERIFY(!view.indexAt(QPoint(first.right() + 4, first.center().y())).isValid());
    QVERIFY(view.verticalScrollBar()->maximum() > 3000); // 34 rows of ~100 px
}

void TestCardGrid::gridKeyboardMovesAndActivates()
{
    GridFixture<ScrollingCardGrid> grid(cardEntries(7), gridGeometry(3, 1));
    ScrollingCardGrid& view = *grid.view;
    const EntryListModel& model = grid.model;
    view.resize(300, 200);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    view.setFocus(Qt::TabFocusReason);
    QCOMPARE(view.currentIndex().row(), 0);

    QSignalSpy activated(&view, &ScrollingCardGrid::cardActivated);
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(view.currentIndex().row(), 4);
    QTest::keyClick(&view, Qt::Key_Down); // no card under 4 in the last row: 7 is out of range
    QCOMPARE(view.currentIndex().row(), 4);
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Space);
    QCOMPARE(activated.count(), 2);
    QCOMPARE(activated.at(0).at(0).value<QModelIndex>().row(), 4);
    QTest::keyClick(&view, Qt::Key_End);
    QCOMPARE(view.currentIndex().row(), 6);
    // A click activates the card under the mouse.
    view.scrollTo(model.index(1, 0));
    const QRect second = view.visualRect(model.index(1, 0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(activated.count(), 3);
    QCOMPARE(activated.at(2).at(0).value<QModelIndex>().row(), 1);
    QCOMPARE(model.data(model.index(1, 0), Qt::AccessibleTextRole).toString(),
             QStringLiteral("Card 1"));
}

void TestCardGrid::gridRepaintsTheWholeShadowOfAHoveredCard()
{
    GridFixture<ScrollingCardGrid> grid(cardEntries(6), gridGeometry(3, 0.75, 60, 60, 60));
    ScrollingCardGrid& view = *grid.view;
    CardStyle style;
    style.elevation = 12; // 24 when hovered: a shadow reaching far past the card
    view.setCardStyle(style);
    view.resize(700, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // What the window holds against a full repaint of it: a card repainted in too small an area
    // leaves part of its raised shadow missing, or behind once lowered.
    const auto shown = [&] {
        return view.screen()
            ->grabWindow(view.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto repainted = [&] {
        return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    QTRY_COMPARE(shown(), repainted());
    const QImage lowered = shown();

    const QRect middle = view.visualRect(grid.model.index(1, 0));
    QTest::mouseMove(view.viewport(), middle.center());
    QTRY_VERIFY(shown() != lowered);
    QTRY_COMPARE(shown(), repainted());
    QTest::mouseMove(view.viewport(), QPoint(middle.center().x(), middle.top() / 2)); // the inset
    QTRY_COMPARE(shown(), lowered);
    QCOMPARE(repainted(), lowered);
}

void TestCardGrid::inPageGridIsAsTallAsItsRowsAndPassesTheWheelOn()
{
    const GridGeometry g = gridGeometry(3, 0.9, 10, 20, 10);
    GridFixture<InPageCardGrid> fixture(cardEntries(5), g);
    InPageCardGrid* grid = fixture.view;
    const EntryListModel& model = fixture.model;
    QScrollArea page;
    page.setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addSpacing(300);
    column->addWidget(grid);
    page.setWidget(content);
    page.resize(400, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // As tall as its two rows and its insets: it ends 10 px below the last row of cards.
    const auto bottomOfCards = [&] { return grid->visualRect(model.index(4, 0)).bottom() + 1; };
    QTRY_COMPARE(grid->height(), bottomOfCards() + 10);
    QCOMPARE(grid->verticalScrollBar()->maximum(), 0);
    const int width = grid->width();
    // Two rows: 1-3 and 4-5, the third cell of the second row empty.
    QCOMPARE(grid->indexAt(grid->visualRect(model.index(3, 0)).center()).row(), 3);
    QVERIFY(grid->visualRect(model.index(3, 0)).top() >
            grid->visualRect(model.index(2, 0)).bottom());
    const QRect emptyCell = g.cellRect(width, 5).toRect();
    QVERIFY(!grid->indexAt(emptyCell.center()).isValid());

    // The wheel over the grid scrolls the page.
    page.verticalScrollBar()->setValue(250);
    QWheelEvent wheel(QPointF(width / 2.0, 20),
                      grid->viewport()->mapToGlobal(QPointF(width / 2.0, 20)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &wheel);
    QVERIFY2(page.verticalScrollBar()->value() > 250,
             qPrintable(QString::number(page.verticalScrollBar()->value()) + QLatin1Char('/') +
                        QString::number(page.verticalScrollBar()->maximum())));

    // So does a drag.
    const int start = page.verticalScrollBar()->value();
    const QPoint from(width / 2, 40);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, -60)),
                     grid->viewport()->mapToGlobal(QPointF(from + QPoint(0, -60))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, from + QPoint(0, -60));
    QCOMPARE(page.verticalScrollBar()->value(),
             std::min(start + 60, page.verticalScrollBar()->maximum()));
}

QTEST_MAIN(TestCardGrid)
#include "tst_card_grid.moc"
