// The layer over Qt: relative units, the page stack, the card grid, the outlined field.
#include "support/child_test.h"
#include "support/grid_fixture.h"
#include "support/hosted.h"
#include "support/warning_test.h"
#include "toolkit/byte_cache.h"
#include "toolkit/card.h"
#include "toolkit/elevation.h"
#include "toolkit/entry_model.h"
#include "toolkit/navigator.h"
#include "toolkit/outlined_field.h"
#include "toolkit/screen.h"
#include "toolkit/screen_metrics.h"
#include "toolkit/scroll_bars.h"
#include "toolkit/toolkit.h"
#include "toolkit/top_bar.h"

#include <QToolButton>

#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace {
ScreenMetrics metricsFor(double width, double height, double pixelRatio = 1)
{
    ScreenMetrics m;
    m.width = width;
    m.height = height;
    m.aspectRatio = width / height;
    m.pixelRatio = pixelRatio;
    m.orientation = ScreenMetrics::orientationFor(width, height);
    return m;
}

class PlainScreen : public Screen {
public:
    explicit PlainScreen(QString title = {})
        : m_title(std::move(title))
    {
    }
    std::optional<Heading> heading() const override
    {
        if (m_title.isEmpty())
            return std::nullopt;
        return Heading{m_title, 20, false};
    }
    void applyMetrics() override { ++applied; }
    int applied = 0;

private:
    QString m_title;
};

// A titled screen that takes any drop and counts those it receives.
class DropScreen : public PlainScreen {
public:
    DropScreen()
        : PlainScreen(QStringLiteral("Uno"))
    {
        setAcceptDrops(true);
    }
    int dropped = 0;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        ++dropped;
        event->acceptProposedAction();
    }
};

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

// A canvas of logical size at a pixel ratio, filled with the page colour.
QImage canvas(QSize size, double ratio)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0xfa, 0xfa, 0xfa));
    return image;
}

// The largest difference of any channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest =
                std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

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

class TestToolkit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Toolkit::install(*qApp); }
    void init() { ScreenMetrics::write(metricsFor(1000, 500)); }

    void byteCacheKeepsTheRecentWithinItsBytes();

    void units_data();
    void units();
    void classification_data();
    void classification();
    void readingUnwrittenMetricsFailsLoudly();

    void pushAndPopOwnTheScreens();
    void rootCannotBePopped();
    void backDuringTransitionLeavesAConsistentStack();
    void backKeysPop_data();
    void backKeysPop();
    void backButtonPopsOnceInItsOwnWindow();
    void resizeDuringTransitionEndsIt();
    void pageUnderADragGoesWhenTheDragEnds_data();
    void pageUnderADragGoesWhenTheDragEnds();
    void barsShareOneBackIcon();

    void gridGeometryPlacesCellsInRowsOfColumns();
    void gridHitTestingMatchesVisualRects();
    void gridKeyboardMovesAndActivates();
    void gridRepaintsTheWholeShadowOfAHoveredCard();
    void inPageGridIsAsTallAsItsRowsAndPassesTheWheelOn();

    void surfaceFromTheCacheMatchesOnePaintedDirectly_data();
    void shadowsOfEverySizePaintCleanly_data();
    void shadowsOfEverySizePaintCleanly();
    void smallSurfaceShadowIsALargeOnesCutToSize_data();
    void smallSurfaceShadowIsALargeOnesCutToSize();
    void surfaceFromTheCacheMatchesOnePaintedDirectly();
    void photoFramesMatchTheirPictureAndNeverGoStale_data();
    void photoFramesMatchTheirPictureAndNeverGoStale();
    void photoFramesOfALargeWindowStayCached();
    void photoFramesOfALargeWindowGoWhenItShrinks_data();
    void photoFramesOfALargeWindowGoWhenItShrinks();
    void slimScrollBarsTrackClicksAndDrags();

    void fieldLabelFloatsOnceTextIsTyped();
    void multiLineFieldGrowsToThreeLinesThenScrolls();
};

void TestToolkit::byteCacheKeepsTheRecentWithinItsBytes()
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

