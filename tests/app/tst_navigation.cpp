// What every screen shares: the background, the top bar, the focus ring, and moving between
// screens quickly, while photographs load, and through a window shrunk to nothing.
#include "app/catalogo.h"
#include "app/my_app.h"
#include "app/splash_screen.h"
#include "support/app_test.h"
#include "support/app_window.h"
#include "support/https_server.h"
#include "support/local_network.h"
#include "support/photo_faults.h"
#include "toolkit/image_loader.h"
#include "toolkit/raised_button.h"
#include "toolkit/scrolling_card_grid.h"
#include "toolkit/theme.h"
#include "toolkit/top_bar.h"

#include <QTest>

class TestNavigation : public AppTest {
    Q_OBJECT

private Q_SLOTS:
    void focusRingOnlyWhileTheKeyboardIsUsed_data();
    void focusRingOnlyWhileTheKeyboardIsUsed();
    void everyScreenHasTheOneBackground_data();
    void everyScreenHasTheOneBackground();
    void topBarHoldsItsTitleAtEverySize_data();
    void topBarHoldsItsTitleAtEverySize();
    void fastPushAndPopWithClicksDuringTransitions();
    void resizingWhilePhotographsLoad();
};

void TestNavigation::everyScreenHasTheOneBackground_data()
{
    QTest::addColumn<QString>("screen");
    for (const char* screen : {"welcome", "catalog", "profile", "sell"})
        QTest::newRow(screen) << QString::fromLatin1(screen);
}

void TestNavigation::everyScreenHasTheOneBackground()
{
    QFETCH(QString, screen);
    AppWindow window;
    QVERIFY(window.isActive());
    if (screen == QLatin1String("catalog") || screen == QLatin1String("profile"))
        click(window.top<SplashScreen>()->buyButton());
    if (screen == QLatin1String("profile")) {
        window.settle();
        ScrollingCardGrid* grid = window.top<CatalogScreen>()->grid();
        const QModelIndex store = grid->model()->index(0, 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(store).center());
    }
    if (screen == QLatin1String("sell"))
        click(window.top<SplashScreen>()->sellButton());
    window.settle();
    // A corner of the page, just under the top bar where there is one: nothing is drawn there.
    const TopBar* bar = window.navigator->topBar();
    const QPoint corner(3, (bar ? inWindow(bar).bottom() + 1 : 0) + 3);
    const QImage shown = window.app->grab().toImage();
    QCOMPARE(QColor(shown.pixel(corner)).name(), Theme::window.name());
    QCOMPARE(QColor(shown.pixel(shown.width() - 4, shown.height() - 4)).name(),
             Theme::window.name());
}

void TestNavigation::topBarHoldsItsTitleAtEverySize_data()
{
    QTest::addColumn<QSize>("size");
    for (const QSize size : {QSize(1000, 500), QSize(1920, 1080), QSize(2560, 1440)})
        QTest::newRow(qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())))
            << size;
}

void TestNavigation::topBarHoldsItsTitleAtEverySize()
{
    QFETCH(QSize, size);
    AppWindow window(size);
    QVERIFY(window.isActive());
    click(window.top<SplashScreen>()->sellButton());
    window.settle();
    const TopBar* bar = window.navigator->topBar();
    QVERIFY(bar);
    QVERIFY(bar->height() >= 56);
    // The whole line of the title lies inside the bar, with room above and below.
    const QRect title = inWindow(bar->titleLabel());
    const int line = bar->titleLabel()->fontMetrics().height();
    const QRect barRect = inWindow(bar);
    QVERIFY2(title.height() >= line,
             qPrintable(QStringLiteral("%1 < %2").arg(title.height()).arg(line)));
    QVERIFY2(barRect.height() >= line + 16, qPrintable(QString::number(barRect.height())));
    // The back control is centred in the bar.
    const QRect back = inWindow(bar->backButton());
    QVERIFY(qAbs(back.center().y() - barRect.center().y()) <= 1);
}

void TestNavigation::focusRingOnlyWhileTheKeyboardIsUsed_data()
{
    QTest::addColumn<QString>("screen");
    QTest::newRow("welcome: Comprar") << QStringLiteral("welcome");
    QTest::newRow("catalog: a store card") << QStringLiteral("catalog");
    QTest::newRow("sell form: the picture area") << QStringLiteral("sell");
}