void TestToolkit::units_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");

    QTest::newRow("widthPercent(40)") << 1000.0 << 500.0 << 1.0 << "w" << 40.0 << 400.0;
    QTest::newRow("heightPercent(8.5)") << 1000.0 << 500.0 << 1.0 << "h" << 8.5 << 42.5;
    QTest::newRow("scaledTextSize(12)") << 1000.0 << 500.0 << 1.0 << "t" << 12.0 << 10.5;
    QTest::newRow("scaledTextSize(20)") << 1000.0 << 500.0 << 1.0 << "t" << 20.0 << 29.0385;
    QTest::newRow("scaledTextSize(24)") << 1000.0 << 500.0 << 1.0 << "t" << 24.0 << 41.7692;
    // The pixel ratio enters only through its product with the aspect ratio.
    QTest::newRow("scaledTextSize(12) at ratio 2")
        << 1000.0 << 500.0 << 2.0 << "t" << 12.0 << 10.6154;
    QTest::newRow("portrait widthPercent(50)") << 600.0 << 900.0 << 1.0 << "w" << 50.0 << 300.0;
}

void TestToolkit::units()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, ratio);
    QFETCH(QString, unit);
    QFETCH(double, value);
    QFETCH(double, expected);
    ScreenMetrics::write(metricsFor(width, height, ratio));
    const double actual = unit == QLatin1String("w")   ? widthPercent(value)
                          : unit == QLatin1String("h") ? heightPercent(value)
                                                       : scaledTextSize(value);
    QVERIFY2(qAbs(actual - expected) < 1e-3, qPrintable(QString::number(actual)));
}

void TestToolkit::classification_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("phone");
    QTest::newRow("portrait 599 wide") << 599.0 << 900.0 << true;
    QTest::newRow("portrait 600 wide") << 600.0 << 900.0 << false;
    QTest::newRow("landscape 599 high") << 1000.0 << 599.0 << true;
    QTest::newRow("landscape 600 high") << 1000.0 << 600.0 << false;
    QTest::newRow("square counts as portrait") << 599.0 << 599.0 << true;
}

void TestToolkit::classification()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, phone);
    const auto orientation = ScreenMetrics::orientationFor(width, height);
    QCOMPARE(classifyLayout(width, height, orientation) == LayoutClass::Phone, phone);
}

void TestToolkit::readingUnwrittenMetricsFailsLoudly()
{
    constexpr auto kChild = "TARVELO_READ_UNWRITTEN_METRICS";
    if (ChildTest::isChild(kChild)) {
        ScreenMetrics::clear();
        widthPercent(10); // must not return
        return;
    }
    const ChildTest::Outcome child = ChildTest::runCurrentTest(kChild, true);
    QVERIFY2(child.finished, qPrintable(child.output));
    QVERIFY2(!child.passed, qPrintable(child.output));
    QVERIFY2(child.output.contains(QStringLiteral("ScreenMetrics read before the root wrote them")),
             qPrintable(child.output));
}

void TestToolkit::pushAndPopOwnTheScreens()
{
    Hosted<Navigator> host(QSize(400, 300));
    Navigator& navigator = *host.widget;
    auto* root = new PlainScreen;
    navigator.setRoot(root);
    QPointer<PlainScreen> first = new PlainScreen(QStringLiteral("Uno"));
    navigator.push(first);
    QCOMPARE(navigator.depth(), 2);
    QCOMPARE(navigator.top(), first.data());
    QVERIFY(first->applied > 0);
    QVERIFY(first->isVisible());
    QVERIFY(navigator.topBar());

    QVERIFY(navigator.pop());
    QCOMPARE(navigator.depth(), 1);
    QCOMPARE(navigator.top(), root);
    QTRY_VERIFY(first.isNull()); // popped screens are destroyed
    QVERIFY(root->isVisible());
}

void TestToolkit::rootCannotBePopped()
{
    Hosted<Navigator> host(QSize(400, 300));
    Navigator& navigator = *host.widget;
    auto* root = new PlainScreen;
    navigator.setRoot(root);
    QVERIFY(!navigator.pop());
    QTest::keyClick(&navigator, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(navigator.depth(), 1);
    QCOMPARE(navigator.top(), root);
}

void TestToolkit::backDuringTransitionLeavesAConsistentStack()
{
    Hosted<Navigator> host(QSize(400, 300));
    Navigator& navigator = *host.widget;
    QVERIFY(QTest::qWaitForWindowExposed(&navigator));
    navigator.setRoot(new PlainScreen);

    QPointer<PlainScreen> first = new PlainScreen(QStringLiteral("Uno"));
    navigator.push(first);
    QVERIFY(navigator.isAnimating());
    // Back, then two quick pushes and a back, all inside one transition.
    QVERIFY(navigator.pop());
    QPointer<PlainScreen> second = new PlainScreen(QStringLiteral("Dos"));
    QPointer<PlainScreen> third = new PlainScreen(QStringLiteral("Tres"));
    navigator.push(second);
    navigator.push(third);
    QVERIFY(navigator.pop());

    QCOMPARE(navigator.depth(), 2);
    QCOMPARE(navigator.top(), second.data());
    QTRY_VERIFY(first.isNull());
    QTRY_VERIFY(third.isNull());
    QTRY_VERIFY(!navigator.isAnimating());
    QVERIFY(second->isVisible());
}

void TestToolkit::backKeysPop_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("pops");
    QTest::newRow("Alt+Left") << "alt-left" << true;
    QTest::newRow("mouse back button") << "mouse" << true;
    QTest::newRow("back control") << "control" << true;
    // Windows counts Backspace among its Back keys; here it never goes back.
    QTest::newRow("Backspace on the screen") << "backspace" << false;
    QTest::newRow("Backspace on the back control") << "backspace-control" << false;
}

void TestToolkit::backKeysPop()
{
    QFETCH(QString, how);
    QFETCH(bool, pops);
    Hosted<Navigator> host(QSize(400, 300));
    Navigator& navigator = *host.widget;
    host.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&navigator));
    navigator.setRoot(new PlainScreen);
    auto* screen = new PlainScreen(QStringLiteral("Uno"));
    navigator.push(screen);
    QTRY_VERIFY(!navigator.isAnimating());

    if (how == QLatin1String("alt-left"))
        QTest::keyClick(screen, Qt::Key_Left, Qt::AltModifier);
    else if (how == QLatin1String("mouse"))
        QTest::mouseClick(screen, Qt::BackButton);
    else if (how == QLatin1String("control"))
        QTest::mouseClick(navigator.topBar()->backButton(), Qt::LeftButton);
    else if (how == QLatin1String("backspace"))
        QTest::keyClick(screen, Qt::Key_Backspace);
    else
        QTest::keyClick(navigator.topBar()->backButton(), Qt::Key_Backspace);
    QCOMPARE(navigator.depth(), pops ? 1 : 2);
    QCOMPARE(navigator.top() == screen, !pops);
}

void TestToolkit::backButtonPopsOnceInItsOwnWindow()
{
    Hosted<Navigator> first(QSize(400, 300));
    Hosted<Navigator> second(QSize(400, 300));
    for (Navigator* navigator : {first.widget, second.widget}) {
        navigator->setRoot(new PlainScreen);
        navigator->push(new PlainScreen(QStringLiteral("Uno")));
        navigator->push(new PlainScreen(QStringLiteral("Dos")));
        QTRY_VERIFY(!navigator->isAnimating());
    }
    QTest::mouseClick(second.widget->top(), Qt::BackButton);
    QCOMPARE(second.widget->depth(), 2);
    QCOMPARE(first.widget->depth(), 3);
    QTest::mouseClick(first.widget->top(), Qt::BackButton);
    QCOMPARE(first.widget->depth(), 2);
    QCOMPARE(second.widget->depth(), 2);
}

void TestToolkit::resizeDuringTransitionEndsIt()
{
    Hosted<Navigator> host(QSize(400, 300));
    Navigator& navigator = *host.widget;
    QVERIFY(QTest::qWaitForWindowExposed(&navigator));
    navigator.setRoot(new PlainScreen);
    auto* screen = new PlainScreen(QStringLiteral("Uno"));
    navigator.push(screen);
    QVERIFY(navigator.isAnimating());
    host.resize(500, 350);
    // Ended by the resize itself, as soon as it arrives: a transition left to run would still
    // be under way then (it ends by itself only after its full length).
    QTRY_COMPARE(navigator.size(), QSize(500, 350));
    QVERIFY(!navigator.isAnimating());
    QCOMPARE(navigator.top(), screen);
    QTRY_COMPARE(screen->window()->size(), QSize(500, 350));
}