void TestNavigation::focusRingOnlyWhileTheKeyboardIsUsed()
{
    // A screen opened with the mouse shows no focus ring, though a control has the focus; a key
    // press shows the ring on the focused control, and the next mouse press hides it again.
    QFETCH(QString, screen);
    AppWindow window(QSize(1000, 900)); // the first row of cards whole
    QVERIFY(window.isActive());
    if (screen == QLatin1String("catalog"))
        click(window.top<SplashScreen>()->buyButton());
    else if (screen == QLatin1String("sell"))
        click(window.top<SplashScreen>()->sellButton());
    window.settle();
    // Where the ring would be: around the focused control, or its current card.
    const auto ringArea = [&] {
        QWidget* focused = QApplication::focusWidget();
        if (auto* grid = qobject_cast<CardGridView*>(focused))
            return inWindow(grid->viewport(), grid->visualRect(grid->currentIndex()));
        return focused ? inWindow(focused) : QRect();
    };
    const auto showsRing = [&] {
        const QRect area = ringArea();
        const QImage image = window.app->grab().toImage();
        int ring = 0; // columns with the focus colour at the area's bottom edge (not on a photo)
        for (int x = area.left(); x <= area.right(); ++x) {
            for (int y = area.bottom() - 2; y <= area.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                if (qAbs(c.red() - Theme::focus.red()) + qAbs(c.green() - Theme::focus.green()) +
                        qAbs(c.blue() - Theme::focus.blue()) <
                    60) {
                    ++ring;
                    break;
                }
            }
        }
        return ring > area.width() / 2;
    };
    QVERIFY(QApplication::focusWidget());
    QVERIFY2(!showsRing(), "a ring before any key was pressed");

    if (screen == QLatin1String("catalog")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    } else {
        QWidget* first = QApplication::focusWidget();
        QTest::keyClick(first, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), first);
    }
    QVERIFY2(showsRing(), "no ring after a key press");

    const QPoint corner(4, window.app->height() - 4); // the page's background
    QWidget* below = window.app->childAt(corner);
    QVERIFY(below);
    QTest::mouseClick(below, Qt::LeftButton, {}, below->mapFrom(window.app.get(), corner));
    QVERIFY2(!showsRing(), "the ring stayed after a mouse press");
}

void TestNavigation::fastPushAndPopWithClicksDuringTransitions()
{
    AppWindow window;
    QVERIFY(window.isActive());
    auto* splash = window.top<SplashScreen>();
    // A click lands on whatever is under the mouse: during a transition, the overlay.
    const auto clickAt = [&](QPoint point) {
        QWidget* target = window.app->childAt(point);
        if (target)
            QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window.app.get(), point));
    };
    const QPoint buy =
        splash->buyButton()->mapTo(window.app.get(), splash->buyButton()->rect().center());
    const QPoint sell =
        splash->sellButton()->mapTo(window.app.get(), splash->sellButton()->rect().center());
    QList<QPointer<Screen>> pushed;
    for (int i = 0; i < 1000; ++i) {
        // A push while the previous pop may still be sliding.
        (i % 2 ? splash->sellButton() : splash->buyButton())->click();
        QVERIFY2(window.navigator->depth() == 2, qPrintable(QString::number(i)));
        pushed << window.navigator->top();
        clickAt(i % 2 ? sell : buy); // mid-transition: swallowed by the overlay
        clickAt(QPoint(28, 28));     // the back control, or the overlay over it
        // Back, if the click did not already go back; at the root it does nothing.
        QTest::keyClick(window.app.get(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(window.navigator->depth(), 1);
        QCOMPARE(window.navigator->top(), splash);
        if (i % 100 == 0)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCOMPARE(window.top<SplashScreen>(), splash);
    QTRY_VERIFY(std::all_of(pushed.cbegin(), pushed.cend(),
                            [](const QPointer<Screen>& s) { return s.isNull(); }));
    QCOMPARE(window.app->findChildren<Screen*>().size(), 1);
    window.settle();
    QVERIFY(splash->isVisible());
}

void TestNavigation::resizingWhilePhotographsLoad()
{
    TARVELO_NEEDS_TLS_SERVER();
    // Slow photographs, so the window changes size while they are on their way.
    TestHttpsServer slow(m_certificate);
    QVERIFY(slow.listen());
    serveEveryPhotograph(slow, 400);
    ImageLoader::instance().setNetworkAccess(
        new LocalNetworkAccess(slow.port(), {m_certificate.certificate}));
    AppWindow window;
    QVERIFY(window.isActive());
    click(window.top<SplashScreen>()->buyButton());
    auto* catalog = window.top<CatalogScreen>();
    for (int i = 0; i < 60; ++i) {
        window.app->resize(600 + (i * 37) % 700, 400 + (i * 53) % 500);
        QCoreApplication::processEvents(); // laid out and painted at this size
    }
    window.app->resize(1000, 500);
    QCOMPARE(window.top<CatalogScreen>(), catalog);
    const QModelIndex first = catalog->grid()->model()->index(0, 0);
    const QUrl url = first.data(EntryListModel::ImageUrlRole).toUrl();
    QTRY_COMPARE_WITH_TIMEOUT(catalog->grid()->cardDelegate()->photoState(url), PhotoState::Ready,
                              10000);
    // The cards follow the last size: three columns across the grid's width at 1000 wide
    // (insets of 20 on each side, two gaps of 20; the scroll bar takes the rest).
    const int across = catalog->grid()->viewport()->width();
    QVERIFY2(across > 940 && across <= 1000, qPrintable(QString::number(across)));
    QCOMPARE(catalog->grid()->visualRect(first).width(), qRound((across - 40 - 40) / 3.0));
}

QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