// Each page has a bar of its own, and pages come and go all day. Their back icons must be one
// picture: the looks a QIcon derives from its pixmap (hovered, pressed, disabled) stay in
// QPixmapCache under that pixmap's key, so a pixmap per bar would leave a copy of each look for
// every page ever shown.
void TestToolkit::barsShareOneBackIcon()
{
    const BackControlText text{QStringLiteral("Volver"), QStringLiteral("Volver")};
    TopBar first(Screen::Heading{QStringLiteral("Uno")}, text);
    TopBar second(Screen::Heading{QStringLiteral("Dos")}, text);
    first.applyMetrics();
    second.applyMetrics();
    const QSize size = first.backButton()->iconSize();
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Disabled}) {
        const QPixmap one = first.backButton()->icon().pixmap(size, mode);
        const QPixmap other = second.backButton()->icon().pixmap(size, mode);
        QVERIFY(!one.isNull());
        QCOMPARE(other.cacheKey(), one.cacheKey());
    }
}

void TestToolkit::pageUnderADragGoesWhenTheDragEnds_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("dropped") << "drop";
    QTest::newRow("left the window") << "leave";
    QTest::newRow("moved onto the page below") << "move";
}

// A drag from another program enters a page, the page is popped (by a key or the mouse's back
// button, which the platform may deliver before the drag's last move), and the drag goes on.
// The window sends the drag's next event to the widget it entered: the page must outlive the
// drag, and a drop there must be refused rather than taken by a page no longer shown.
void TestToolkit::pageUnderADragGoesWhenTheDragEnds()
{
    QFETCH(QString, end);
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    Hosted<Navigator> host(QSize(400, 300));
    Navigator& navigator = *host.widget;
    QVERIFY(QTest::qWaitForWindowExposed(&navigator));
    navigator.setRoot(new PlainScreen);
    QPointer<DropScreen> screen = new DropScreen;
    navigator.push(screen);
    QTRY_VERIFY(!navigator.isAnimating());

    // The drag's events go to the window, as the platform hands them over.
    QWindow* window = host.windowHandle();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/foto.png"))});
    const QPointF at = QRectF(host.rect()).center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QVERIFY(enter.isAccepted());

    QVERIFY(navigator.pop());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(screen, "the page went while a drag was over it");
    QVERIFY(!screen->isVisible());

    if (end == QLatin1String("drop")) {
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        QVERIFY(!drop.isAccepted());
    } else if (end == QLatin1String("leave")) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
    } else {
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        QVERIFY(!move.isAccepted()); // the root page takes no drops
    }
    QCOMPARE(screen->dropped, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(!screen, "the page outlived the drag");
    QCOMPARE(navigator.depth(), 1);
}

void TestToolkit::gridGeometryPlacesCellsInRowsOfColumns()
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

void TestToolkit::gridHitTestingMatchesVisualRects()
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

void TestToolkit::gridKeyboardMovesAndActivates()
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

void TestToolkit::gridRepaintsTheWholeShadowOfAHoveredCard()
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

void TestToolkit::inPageGridIsAsTallAsItsRowsAndPassesTheWheelOn()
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

void TestToolkit::fieldLabelFloatsOnceTextIsTyped()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setSizeConstraint(QLayout::SetNoConstraint); // as in Hosted
    auto* field = new OutlinedField(QStringLiteral("Precio"), OutlinedField::Kind::SingleLine);
    auto* other = new QLineEdit;
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QVERIFY(!field->isLabelFloating());
    field->setFocus();
    QVERIFY(field->isLabelFloating());
    QTest::keyClicks(field->lineEdit(), QStringLiteral("doce pesos"));
    other->setFocus();
    QVERIFY(field->isLabelFloating());                     // stays above the typed text
    QCOMPARE(field->text(), QStringLiteral("doce pesos")); // no filter on what is typed
    QCOMPARE(field->lineEdit()->accessibleName(), QStringLiteral("Precio"));
}

void TestToolkit::surfaceFromTheCacheMatchesOnePaintedDirectly_data()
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

void TestToolkit::surfaceFromTheCacheMatchesOnePaintedDirectly()
{
    QFETCH(double, ratio);
    QFETCH(QRectF, surface);
    QFETCH(double, elevation);
    const QSize size(300, 360);
    const double radius = 15;
    QImage cached = canvas(size, ratio);
    QImage direct = canvas(size, ratio);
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
    QVERIFY2(largestDifference(cached, direct) <= 8,
             qPrintable(QString::number(largestDifference(cached, direct))));
    // The middle of the surface is the fill.
    const QPoint middle = (surface.center() * ratio).toPoint();
    QCOMPARE(cached.pixelColor(middle), QColor(Qt::white));
}

void TestToolkit::shadowsOfEverySizePaintCleanly_data()
{
    QTest::addColumn<double>("ratio");
    for (const double ratio : {1.0, 1.01, 1.25, 1.5, 2.0, 2.5})
        QTest::addRow("ratio %.2f", ratio) << ratio;
}

void TestToolkit::shadowsOfEverySizePaintCleanly()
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

void TestToolkit::smallSurfaceShadowIsALargeOnesCutToSize_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("elevation");
    QTest::newRow("a 37 px high button") << 1.0 << QSizeF(400, 37) << 20.0 << 2.0;
    QTest::newRow("short, 1.5x") << 1.5 << QSizeF(300, 30) << 15.0 << 4.0;
    QTest::newRow("narrow") << 1.0 << QSizeF(30, 300) << 15.0 << 4.0;
}

void TestToolkit::smallSurfaceShadowIsALargeOnesCutToSize()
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
        QImage image = canvas(canvasSize, ratio);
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

void TestToolkit::photoFramesMatchTheirPictureAndNeverGoStale_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<bool>("cover");
    QTest::addColumn<double>("radius");
    QTest::newRow("card, 1x") << 1.0 << true << 15.0;
    QTest::newRow("card, 1.5x") << 1.5 << true << 15.0;
    QTest::newRow("fitted, square corners") << 1.0 << false << 0.0;
    QTest::newRow("fitted, round corners, 2x") << 2.0 << false << 25.0;
}

void TestToolkit::photoFramesMatchTheirPictureAndNeverGoStale()
{
    QFETCH(double, ratio);
    QFETCH(bool, cover);
    QFETCH(double, radius);
    const QSize size(240, 200);
    const QRectF area(20, 10, 200, 150);
    const auto paint = [&](const QImage& picture) {
        QImage image = canvas(size, ratio);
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

void TestToolkit::photoFramesOfALargeWindowStayCached()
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
void TestToolkit::photoFramesOfALargeWindowGoWhenItShrinks_data()
{
    QTest::addColumn<bool>("photosAfter");
    QTest::newRow("its photographs painted again, smaller") << true;
    // Shrunk on a screen with no photograph (back on the welcome screen, say): nothing paints
    // a photograph to bring the cache down, and the frames must go all the same.
    QTest::newRow("no photograph painted since") << false;
}

void TestToolkit::photoFramesOfALargeWindowGoWhenItShrinks()
{
    // Shaped for a 4000 x 3000 window, nine frames take 45 MiB; once the window is 400 x 300,
    // they are never drawn again and must not stay: the cache is back within its floor of
    // 24 MiB, however large the window once was.
    QFETCH(bool, photosAfter);
    PhotoWall wall;
    for (int i = 0; i < 9; ++i) {
        QImage picture(1260, 750, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 40, 200, 200));
        wall.pictures << picture;
    }
    wall.resize(4000, 3000);
    // Painting photographs sets nothing up: no object (an event filter, say) or mark is added
    // to the window or to the application. What follows the window's size came with
    // Toolkit::install.
    const QObjectList windowChildren = wall.children();
    const QList<QByteArray> windowMarks = wall.dynamicPropertyNames();
    const QObjectList appChildren = qApp->children();
    wall.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wall));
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

void TestToolkit::slimScrollBarsTrackClicksAndDrags()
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

void TestToolkit::multiLineFieldGrowsToThreeLinesThenScrolls()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setSizeConstraint(QLayout::SetNoConstraint); // as in Hosted
    auto* field = new OutlinedField(QStringLiteral("Descripción"), OutlinedField::Kind::MultiLine);
    field->setMaxLines(3);
    layout->addWidget(field);
    layout->addStretch();
    window.resize(300, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int oneLine = field->height();
    QCOMPARE(field->visibleLines(), 1);

    field->textEdit()->setPlainText(QStringLiteral("palabra ").repeated(60));
    QTRY_COMPARE(field->visibleLines(), 3);
    QTRY_VERIFY(field->height() > oneLine);
    const int threeLines = field->height();
    field->textEdit()->setPlainText(QStringLiteral("palabra ").repeated(200));
    QTRY_VERIFY(field->textEdit()->verticalScrollBar()->maximum() > 0); // laid out
    QCoreApplication::sendPostedEvents();  // and any resize it asked for, done
    QCOMPARE(field->height(), threeLines); // no taller: it scrolls inside
}

QTEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"
