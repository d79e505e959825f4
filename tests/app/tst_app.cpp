// The app as a user meets it: the root, the welcome screen, the catalog, a store's profile and
// the sell form, each in a window of known size.
#include "app/catalogo.h"
#include "app/my_app.h"
#include "app/picture_area.h"
#include "app/splash_screen.h"
#include "app/startup.h"
#include "app/us_perfiles.h"
#include "app/vender.h"
#include "services/file_selector.h"
#include "services/registry.h"
#include "support/app_window.h"
#include "support/fake_services.h"
#include "support/fixtures.h"
#include "support/https_server.h"
#include "support/local_network.h"
#include "support/photo_faults.h"
#include "support/probes.h"
#include "support/warning_test.h"
#include "toolkit/card_grid.h"
#include "toolkit/image_loader.h"
#include "toolkit/image_view.h"
#include "toolkit/navigator.h"
#include "toolkit/outlined_field.h"
#include "toolkit/raised_button.h"
#include "toolkit/theme.h"
#include "toolkit/toolkit.h"
#include "toolkit/top_bar.h"

#include <QAccessible>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// Runs the whole app in offscreen-sized windows and checks what a user would meet: sizes, texts,
// focus, pictures asked for, and the page stack. Qt Test calls initTestCase once, then wraps each
// test, and each data row of a test, in init and cleanup, so a test starts with freshly installed
// services, an empty picture cache and zeroed request counts. Most tests open an AppWindow, click
// through from the welcome screen, and read the screen now on top of the navigator. The HTTPS
// server, its certificate and the temporary directory are shared by the whole run.
class TestApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void zeroSizeShowsNothing_data();
    void zeroSizeShowsNothing();
    void rootWritesTheMetrics_data();
    void rootWritesTheMetrics();
    void welcomeGeometry();
    void resizeReappliesTheSizes();
    void startupGoesOnWhenThePickerFailsToRegister();

    void catalogShowsTheSixStoresInOrder();
    void catalogGeometry();
    void layoutSettlesAtEverySize_data();
    void layoutSettlesAtEverySize();
    void tappingAStoreOpensItsProfile();
    void assistiveTechnologyReadsAndPressesCards();
    void focusRingOnlyWhileTheKeyboardIsUsed_data();
    void focusRingOnlyWhileTheKeyboardIsUsed();
    void everyScreenHasTheOneBackground_data();
    void everyScreenHasTheOneBackground();
    void topBarHoldsItsTitleAtEverySize_data();
    void topBarHoldsItsTitleAtEverySize();
    void profileShowsFiveProductsInRowsOfThree();
    void contactChangesNothing();
    void contactIsARaisedButton();
    void catalogAsksOnlyForVisiblePhotographs();
    void catalogPhotographsComeFromTheCacheOnTheSecondVisit();

    void pickingThroughTheService();
    void aServiceReplacedWhileTheFormIsOpenIsNotUsed();
    void pickerRequestIsTheGalleryOne();
    void backWhileTheDialogIsOpenIsHarmless();
    void formOpensEmptyAgain();
    void realDialogOffersOneImagesFilter();
    void realDialogSpeaksSpanish();
    void badPictures_data();
    void badPictures();
    void dropAcceptsImagesOnly();

    void fastPushAndPopWithClicksDuringTransitions();
    void resizingWhilePhotographsLoad();
    void shrinkingToNothingAndBack();

private:
    TestCertificate m_certificate;
    std::unique_ptr<TestHttpsServer> m_server;
    // Shared by all the tests and removed with the test object, so a file written by one test is
    // still there for the next. The tests therefore use different file names, and badPictures
    // rewrites its good picture for each row.
    QTemporaryDir m_dir;
    // Not owned: init gives the picker to Services and keeps only this pointer. It is valid until
    // the services are reset or installed again, so a test that does either must not use it
    // afterwards.
    FakeImagePicker* m_picker = nullptr;
};

// The order matters. The toolkit's process-wide settings go in before the first window, and the
// certificate must exist before the server is built with it. Tests that compare dialog texts also
// rely on the Qt translations installed here.
void TestApp::initTestCase()
{
    Toolkit::install(*qApp);
    installQtTranslations();
    m_certificate = makeCertificate();
    QVERIFY(!m_certificate.isNull());
    m_server = std::make_unique<TestHttpsServer>(m_certificate);
    // Where it cannot serve TLS (Wine), it does not listen: photographs fail at once there.
    if (tlsServerWorksHere())
        QVERIFY(m_server->listen());
    // Called whether or not the server listens, so the rest of the suite needs no second path;
    // init reads the server's port in both cases too.
    serveEveryPhotograph(*m_server);
}

// The loader is one instance for the whole process and outlives the test windows. QTRY_VERIFY
// keeps the event loop turning while it polls, which network replies need in order to finish.
void TestApp::cleanupTestCase()
{
    // Nothing may be on its way when the process ends.
    QTRY_VERIFY(ImageLoader::instance().isIdle());
}

// Runs before every data row as well as every plain test. Whatever a test changed in the services
// or the loader is replaced here, not undone by the test itself.
void TestApp::init()
{
    auto picker = std::make_unique<FakeImagePicker>();
    // Taken before the move below: afterwards the local unique_ptr is null and Services is the
    // owner.
    m_picker = picker.get();
    Services::install(std::make_unique<DialogFileSelector>(), std::move(picker));
    ImageLoader& loader = ImageLoader::instance();
    // Downloads an earlier test left running must not count in this one: a new network
    // manager fails them at once (waiting for them took over 5 s on a loaded machine).
    loader.setNetworkAccess(new LocalNetworkAccess(m_server->port(), {m_certificate.certificate}));
    // The earlier downloads have to end before the cache is cleared and the counts are zeroed. In
    // the opposite order a late answer could fill the cache again or be counted in the coming
    // test. The limit is 30 s here, where QTRY_VERIFY would otherwise give up after 5 s.
    loader.waitForIdle();
    QTRY_VERIFY_WITH_TIMEOUT(loader.isIdle(), 30000);
    loader.clearCache();
    m_server->resetCounts();
}

// Qt Test calls this after a failed test too. The windows are locals of the tests, so they are
// already gone when the services they use are taken away.
void TestApp::cleanup()
{
    Services::reset();
}

// Three ways for a size to be empty: either side alone being zero must be enough to hide the
// frame, as well as both.
void TestApp::zeroSizeShowsNothing_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("no width") << QSize(0, 500);
    QTest::newRow("no height") << QSize(800, 0);
    QTest::newRow("neither") << QSize(0, 0);
}

// The app is a child of a plain host widget. The host stays 1000 x 500 and can be exposed as a
// normal window, while the app inside it is given no width or no height.
void TestApp::zeroSizeShowsNothing()
{
    QFETCH(QSize, size);
    QWidget host;
    host.resize(1000, 500);
    auto* app = new MyApp(&host);
    app->setGeometry(QRect(QPoint(0, 0), size));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QVERIFY(!app->isFrameShown());
    QCOMPARE(ScreenMetrics::current().width, double(size.width())); // written all the same
    QCOMPARE(ScreenMetrics::current().height, double(size.height()));

    // The same app object then gets a real size. It must show the welcome screen without being
    // built again, which covers an app that starts at zero size and grows later.
    app->setGeometry(0, 0, 1000, 500);
    QTRY_VERIFY(app->isFrameShown());
    QVERIFY(qobject_cast<SplashScreen*>(app->navigator()->top()));
    QVERIFY(app->navigator()->top()->isVisible());
}

// The rows fit a rule on the shorter side: below 600 is a phone. So 1000 x 500 counts as a phone
// although it is 1000 wide, 1280 x 800 does not, and 599 and 600 stand on the two sides of the
// limit.
void TestApp::rootWritesTheMetrics_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<bool>("phone");
    QTest::newRow("1000 x 500") << QSize(1000, 500) << true << true;
    QTest::newRow("1280 x 800") << QSize(1280, 800) << true << false;
    QTest::newRow("599 x 900") << QSize(599, 900) << false << true;
    QTest::newRow("600 x 900") << QSize(600, 900) << false << false;
}

void TestApp::rootWritesTheMetrics()
{
    QFETCH(QSize, size);
    QFETCH(bool, landscape);
    QFETCH(bool, phone);
    AppWindow window(size);
    QVERIFY(window.navigator);
    // A reference to the process-wide metrics, read after the window exists because building and
    // showing the window is what writes them. For 1000 x 500 the aspect ratio is 2.0.
    const ScreenMetrics& metrics = ScreenMetrics::current();
    QCOMPARE(metrics.width, double(size.width()));
    QCOMPARE(metrics.height, double(size.height()));
    QCOMPARE(metrics.aspectRatio, double(size.width()) / size.height());
    // The suite expects a screen with one device pixel per logical pixel. Tests that look up
    // widget positions directly in a grabbed image depend on this.
    QCOMPARE(metrics.pixelRatio, 1.0);
    QCOMPARE(metrics.orientation == ScreenMetrics::Orientation::Landscape, landscape);
    QCOMPARE(window.app->layoutClass() == LayoutClass::Phone, phone);
}

// Measures the welcome screen at 1000 x 500, then moves through two sizes and back. Widths follow
// the window's width (400 is 40 % of 1000) and the buttons' height follows the window's height.
void TestApp::welcomeGeometry()
{
    AppWindow window;
    auto* splash = window.top<SplashScreen>();
    QVERIFY(splash);
    RaisedButton* buy = splash->buyButton();
    RaisedButton* sell = splash->sellButton();
    QCOMPARE(buy->width(), 400);
    QCOMPARE(sell->width(), 400);
    // The space above and below the label is 8.5 % of the window's height: 42.5 at 500, so 85 for
    // both. The half pixel of tolerance is for the rounding to a whole widget height.
    for (RaisedButton* button : {buy, sell}) {
        const double label = QFontMetricsF(button->font()).height();
        QVERIFY(qAbs(button->height() - (label + 85)) <= 0.5);
    }
    const QRect b = inWindow(buy);
    const QRect s = inWindow(sell);
    // QRect::right() is the last column inside the rectangle, hence the extra 1. With two buttons
    // of 400 and a gap of 50 the row is 850 wide and starts at 75: the first ends at column 474,
    // the second starts at 525, and 525 - 474 - 1 = 50.
    QCOMPARE(s.left() - b.right() - 1, 50);
    QCOMPARE(b.top(), s.top());
    QVERIFY(qAbs((b.left() + s.right()) / 2.0 - 500) <= 1); // the row is centred
    // The column, from the icon's top to the buttons' bottom, is centred in the window.
    const QLabel* icon = nullptr;
    // The icon is recognised as the label that holds a pixmap, since the other labels hold text.
    // If several labels had one, the last found would be measured.
    for (const QLabel* label : splash->findChildren<QLabel*>()) {
        if (!label->pixmap().isNull())
            icon = label;
    }
    QVERIFY(icon);
    for (const QSize size : {QSize(1000, 500), QSize(1280, 800)}) {
        // The wait is for the screen's own size, because the positions below mean nothing until
        // the layout has followed the window. At 1000 x 500 the middle must be 250, at 1280 x 800
        // it must be 400, each within a pixel.
        window.app->resize(size);
        QTRY_COMPARE(splash->size(), size);
        const double middle = (inWindow(icon).top() + inWindow(buy).bottom() + 1) / 2.0;
        QVERIFY2(qAbs(middle - size.height() / 2.0) <= 1, qPrintable(QString::number(middle)));
    }
    // Back to the first size: the width must return to exactly 400, so sizes are worked out from
    // the window and do not build up from one resize to the next.
    window.app->resize(1000, 500);
    QTRY_COMPARE(buy->width(), 400);
    QCOMPARE(buy->text(), QStringLiteral("Comprar"));
    QCOMPARE(sell->text(), QStringLiteral("Vender"));
    QVERIFY(splash->findChild<QLabel*>() != nullptr);
    // A lambda called on the spot, so the list can be const. The icon's label adds an empty text,
    // which the two lookups below are not disturbed by.
    const QStringList texts = [&] {
        QStringList list;
        for (const QLabel* label : splash->findChildren<QLabel*>())
            list << label->text();
        return list;
    }();
    QVERIFY(texts.contains(QStringLiteral("Bienvenido a Tarvelo")));
    QVERIFY(texts.contains(QStringLiteral("Apoya Emprendedores Locales")));
}

// One resize of an open window must reach both the width and the height of the buttons: 480 is 40
// % of 1200. The label is measured after the resize, so a font that changed with the window is
// already counted.
void TestApp::resizeReappliesTheSizes()
{
    AppWindow window;
    auto* splash = window.top<SplashScreen>();
    window.app->resize(1200, 800);
    QTRY_COMPARE(splash->buyButton()->width(), 480);
    // 68 px of space above and below the label, as 8.5 % of 800.
    const double label = QFontMetricsF(splash->buyButton()->font()).height();
    QVERIFY(qAbs(splash->buyButton()->height() - (label + 2 * 68)) <= 0.5);
}

// Starts the app through its real start-up path with one factory that throws. The failure must be
// reported once and leave everything else working: the window, the welcome screen and the file
// selector.
void TestApp::startupGoesOnWhenThePickerFailsToRegister()
{
    TARVELO_WARNINGS_EXPECTED(); // the console line about the failed registration
    // init has already installed the fake services; they must go first, or the check that no
    // picker is registered would find the fake one.
    Services::reset();
    // The desktop's own factories are kept except for the picker's, so the file selector is
    // created as in the real app.
    Services::Factories factories = Services::desktopFactories();
    factories.imagePicker = [](std::shared_ptr<FileSelector>) -> std::unique_ptr<ImagePicker> {
        throw std::runtime_error("no dialog today");
    };
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "^Failed to register the image picking service: no dialog today.*")));
    // The expectation above swallows a single message, so this catches a second one: any further
    // warning that mentions registering fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("register")));
    // The returned pointer owns the window, which therefore lives until the end of the test and is
    // destroyed before cleanup resets the services.
    const auto app = startTarvelo(factories);
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    QCOMPARE(app->windowTitle(), QStringLiteral("Tarvelo"));
    QVERIFY(!app->windowIcon().isNull());
    QVERIFY(app->isFrameShown());
    QVERIFY(qobject_cast<SplashScreen*>(app->navigator()->top()));
    QVERIFY(Services::fileSelector());
    QVERIFY(!Services::imagePicker());

    // The sell form still opens; a tap on its picture area asks a missing service and stays.
    click(static_cast<SplashScreen*>(app->navigator()->top())->sellButton());
    auto* sell = qobject_cast<SellScreen*>(app->navigator()->top());
    QVERIFY(sell);
    // Must stand before the click, since the message comes out while the tap is handled. Qt Test
    // also fails the test if the expected message never arrives, so this checks that the tap is
    // reported as well as harmless.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("image picking service is not available")));
    click(sell->pictureArea());
    QCOMPARE(sell->pictureArea()->state(), PictureArea::State::Empty);
    QVERIFY(!sell->pickedImage());
}

// Checks the catalog's data, its model and its accessible form against one another, then opens the
// catalog a second time to see that the contents do not depend on the visit.
void TestApp::catalogShowsTheSixStoresInOrder()
{
    AppWindow window;
    click(window.top<SplashScreen>()->buyButton());
    auto* catalog = window.top<CatalogScreen>();
    QVERIFY(catalog);
    QCOMPARE(window.navigator->topBar()->title(), QStringLiteral("Tarvelo"));
    QCOMPARE(catalog->introduction()->text(),
             QStringLiteral("Explora nuestras tiendas locales y apoya a emprendedores."));
    const QStringList names = {QStringLiteral("Tienda 1"), QStringLiteral("Tienda 2"),
                               QStringLiteral("Tienda 3"), QStringLiteral("MorvaneShoes"),
                               QStringLiteral("Tienda 5"), QStringLiteral("Tienda 6")};
    // Gathers the picture addresses as a set: six entries after the first check mean that no two
    // stores share a photograph.
    QSet<QString> photos;
    // Used for both visits. A failed comparison inside the lambda returns only from the lambda: Qt
    // Test records the failure, but the test function goes on with its next statement.
    const auto check = [&](const CatalogScreen* screen) {
        QCOMPARE(screen->stores().size(), 6);
        for (int i = 0; i < 6; ++i) {
            const StoreEntry& store = *screen->stores().at(i);
            QCOMPARE(store.value(QStringLiteral("name")), names.at(i));
            QCOMPARE(store.value(QStringLiteral("profileUrl")),
                     QStringLiteral("/perfil_tienda%1").arg(i + 1));
            const QUrl url(store.value(QStringLiteral("imageUrl")));
            QCOMPARE(url.scheme(), QStringLiteral("https"));
            QVERIFY(url.query().contains(QStringLiteral("w=1260&h=750")));
            photos.insert(url.toString());
            // The grid is drawn from the model, not from stores(), so the two are compared row by
            // row to be sure that they are in the same order.
            QCOMPARE(screen->grid()->model()->index(i, 0).data().toString(), names.at(i));
        }
    };
    check(catalog);
    QCOMPARE(photos.size(), 6);
    // Assistive technologies see a list of six cards named after the stores.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(catalog->grid());
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->childCount(), 6);
    // Children are numbered from 0 like the model's rows, so child 3 is the fourth store. Asking
    // the list for the index of that child has to give 3 again.
    QCOMPARE(list->child(3)->text(QAccessible::Name), QStringLiteral("MorvaneShoes"));
    QCOMPARE(list->child(3)->role(), QAccessible::ListItem);
    QCOMPARE(list->indexOfChild(list->child(3)), 3);
    QCOMPARE(catalog->stores().at(1)->value(QStringLiteral("description")),
             QStringLiteral("Descripción de la tienda 2"));
    QCOMPARE(catalog->stores().at(3)->value(QStringLiteral("description")),
             QStringLiteral("La mejor tienda del mundo"));

    // Back and "Comprar" again: a new catalog, with the same stores in the same order.
    const QPointer<CatalogScreen> first = catalog;
    // Going back takes the screen off the stack at once, but the object is deleted later. The
    // QPointer turns null at that moment, which is what the wait below looks for.
    window.back();
    QVERIFY(window.top<SplashScreen>());
    QTRY_VERIFY(first.isNull()); // (the new one may take the old one's address)
    click(window.top<SplashScreen>()->buyButton());
    auto* again = window.top<CatalogScreen>();
    QVERIFY(again);
    check(again);
}

// Positions are checked in two frames of reference: inWindow gives window coordinates, while
// visualRect gives rectangles in the grid's viewport.
void TestApp::catalogGeometry()
{
    AppWindow window;
    click(window.top<SplashScreen>()->buyButton());
    // Rectangles are only read after this, once the page has come to rest; during a transition
    // they could belong to a passing state.
    window.settle();
    auto* catalog = window.top<CatalogScreen>();
    QLabel* intro = catalog->introduction();
    // Inset 250 from each side of the body, which is itself inset 20 from the window.
    QCOMPARE(inWindow(intro).left(), 20 + 250);
    QCOMPARE(inWindow(intro).right() + 1, 1000 - 20 - 250);
    // Below the top bar come the body's inset of 20 and another 10 above the text. The bar's
    // height is read, not assumed, because it grows with a tall title.
    QCOMPARE(inWindow(intro).top(), window.navigator->topBar()->height() + 20 + 10);
    // It wraps in the narrow block when, in the font at hand, it is wider than the block.
    const QFontMetrics metrics(intro->font());
    // Compares two yes-or-no answers: the text is taller than one line exactly when it is wider
    // than its block. The block is 1000 - 2 x 270 = 460 wide, and whether the sentence fits
    // depends on the fonts of the machine.
    QCOMPARE(intro->height() > metrics.height(),
             metrics.horizontalAdvance(intro->text()) > intro->width());
    const int introBottom = inWindow(intro).bottom() + 1;

    CardGridView* grid = catalog->grid();
    const QAbstractItemModel* model = grid->model();
    const QRect first = grid->visualRect(model->index(0, 0));
    const QRect third = grid->visualRect(model->index(2, 0));
    const QRect fourth = grid->visualRect(model->index(3, 0));
    // Width over height is 0.75, so a card 300 wide is 400 tall. The tolerance of 1.5 covers the
    // rounding of both sides to whole pixels.
    QVERIFY(qAbs(first.height() - first.width() / 0.75) <= 1.5);
    QCOMPARE(third.top(), first.top()); // three columns
    // The fourth card opens the second row: below the first card and at the same left edge.
    // Together with the third card being level with the first, this pins the number of columns to
    // three.
    QVERIFY(fourth.top() > first.bottom());
    QCOMPARE(fourth.left(), first.left());
    QCOMPARE(first.left(), 20); // the grid's own inset
    QCOMPARE(inWindow(grid).top(), introBottom + 10);
}

void TestApp::everyScreenHasTheOneBackground_data()
{
    QTest::addColumn<QString>("screen");
    for (const char* screen : {"welcome", "catalog", "profile", "sell"})
        QTest::newRow(screen) << QString::fromLatin1(screen);
}

// Reaches each screen by clicks as a user would; the profile goes through the catalog, so both
// conditions apply to it. Two points of the page are then compared with the theme's window colour.
void TestApp::everyScreenHasTheOneBackground()
{
    QFETCH(QString, screen);
    AppWindow window;
    if (screen == QLatin1String("catalog") || screen == QLatin1String("profile"))
        click(window.top<SplashScreen>()->buyButton());
    if (screen == QLatin1String("profile")) {
        window.settle();
        CardGridView* grid = window.top<CatalogScreen>()->grid();
        const QModelIndex store = grid->model()->index(0, 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(store).center());
    }
    if (screen == QLatin1String("sell"))
        click(window.top<SplashScreen>()->sellButton());
    window.settle();
    // A corner of the page, just under the top bar where there is one: nothing is drawn there.
    const TopBar* bar = window.navigator->topBar();
    // Three pixels in from the left and three below the bar. The welcome screen has no bar, so
    // there the point is (3, 3).
    const QPoint corner(3, (bar ? inWindow(bar).bottom() + 1 : 0) + 3);
    const QImage shown = window.app->grab().toImage();
    // QColor::name() gives the colour as #rrggbb without alpha, so the comparison is of the
    // visible colour alone, and a failure prints both colours readably.
    QCOMPARE(QColor(shown.pixel(corner)).name(), Theme::window.name());
    QCOMPARE(QColor(shown.pixel(shown.width() - 4, shown.height() - 4)).name(),
             Theme::window.name());
}

// From a small window to a large one, because the title's font grows with the window while the
// back control keeps its size.
void TestApp::topBarHoldsItsTitleAtEverySize_data()
{
    QTest::addColumn<QSize>("size");
    for (const QSize size : {QSize(1000, 500), QSize(1920, 1080), QSize(2560, 1440)})
        QTest::newRow(qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())))
            << size;
}

// The bar takes the larger of 56 and the title's line plus a margin of 8 on each side. A line of
// 30 needs 46, so the bar stays at 56; a line of 50 needs 66, and the bar grows.
void TestApp::topBarHoldsItsTitleAtEverySize()
{
    QFETCH(QSize, size);
    AppWindow window(size);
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
    // 16 is the two margins of 8. This is the check that matters at the larger sizes, where a bar
    // left at 56 could cut the title.
    QVERIFY2(barRect.height() >= line + 16, qPrintable(QString::number(barRect.height())));
    // The back control is centred in the bar.
    const QRect back = inWindow(bar->backButton());
    QVERIFY(qAbs(back.center().y() - barRect.center().y()) <= 1);
}

// The two screens scroll in different ways: the catalog's grid has its own scroll bar, while on
// the profile the page scrolls and the grid inside it does not.
void TestApp::layoutSettlesAtEverySize_data()
{
    QTest::addColumn<bool>("profile");
    QTest::newRow("catalog") << false;
    QTest::newRow("profile") << true;
}

void TestApp::layoutSettlesAtEverySize()
{
    // Heights across the edge where the cards stop fitting: with the scroll bar the cells
    // are narrower and shorter, without it wider and taller. At every height the layout must
    // come to rest: no repaints and a steady scroll range once laid out.
    QFETCH(bool, profile);
    AppWindow window(QSize(1000, 500));
    QScrollBar* bar = nullptr;
    CardGridView* grid = nullptr;
    if (profile) {
        // Pushed straight onto the stack with a sample store, without passing through the catalog,
        // so no other card grid takes part in the layout.
        window.navigator->push(new StoreProfileScreen(CatalogScreen::sampleStores().at(0)));
        window.settle();
        auto* screen = window.top<StoreProfileScreen>();
        grid = screen->productGrid();
        bar = screen->findChild<QScrollArea*>()->verticalScrollBar();
    } else {
        click(window.top<SplashScreen>()->buyButton());
        window.settle();
        grid = window.top<CatalogScreen>()->grid();
        bar = grid->verticalScrollBar();
    }
    // A photograph that arrives later would repaint its card, and the counter below would take
    // that for a layout that does not settle.
    QVERIFY(QTest::qWaitFor([] { return ImageLoader::instance().isIdle(); }, 10000));
    PaintCounter counter(grid->viewport());
    // Turns the event loop a few times: a layout that comes to rest has nothing left to do
    // after the first turn; one that loops posts itself more work on every turn.
    const auto turns = [] {
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
    };
    // Also handed to heightWhereContentFits, so the search for the edge and the loop below lay the
    // window out in exactly the same way.
    const auto layOut = [&](int height) {
        window.app->resize(1000, height);
        turns(); // laid out, painted
    };
    const int edge = heightWhereContentFits(*bar, layOut);
    // Zero means that no such height was found; the loop would then run over meaningless heights.
    QVERIFY(edge);
    QStringList restless;
    // 25 heights, from 16 below the edge to 8 above it, one pixel at a time. The edge is where
    // showing the scroll bar can change the cards' size enough to make the bar unnecessary, so a
    // loop would show itself around here.
    for (int height = edge - 16; height <= edge + 8; ++height) {
        layOut(height);
        // The range is noted and the counter zeroed only after layOut, so the paints that belong
        // to the resize itself are not held against the layout.
        const int range = bar->maximum();
        counter.paints = 0;
        turns();
        // Heights are collected and not failed on at once, so one run reports the whole band in
        // which the layout is restless.
        if (counter.paints > 0 || bar->maximum() != range)
            restless << QString::number(height);
    }
    QVERIFY2(restless.isEmpty(),
             qPrintable(QStringLiteral("restless at heights ") + restless.join(QLatin1Char(' '))));
}

// Follows one store from its card to its profile and back. The fourth store is used because its
// name and description differ from the numbered pattern of the others.
void TestApp::tappingAStoreOpensItsProfile()
{
    AppWindow window;
    click(window.top<SplashScreen>()->buyButton());
    window.settle();
    auto* catalog = window.top<CatalogScreen>();
    CardGridView* grid = catalog->grid();
    const QModelIndex morvane = grid->model()->index(3, 0);
    // The card is in the second row and may be out of view. visualRect is asked for only after the
    // scroll, since it moves with the scroll position and a click outside the viewport would miss
    // the card.
    grid->scrollTo(morvane);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(morvane).center());
    auto* profile = window.top<StoreProfileScreen>();
    QVERIFY(profile);
    QCOMPARE(window.navigator->topBar()->title(), QStringLiteral("MorvaneShoes"));
    QCOMPARE(profile->nameLabel()->text(), QStringLiteral("MorvaneShoes"));
    QCOMPARE(profile->descriptionLabel()->text(), QStringLiteral("La mejor tienda del mundo"));
    QCOMPARE(profile->store().get(), catalog->stores().at(3).get()); // the same map, not a copy
    QCOMPARE(profile->photo()->url(),
             QUrl(catalog->stores().at(3)->value(QStringLiteral("imageUrl"))));

    window.back();
    // Compares addresses: going back uncovers the catalog that was there before, it does not build
    // a new one.
    QCOMPARE(window.top<CatalogScreen>(), catalog);
    window.back();
    QVERIFY(window.top<SplashScreen>());
}

void TestApp::assistiveTechnologyReadsAndPressesCards()
{
    // A screen reader reads a store's description and presses it, as Enter opens it; on the
    // profile it reads each product's description and price, and finds nothing to press.
    AppWindow window;
    click(window.top<SplashScreen>()->buyButton());
    window.settle();
    QAccessibleInterface* stores =
        QAccessible::queryAccessibleInterface(window.top<CatalogScreen>()->grid());
    QAccessibleInterface* morvane = stores->child(3);
    QCOMPARE(morvane->text(QAccessible::Description), QStringLiteral("La mejor tienda del mundo"));
    // The action interface must offer exactly one action, the press. The profile opens before
    // doAction returns, so it is looked for without a wait.
    QAccessibleActionInterface* action = morvane->actionInterface();
    QVERIFY(action);
    QCOMPARE(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    action->doAction(QAccessibleActionInterface::pressAction());
    auto* profile = window.top<StoreProfileScreen>();
    QVERIFY(profile);
    QCOMPARE(profile->nameLabel()->text(), QStringLiteral("MorvaneShoes"));

    QAccessibleInterface* products = QAccessible::queryAccessibleInterface(profile->productGrid());
    QCOMPARE(products->childCount(), 5);
    for (int i = 0; i < 5; ++i) {
        QAccessibleInterface* product = products->child(i);
        QCOMPARE(product->text(QAccessible::Name), QStringLiteral("Producto %1").arg(i + 1));
        // The spoken description joins the product's description and price. The prices rise by
        // ten: i = 0 gives $9.99 and i = 4 gives $49.99.
        QCOMPARE(product->text(QAccessible::Description),
                 QStringLiteral("Descripción del producto %1, $%2.99").arg(i + 1).arg(i * 10 + 9));
        QVERIFY(product->actionInterface()->actionNames().isEmpty());
    }
    // A press is sent even though none is offered, since a client could still ask for one. The
    // profile must remain on top.
    products->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(window.top<StoreProfileScreen>(), profile);
}

// One row for each kind of control that can hold the first focus: a button, a card inside a grid,
// and the picture area.
void TestApp::focusRingOnlyWhileTheKeyboardIsUsed_data()
{
    QTest::addColumn<QString>("screen");
    QTest::newRow("welcome: Comprar") << QStringLiteral("welcome");
    QTest::newRow("catalog: a store card") << QStringLiteral("catalog");
    QTest::newRow("sell form: the picture area") << QStringLiteral("sell");
}

void TestApp::focusRingOnlyWhileTheKeyboardIsUsed()
{
    // A screen opened with the mouse shows no focus ring, though a control has the focus; a key
    // press shows the ring on the focused control, and the next mouse press hides it again.
    QFETCH(QString, screen);
    AppWindow window(QSize(1000, 900)); // the first row of cards whole
    if (screen == QLatin1String("catalog"))
        click(window.top<SplashScreen>()->buyButton());
    else if (screen == QLatin1String("sell"))
        click(window.top<SplashScreen>()->sellButton());
    window.settle();
    // Where the ring would be: around the focused control, or its current card.
    const auto ringArea = [&] {
        // A grid keeps the keyboard focus as a whole and marks one card as current, so the area is
        // that card's rectangle moved from the viewport to the window. It is worked out on each
        // call because the current card changes when a key is pressed.
        QWidget* focused = QApplication::focusWidget();
        if (auto* grid = qobject_cast<CardGridView*>(focused))
            return inWindow(grid->viewport(), grid->visualRect(grid->currentIndex()));
        // Without a focused widget the rectangle is empty: its right edge is -1, the column loop
        // does not run, and 0 > 0 says that there is no ring.
        return focused ? inWindow(focused) : QRect();
    };
    const auto showsRing = [&] {
        const QRect area = ringArea();
        const QImage image = window.app->grab().toImage();
        int ring = 0; // columns with the focus colour at the area's bottom edge (not on a photo)
        // Each column is counted once at most: the three bottom rows are tried and the first hit
        // ends the search, so a ring of one pixel and one of three give the same count.
        for (int x = area.left(); x <= area.right(); ++x) {
            for (int y = area.bottom() - 2; y <= area.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                // The distance is the sum of the three channel differences, with room for softened
                // edges. The focus colour is (30, 94, 184); the page's background (250, 250, 250)
                // is 220 + 156 + 66 = 442 away, far above the limit of 60.
                if (qAbs(c.red() - Theme::focus.red()) + qAbs(c.green() - Theme::focus.green()) +
                        qAbs(c.blue() - Theme::focus.blue()) <
                    60) {
                    ++ring;
                    break;
                }
            }
        }
        // More than half of the columns must match, so a few bluish pixels that have nothing to do
        // with the ring are not enough.
        return ring > area.width() / 2;
    };
    // Without a focused control the next check would pass for the wrong reason, as there would be
    // no area to look at.
    QVERIFY(QApplication::focusWidget());
    QVERIFY2(!showsRing(), "a ring before any key was pressed");

    if (screen == QLatin1String("catalog")) {
        // The arrow key makes another card current, and showsRing then looks around the new one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    } else {
        // Tab and back again ends on the control that had the focus at the start, so the ring is
        // seen on the same control before and after. The second key goes to whatever has the focus
        // by then, as real typing would.
        QWidget* first = QApplication::focusWidget();
        QTest::keyClick(first, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), first);
    }
    QVERIFY2(showsRing(), "no ring after a key press");

    const QPoint corner(4, window.app->height() - 4); // the page's background
    QWidget* below = window.app->childAt(corner);
    QVERIFY(below);
    // The event is sent to the deepest widget under the point, so the point is converted from the
    // window's coordinates to that widget's own.
    QTest::mouseClick(below, Qt::LeftButton, {}, below->mapFrom(window.app.get(), corner));
    QVERIFY2(!showsRing(), "the ring stayed after a mouse press");
}

// Checks the products' data, their places in the grid and the requests made for their pictures.
// Cards 0 to 2 share the first row, cards 3 and 4 the second.
void TestApp::profileShowsFiveProductsInRowsOfThree()
{
    TARVELO_NEEDS_TLS_SERVER();
    AppWindow window;
    auto store = CatalogScreen::sampleStores().at(0);
    window.navigator->push(new StoreProfileScreen(store));
    window.settle();
    auto* profile = window.top<StoreProfileScreen>();
    QCOMPARE(profile->products().size(), 5);
    CardGridView* grid = profile->productGrid();
    QSet<QString> photos;
    for (int i = 0; i < 5; ++i) {
        const StringMap& product = *profile->products().at(i);
        QCOMPARE(product.value(QStringLiteral("name")), QStringLiteral("Producto %1").arg(i + 1));
        QCOMPARE(product.value(QStringLiteral("description")),
                 QStringLiteral("Descripción del producto %1").arg(i + 1));
        QCOMPARE(product.value(QStringLiteral("price")), QStringLiteral("$%1.99").arg(i * 10 + 9));
        photos.insert(product.value(QStringLiteral("imageUrl")));
        QVERIFY(product.value(QStringLiteral("imageUrl")).startsWith(QLatin1String("https://")));
    }
    QCOMPARE(photos.size(), 5);
    const auto rect = [&](int row) { return grid->visualRect(grid->model()->index(row, 0)); };
    QCOMPARE(rect(1).top(), rect(0).top());
    QCOMPARE(rect(2).top(), rect(0).top());
    QVERIFY(rect(3).top() > rect(0).bottom());
    QCOMPARE(rect(4).top(), rect(3).top());
    // Product cards are less tall than the store cards: width over height is 0.9, so a card 270
    // wide is 300 tall.
    QVERIFY(qAbs(rect(0).height() - rect(0).width() / 0.9) <= 1.5);
    // The grid never scrolls by itself; the page holds all of it.
    QCOMPARE(grid->height(), grid->heightForWidth(grid->width()));
    // The scroll range belongs to the page and not to the grid. The request count that follows is
    // six: the five products and the store's own photograph.
    QVERIFY(profile->page()->verticalScrollBar()->maximum() > 0);
    // All five photographs are asked for with the page.
    QTRY_COMPARE(m_server->totalRequests(), 6);
}

// The button has no effect yet on the app's state, and the test holds it to that by comparing
// whole pictures of the window as well as the stack and the focus.
void TestApp::contactChangesNothing()
{
    AppWindow window;
    window.navigator->push(new StoreProfileScreen(CatalogScreen::sampleStores().at(3)));
    window.settle();
    auto* profile = window.top<StoreProfileScreen>();
    QAbstractButton* contact = profile->contactButton();
    QCOMPARE(contact->text(), QStringLiteral("Contactar"));
    click(contact); // the focus is now where the presses leave it
    // The photographs must have arrived before the picture is taken, or one that came in between
    // would make the two pictures differ.
    QTRY_VERIFY(ImageLoader::instance().isIdle());
    const QImage before = window.app->grab().toImage();
    for (int i = 0; i < 5; ++i)
        click(contact);
    // Same stack, same focus, same pixels: the press feedback has ended and nothing changed.
    QCOMPARE(window.navigator->depth(), 2);
    QCOMPARE(window.top<StoreProfileScreen>(), profile);
    QCOMPARE(QApplication::focusWidget(), contact);
    QCOMPARE(window.app->grab().toImage(), before);
    // Checked without a third picture: a key press is allowed to change the pixels, because it
    // brings the focus ring into view.
    QTest::keyClick(contact, Qt::Key_Space);
    QCOMPARE(window.navigator->depth(), 2);
    QCOMPARE(QApplication::focusWidget(), contact);
}

void TestApp::contactIsARaisedButton()
{
    AppWindow window;
    window.navigator->push(new StoreProfileScreen(CatalogScreen::sampleStores().at(3)));
    window.settle();
    QAbstractButton* contact = window.top<StoreProfileScreen>()->contactButton();
    // As the app's other raised buttons: room around the label, a light fill, a shadow below.
    const auto* raised = qobject_cast<RaisedButton*>(contact);
    QVERIFY(raised);
    // The label's rectangle is in the button's own coordinates, so its left and top are directly
    // the space on those sides.
    const QRectF label = raised->labelRect();
    QVERIFY(label.left() >= 12 && contact->width() - label.right() >= 12);
    QVERIFY(label.top() >= 6 && contact->height() - label.bottom() >= 6);
    const QImage shown = window.app->grab().toImage();
    const QRect button = inWindow(contact);
    // Six pixels in from the left lies within the 12 kept free beside the label, so the pixel
    // shows the fill and not a letter.
    QCOMPARE(QColor(shown.pixel(button.left() + 6, button.center().y())).name(),
             Theme::muted.name());
    // Two pixels past the last row is outside the button, where only its shadow can make the page
    // darker than its plain background.
    const QColor below(shown.pixel(button.center().x(), button.bottom() + 2));
    QVERIFY2(below.lightness() < Theme::window.lightness(), qPrintable(below.name()));
}

// In a window of 900 x 420 only part of the catalog fits. The paths that the server was asked for
// are compared with those of the cards that can be seen.
void TestApp::catalogAsksOnlyForVisiblePhotographs()
{
    TARVELO_NEEDS_TLS_SERVER();
    AppWindow window(QSize(900, 420));
    click(window.top<SplashScreen>()->buyButton());
    window.settle();
    auto* catalog = window.top<CatalogScreen>();
    CardGridView* grid = catalog->grid();
    // Waits for a first request before waiting for idleness: a loader that has not been asked for
    // anything is idle too, and the test would go on too early.
    QTRY_VERIFY(m_server->totalRequests() > 0);
    QTRY_VERIFY(ImageLoader::instance().isIdle()); // every request made has been answered
    // A card that is only partly in view counts as visible. The stores' addresses are turned into
    // the paths the local server sees, so the two sets can be compared.
    QSet<QString> visible;
    for (int i = 0; i < 6; ++i) {
        const QModelIndex index = grid->model()->index(i, 0);
        if (grid->visualRect(index).intersects(grid->viewport()->rect()))
            visible.insert(
                LocalNetworkAccess::localPath(index.data(EntryListModel::ImageUrlRole).toUrl()));
    }
    // The test means something only if some card is out of view; on a layout where all six fit, it
    // would prove nothing.
    QVERIFY(visible.size() < 6);
    const QStringList requested = m_server->requestedPaths();
    QCOMPARE(QSet<QString>(requested.begin(), requested.end()), visible);

    // At the end of the range the remaining cards are in view. A total of exactly six also shows
    // that the first photographs were not asked for again.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QTRY_COMPARE(m_server->totalRequests(), 6);
}

// The first visit fills the cache; the second must paint from it at once and send nothing to the
// server.
void TestApp::catalogPhotographsComeFromTheCacheOnTheSecondVisit()
{
    TARVELO_NEEDS_TLS_SERVER();
    AppWindow window;
    click(window.top<SplashScreen>()->buyButton());
    window.settle();
    auto* catalog = window.top<CatalogScreen>();
    catalog->grid()->verticalScrollBar()->setValue(catalog->grid()->verticalScrollBar()->maximum());
    QTRY_COMPARE(m_server->totalRequests(), 6);
    // A request is counted before its picture is decoded, so all six are waited for in the Ready
    // state. Leaving earlier could leave some pictures out of the cache.
    for (const SharedEntry& store : catalog->stores())
        QTRY_COMPARE(catalog->grid()->cardDelegate()->photoState(
                         QUrl(store->value(QStringLiteral("imageUrl")))),
                     PhotoState::Ready);
    window.back();

    click(window.top<SplashScreen>()->buyButton());
    auto* again = window.top<CatalogScreen>();
    // Grabbed before the test turns the event loop itself, so a picture delivered by a later event
    // would not be in it.
    const QImage firstFrame = again->grid()->viewport()->grab().toImage();
    const QRect card = again->grid()->visualRect(again->grid()->model()->index(0, 0));
    const QColor photo =
        firstFrame.pixelColor(card.left() + card.width() / 4, card.top() + card.height() / 3);
    // The served photograph is clearly blue. The theme's placeholder has 0xe9 of blue against 0xe6
    // of red, a difference of 3, so an empty card cannot pass the limit of 20.
    QVERIFY2(photo.blue() > photo.red() + 20, "the photograph is painted in the first frame");
    QCoreApplication::processEvents();
    QVERIFY(ImageLoader::instance().isIdle()); // nothing asked for
    QCOMPARE(m_server->totalRequests(), 6);
}

// Guards how the form finds its picker. A form that kept the pointer it saw when it opened would
// call a destroyed object at the tap.
void TestApp::aServiceReplacedWhileTheFormIsOpenIsNotUsed()
{
    // The form opened with one picker; another replaces it (and the first is destroyed). A tap
    // asks the one registered now.
    AppWindow window;
    click(window.top<SplashScreen>()->sellButton());
    auto* sell = window.top<SellScreen>();
    QVERIFY(sell);
    auto replacement = std::make_unique<FakeImagePicker>();
    // Taken before the move, as in init, because Services owns the picker from the next line on.
    FakeImagePicker* now = replacement.get();
    Services::install(std::make_unique<DialogFileSelector>(), std::move(replacement));
    m_picker = nullptr; // destroyed
    click(sell->pictureArea());
    QCOMPARE(now->requests, 1);
    const QString path = m_dir.filePath(QStringLiteral("nueva.png"));
    QVERIFY(Fixtures::writeFile(path, Fixtures::encodedImage(QSize(300, 200), "PNG")));
    now->choose(path);
    QCOMPARE(sell->pickedImage(), path);
}

// One form goes through a cancelled choice, a first picture, a second picture and the publish
// button. The texts typed at the start must still be there at the end.
void TestApp::pickingThroughTheService()
{
    AppWindow window;
    click(window.top<SplashScreen>()->sellButton());
    auto* sell = window.top<SellScreen>();
    QVERIFY(sell);
    QCOMPARE(window.navigator->topBar()->title(), QStringLiteral("Vender Producto"));
    PictureArea* area = sell->pictureArea();
    QCOMPARE(area->state(), PictureArea::State::Empty);

    QTest::keyClicks(sell->nameField()->lineEdit(), QStringLiteral("Botas"));
    QTest::keyClicks(sell->descriptionField()->textEdit(), QStringLiteral("De cuero"));
    // Letters are accepted in the price field. Its numeric input hint only suggests a keyboard and
    // does not restrict what can be typed.
    QTest::keyClicks(sell->priceField()->lineEdit(), QStringLiteral("veinte"));

    // Cancel: nothing changes.
    click(area);
    QVERIFY(m_picker->isOpen());
    m_picker->cancel();
    QCOMPARE(area->state(), PictureArea::State::Empty);
    QVERIFY(!sell->pickedImage());

    // A choice shows the picture; the texts stay.
    const QString red = m_dir.filePath(QStringLiteral("roja.jpg"));
    const QString green = m_dir.filePath(QStringLiteral("verde.png"));
    QVERIFY(Fixtures::writeFile(red, Fixtures::encodedImage(QSize(800, 600), "JPG", Qt::red)));
    QVERIFY(Fixtures::writeFile(green, Fixtures::encodedImage(QSize(600, 800), "PNG", Qt::green)));
    click(area);
    m_picker->choose(red);
    QCOMPARE(sell->pickedImage(), red);
    // The chosen path is known at once, but the picture is read afterwards, so only the state is
    // waited for.
    QTRY_COMPARE(area->state(), PictureArea::State::Shown);
    // A quarter across and half-way down is well inside the picture. The limit of 100 against a
    // full 255 leaves room for the changes that JPEG and scaling make to the colour.
    QVERIFY(area->shownImage()
                .pixelColor(area->shownImage().width() / 4, area->shownImage().height() / 2)
                .red() > 100);
    // The picture kept is no wider than the area in device pixels, so a large photograph is not
    // held in memory at its full size.
    QVERIFY(area->shownImage().width() <= area->width() * area->devicePixelRatioF());

    // A second choice replaces the first.
    click(area);
    m_picker->choose(green);
    QCOMPARE(sell->pickedImage(), green);
    // The area may still be in the Shown state from the first picture, so the state alone could
    // pass before the second has arrived. The wait therefore covers the colour too: pure red has
    // no green in it, and the new picture does.
    QTRY_VERIFY(area->state() == PictureArea::State::Shown &&
                area->shownImage()
                        .pixelColor(area->shownImage().width() / 4, area->shownImage().height() / 2)
                        .green() > 100);

    QCOMPARE(sell->nameField()->text(), QStringLiteral("Botas"));
    QCOMPARE(sell->descriptionField()->text(), QStringLiteral("De cuero"));
    QCOMPARE(sell->priceField()->text(), QStringLiteral("veinte"));

    // "Publicar Producto" changes nothing.
    QCOMPARE(sell->publishButton()->text(), QStringLiteral("Publicar Producto"));
    // Pressing the button must leave the form open on the stack with its contents; a page that
    // closed itself would bring the depth from 2 to 1.
    click(sell->publishButton());
    QCOMPARE(window.navigator->depth(), 2);
    QCOMPARE(sell->nameField()->text(), QStringLiteral("Botas"));
    QCOMPARE(sell->pickedImage(), green);
}

// Looks at what the form asks of the picker: the gallery, no size limit, full quality and full
// metadata. The second half walks the form with the keyboard.
void TestApp::pickerRequestIsTheGalleryOne()
{
    AppWindow window;
    click(window.top<SplashScreen>()->sellButton());
    auto* sell = window.top<SellScreen>();
    // Keyboard: the picture area is first in the form; Enter opens the picker.
    sell->pictureArea()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sell->pictureArea(), Qt::Key_Return);
    QTRY_COMPARE(m_picker->requests, 1);
    const PickImageRequest& request = m_picker->lastRequest;
    QCOMPARE(request.source, PickImageRequest::Source::Gallery);
    QVERIFY(!request.maxWidth && !request.maxHeight);
    QCOMPARE(request.quality, 100);
    QVERIFY(request.requestFullMetadata);
    QCOMPARE(request.preferredCamera, PickImageRequest::Camera::Rear);
    // Ends the open request, so the walk through the form below starts with no answer outstanding.
    m_picker->cancel();
    QCOMPARE(sell->pictureArea()->accessibleName(), QStringLiteral("Agregar Imagen"));

    // Tab walks the form in order.
    QWidget* order[] = {sell->nameField()->editor(), sell->descriptionField()->editor(),
                        sell->priceField()->editor(), sell->publishButton()};
    sell->pictureArea()->setFocus(Qt::TabFocusReason);
    // Each Tab is sent to the widget that has the focus at that moment, so a wrong step fails at
    // the first control out of order.
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    QVERIFY(sell->priceField()->editor()->inputMethodHints().testFlag(Qt::ImhFormattedNumbersOnly));
    QVERIFY(sell->descriptionField()->editor()->inputMethodHints().testFlag(Qt::ImhMultiLine));
}

// The picker's answer may come after the form is gone. The file chosen late is a good picture, so
// nothing but the missing screen can stop it.
void TestApp::backWhileTheDialogIsOpenIsHarmless()
{
    AppWindow window;
    click(window.top<SplashScreen>()->sellButton());
    QPointer<SellScreen> sell = window.top<SellScreen>();
    click(sell->pictureArea());
    QVERIFY(m_picker->isOpen());
    window.back();
    // Waits for the screen to be really deleted. Answering earlier would reach a form that is off
    // the stack but still alive, which is not the case under test.
    QTRY_VERIFY(sell.isNull());
    const QString path = m_dir.filePath(QStringLiteral("tarde.jpg"));
    QVERIFY(Fixtures::writeFile(path, Fixtures::encodedImage(QSize(64, 64), "JPG")));
    m_picker->choose(path); // the late answer finds no screen, and touches nothing
    QCoreApplication::processEvents();
    QVERIFY(window.top<SplashScreen>());
    QCOMPARE(window.navigator->depth(), 1);
}

// Fills in a text and a picture, leaves, and opens the form again. Each visit builds its own
// screen, and nothing may be carried over from the last one.
void TestApp::formOpensEmptyAgain()
{
    AppWindow window;
    click(window.top<SplashScreen>()->sellButton());
    auto* sell = window.top<SellScreen>();
    QTest::keyClicks(sell->nameField()->lineEdit(), QStringLiteral("Botas"));
    const QString path = m_dir.filePath(QStringLiteral("botas.jpg"));
    QVERIFY(Fixtures::writeFile(path, Fixtures::encodedImage(QSize(64, 64), "JPG")));
    click(sell->pictureArea());
    m_picker->choose(path);
    // Leaves without waiting for the picture, so it may still be being read when the form is
    // closed.
    window.back();

    click(window.top<SplashScreen>()->sellButton());
    auto* again = window.top<SellScreen>();
    QVERIFY(!again->pickedImage());
    QCOMPARE(again->pictureArea()->state(), PictureArea::State::Empty);
    QVERIFY(again->nameField()->text().isEmpty());
    QVERIFY(again->descriptionField()->text().isEmpty());
    QVERIFY(again->priceField()->text().isEmpty());
}

// Goes through the real picker and Qt's own file dialog. It checks the filter's text, what the
// dialog lets the user pick in a real folder, and that a typed path reaches the form.
void TestApp::realDialogOffersOneImagesFilter()
{
    TARVELO_WARNINGS_EXPECTED();
    // Qt's own dialog sets its minimum size once shown, which the offscreen platform cannot
    // take; it says so.
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
    // The fakes from init make way for the desktop services. From here on m_picker points to
    // nothing usable.
    Services::reset();
    Services::registerAll(Services::desktopFactories());
    QDir dir(m_dir.path());
    // A folder of its own, so the dialog lists only the two files written here and not what other
    // tests left in the shared directory.
    dir.mkdir(QStringLiteral("camara"));
    const QString folder = dir.filePath(QStringLiteral("camara"));
    const QString photo = folder + QStringLiteral("/IMG_0001.JPG");
    QVERIFY(Fixtures::writeFile(photo, Fixtures::encodedImage(QSize(320, 240), "JPG")));
    QVERIFY(Fixtures::writeFile(folder + QStringLiteral("/notas.txt"), "texto"));

    AppWindow window;
    click(window.top<SplashScreen>()->sellButton());
    auto* sell = window.top<SellScreen>();
    click(sell->pictureArea());
    QFileDialog* dialog = nullptr;
    // The assignment is inside the condition on purpose: it is repeated at each poll until the
    // dialog has opened and is the active modal widget, and the pointer is then ready for use.
    QTRY_VERIFY((dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())));
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog->nameFilters().size(), 1);
    const QString filter = dialog->nameFilters().constFirst();
    QVERIFY(filter.startsWith(QLatin1String("Images (")));
    for (const char* extension :
         {"jpg", "jpeg", "png", "bmp", "webp", "gif", "tif", "tiff", "apng"}) {
        // Where case matters, each letter is written as a pair: jpg becomes *.[jJ][pP][gG].
        QString pattern = QStringLiteral("*.");
#ifdef Q_OS_WIN
        pattern += QLatin1String(extension); // file names are told apart without case
#else
        for (const QChar c : QString::fromLatin1(extension))
            pattern += QStringLiteral("[%1%2]").arg(c, c.toUpper());
#endif
        // The pattern must be followed by a space or the closing bracket. Without that, the
        // pattern for tif would be found inside the one for tiff and its absence would go
        // unnoticed.
        QVERIFY2(filter.contains(pattern + QLatin1Char(' ')) ||
                     filter.contains(pattern + QLatin1Char(')')),
                 extension);
    }

    // The camera's upper-case file is offered; the text file is not.
    dialog->setDirectory(folder);
    auto* model = dialog->findChild<QFileSystemModel*>();
    QVERIFY(model);
    // Listed and enabled: the file a user can pick.
    const auto offered = [&](const QString& name) {
        // Walks the rows the model has read so far and returns false while the folder is still
        // being listed, which is why the first use below is a repeated check.
        const QModelIndex parent = model->index(folder);
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (index.data().toString() == name)
                return bool(model->flags(index) & Qt::ItemIsEnabled);
        }
        return false;
    };
    QTRY_VERIFY(offered(QStringLiteral("IMG_0001.JPG")));
    // Asked only after the photograph has turned up, so the answer does not come from a folder
    // that has not been read yet.
    QVERIFY(!offered(QStringLiteral("notas.txt")));
    // Takes the text between the opening bracket and the first space, which is the first pattern
    // of the filter. It must be one that matches .JPG for the checks below to hold.
    const QString firstPattern =
        filter.mid(filter.indexOf(QLatin1Char('(')) + 1).split(QLatin1Char(' ')).constFirst();
#ifdef Q_OS_WIN
    const auto caseRule = QRegularExpression::CaseInsensitiveOption; // as Windows names files
#else
    const auto caseRule = QRegularExpression::NoPatternOption;
#endif
    const QRegularExpression glob(QRegularExpression::wildcardToRegularExpression(firstPattern),
                                  caseRule);
    QVERIFY(glob.match(QStringLiteral("IMG_0001.JPG")).hasMatch());
    QVERIFY(!glob.match(QStringLiteral("notas.txt")).hasMatch());

    // Typing the path and Enter, as a user would.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(photo);
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_COMPARE(sell->pickedImage(), photo);
    QTRY_COMPARE(sell->pictureArea()->state(), PictureArea::State::Shown);
    // The dialog has to be closed before the window it belongs to is destroyed at the end of the
    // test.
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

// Qt's dialog with Qt's Spanish texts: its labels, buttons and the tips of its tool buttons.
// The filter keeps the app's own label.
void TestApp::realDialogSpeaksSpanish()
{
    TARVELO_WARNINGS_EXPECTED();
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
    Services::reset();
    Services::registerAll(Services::desktopFactories());
    AppWindow window;
    click(window.top<SplashScreen>()->sellButton());
    click(window.top<SellScreen>()->pictureArea());
    QFileDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())));

    // Labels, button texts and tool tips go into one list, because some of the dialog's buttons
    // show only an icon and have their words in the tip.
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        texts << button->text() << button->toolTip();
    texts.removeAll(QString());
    // The & marks a shortcut letter. Left in, "&Open" would not equal "Open", and an English
    // button would slip through the check.
    for (QString& text : texts)
        text.remove(QLatin1Char('&'));
    for (const char* english :
         {"Look in:", "File name:", "Files of type:", "Open", "Cancel", "Back", "Forward",
          "Parent Directory", "Create New Folder", "List View", "Detail View"})
        QVERIFY2(!texts.contains(QLatin1String(english)), english);
    // On failure the message lists all the texts that were found, which tells a missing
    // translation from a different wording.
    for (const char* spanish : {"Abrir", "Cancelar"})
        QVERIFY2(texts.contains(QLatin1String(spanish)), qPrintable(texts.join(u", ")));
    QVERIFY(dialog->nameFilters().constFirst().startsWith(QLatin1String("Images (")));
    dialog->reject();
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

// How a bad picture comes to be where the seller chose it.
enum class Setup {
    // The bytes are written as given, before the form opens.
    Write,
    Directory,
    // This and ReplaceAfterChoice start with a good file on disk, changed only after the form has
    // asked the picker; Unreadable is written too and loses its permissions before the form opens.
    DeleteAfterChoice,
    ReplaceAfterChoice,
    Huge,
    SymlinkLoop,
    Unreadable
};
// Lets the enum be the type of a column in the test's data table.
Q_DECLARE_METATYPE(Setup)

void TestApp::badPictures_data()
{
    // The columns are read back by name and type in badPictures, so a change here has to be made
    // there too.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("shown");
    const QByteArray jpeg = Fixtures::encodedImage(QSize(640, 480), "JPG");
    QTest::newRow("empty") << "vacia.jpg" << QByteArray() << Setup::Write << false;
    QTest::newRow("truncated jpeg") << "cortada.jpg" << jpeg.left(60) << Setup::Write << false;
    QTest::newRow("text renamed .png")
        << "texto.png" << QByteArray("hola\n") << Setup::Write << false;
    // A header with no picture behind it. Taken at its word it would need 3.6 billion pixels, or
    // about 14 GB at four bytes each, so the reader must refuse it by its size.
    QTest::newRow("60000 x 60000 png")
        << "enorme.png" << Fixtures::pngHeader(60000, 60000) << Setup::Write << false;
    QTest::newRow("deleted after the choice")
        << "borrada.jpg" << jpeg << Setup::DeleteAfterChoice << false;
    QTest::newRow("replaced after the choice")
        << "cambiada.jpg" << jpeg << Setup::ReplaceAfterChoice << false;
    QTest::newRow("a directory") << "carpeta.jpg" << QByteArray() << Setup::Directory << false;
    QTest::newRow("1 GB with an image name")
        << "gigante.jpg" << QByteArray() << Setup::Huge << false;
#ifdef Q_OS_UNIX
    // Not on Windows, where QFile::link makes shell shortcuts and reading is ruled by ACLs
    // that QFile::setPermissions does not set.
    QTest::newRow("symlink loop") << "bucle.jpg" << QByteArray() << Setup::SymlinkLoop << false;
    // Root reads any file, so there the picture is simply shown.
    QTest::newRow("no read permission")
        << "privada.jpg" << jpeg << Setup::Unreadable << (::geteuid() == 0);
#endif
    // The camera sign takes two UTF-16 units, and the name has spaces and accents besides. The row
    // expects the picture to be shown: an unusual name is no reason to refuse a good file.
    QTest::newRow("spaces, accents, outside the basic plane")
        << QStringLiteral("mi foto ñandú \U0001F4F7.jpg") << jpeg << Setup::Write << true;
}

// Prepares the file, opens the form, and lets the picker return the path. A bad picture must end
// in the Broken state without much memory, and the form must go on working.
void TestApp::badPictures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(Setup, setup);
    QFETCH(bool, shown);
    const QString path = m_dir.filePath(name);
    switch (setup) {
    case Setup::Directory:
        QVERIFY(QDir(m_dir.path()).mkpath(name));
        break;
    case Setup::Huge: {
        QFile file(path); // sparse: a gigabyte of zeros that takes no disk
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(1) << 30));
        break;
    }
    case Setup::SymlinkLoop:
        // QFile::link does not replace an existing file, so anything with these two names is
        // removed first. Then each name is made a link to the other, and opening either never
        // arrives at a file.
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".otra"));
        QVERIFY(QFile::link(path + QStringLiteral(".otra"), path));
        QVERIFY(QFile::link(path, path + QStringLiteral(".otra")));
        break;
    // All the other setups begin with the row's bytes on disk; what sets them apart happens later.
    default:
        QVERIFY(Fixtures::writeFile(path, bytes));
        break;
    }
    if (setup == Setup::Unreadable)
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));

    AppWindow window;
    click(window.top<SplashScreen>()->sellButton());
    auto* sell = window.top<SellScreen>();
    click(sell->pictureArea());
    // Between the user's choice and the app reading the file, the file changes.
    if (setup == Setup::DeleteAfterChoice)
        QFile::remove(path);
    if (setup == Setup::ReplaceAfterChoice)
        QVERIFY(Fixtures::writeFile(path, QByteArray(5000, '\x13')));
    // Measured just before the choice, so the window and the form are not counted. The limit below
    // is 100 * 1024 KB, that is 100 MB, while loading the sparse file whole would take about 1 GB.
    const qint64 before = residentKb();
    m_picker->choose(path);
    const PictureArea::State expected =
        shown ? PictureArea::State::Shown : PictureArea::State::Broken;
    // Waited for because the file is read after the choice. Going by the state also shows that the
    // reader gives up on a bad file and does not stay busy.
    QTRY_COMPARE(sell->pictureArea()->state(), expected);
    QCOMPARE(sell->pickedImage(), path); // the reference stays
    QVERIFY2(residentKb() - before < 100 * 1024, "reading the picture took too much memory");
    // Gives the owner the rights back before the shared temporary directory is cleaned up.
    if (setup == Setup::Unreadable)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // The form still answers.
    QTest::keyClicks(sell->nameField()->lineEdit(), QStringLiteral("sigue"));
    QCOMPARE(sell->nameField()->text(), QStringLiteral("sigue"));
    // And a good picture can be chosen after a bad one.
    const QString good = m_dir.filePath(QStringLiteral("buena.jpg"));
    QVERIFY(Fixtures::writeFile(good, Fixtures::encodedImage(QSize(64, 64), "JPG")));
    click(sell->pictureArea());
    m_picker->choose(good);
    QTRY_COMPARE(sell->pictureArea()->state(), PictureArea::State::Shown);
}

// Sends the drag events straight to the picture area. The text file comes first, while the area is
// still empty, so its refusal can be seen in the state.
void TestApp::dropAcceptsImagesOnly()
{
    AppWindow window;
    click(window.top<SplashScreen>()->sellButton());
    auto* sell = window.top<SellScreen>();
    PictureArea* area = sell->pictureArea();
    const QString image = m_dir.filePath(QStringLiteral("soltada.PNG"));
    const QString text = m_dir.filePath(QStringLiteral("lista.txt"));
    QVERIFY(Fixtures::writeFile(image, Fixtures::encodedImage(QSize(120, 90), "PNG")));
    QVERIFY(Fixtures::writeFile(text, "uno, dos"));

    // Plays a whole drag: the entry, then the drop if the entry was accepted. A refused entry
    // returns false at once, since no drop follows one in a real drag either. sendEvent returns
    // when the event is handled, so the local QMimeData lives long enough.
    const auto drag = [&](const QString& path) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(area->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(area, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(area->rect().center()), Qt::CopyAction, &mime, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(area, &drop);
        return drop.isAccepted();
    };
    QVERIFY(!drag(text));
    QCOMPARE(area->state(), PictureArea::State::Empty);
    QVERIFY(drag(image));
    QCOMPARE(sell->pickedImage(), image);
    QTRY_COMPARE(area->state(), PictureArea::State::Shown);
}

// Opens and leaves a screen a thousand times without waiting for the slide between them. It looks
// for screens pushed twice, a stack that goes out of step, and screens never deleted.
void TestApp::fastPushAndPopWithClicksDuringTransitions()
{
    AppWindow window;
    auto* splash = window.top<SplashScreen>();
    // A click lands on whatever is under the mouse: during a transition, the overlay.
    const auto clickAt = [&](QPoint point) {
        // childAt gives the topmost child at the point, or null where there is none, and the click
        // is then dropped.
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
        // The stack changes as soon as the button is clicked, not when the slide ends, so the
        // depth is compared without waiting.
        QVERIFY2(window.navigator->depth() == 2, qPrintable(QString::number(i)));
        pushed << window.navigator->top();
        // The place where the button was just pressed, as in a double click. If it reached the
        // button below, a second screen would be pushed and the depth would not be back at 1 after
        // one step back.
        clickAt(i % 2 ? sell : buy); // mid-transition: swallowed by the overlay
        // (28, 28) is the middle of the back control: it starts 4 from the left and is 48 wide, so
        // 4 + 24 = 28, and the bar of 56 has its middle at 28.
        clickAt(QPoint(28, 28));     // the back control, or the overlay over it
        // Back, if the click did not already go back; at the root it does nothing.
        QTest::keyClick(window.app.get(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(window.navigator->depth(), 1);
        QCOMPARE(window.navigator->top(), splash);
        // Screens are deleted through posted events that would otherwise wait for the main event
        // loop. Delivering them every hundred rounds, ten times in all, keeps the discarded
        // screens from piling up.
        if (i % 100 == 0)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCOMPARE(window.top<SplashScreen>(), splash);
    QTRY_VERIFY(std::all_of(pushed.cbegin(), pushed.cend(),
                            [](const QPointer<Screen>& s) { return s.isNull(); }));
    // Of all the screens, only the welcome screen at the root may be left as a child of the
    // window.
    QCOMPARE(window.app->findChildren<Screen*>().size(), 1);
    window.settle();
    QVERIFY(splash->isVisible());
}

// Photographs are painted into cards whose size keeps changing before they arrive. At the end they
// must be ready and the cards must fit the last size.
void TestApp::resizingWhilePhotographsLoad()
{
    TARVELO_NEEDS_TLS_SERVER();
    // Slow photographs, so the window changes size while they are on their way.
    TestHttpsServer slow(m_certificate);
    QVERIFY(slow.listen());
    serveEveryPhotograph(slow, 400);
    // The loader now goes to the slow server, which is a local of this test. The next init gives
    // the loader a new network manager for the shared server, so nothing needs to be put back
    // here.
    ImageLoader::instance().setNetworkAccess(
        new LocalNetworkAccess(slow.port(), {m_certificate.certificate}));
    AppWindow window;
    click(window.top<SplashScreen>()->buyButton());
    auto* catalog = window.top<CatalogScreen>();
    for (int i = 0; i < 60; ++i) {
        // Runs through widths from 600 to 1299 and heights from 400 to 899 in uneven steps: 600 x
        // 400, then 637 x 453, then 674 x 506. The sizes repeat exactly in every run.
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
    // The viewport is narrower than the window when a scroll bar is shown. Its width is kept
    // within bounds first, since the next line works the card's width out from it.
    QVERIFY2(across > 940 && across <= 1000, qPrintable(QString::number(across)));
    // The two insets and the two gaps take 80, and three cards share the rest: at 985 across that
    // is 905 / 3, rounded to 302.
    QCOMPARE(catalog->grid()->visualRect(first).width(), qRound((across - 40 - 40) / 3.0));
}

// Shrinks the app with two screens on the stack. As in zeroSizeShowsNothing a host keeps the
// window real, but here the app has already been shown and has something to lose.
void TestApp::shrinkingToNothingAndBack()
{
    QWidget host;
    host.resize(1000, 500);
    auto* app = new MyApp(&host);
    app->setGeometry(0, 0, 1000, 500);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    auto* splash = qobject_cast<SplashScreen*>(app->navigator()->top());
    click(splash->buyButton());
    auto* catalog = qobject_cast<CatalogScreen*>(app->navigator()->top());
    QVERIFY(catalog);
    for (const QSize size : {QSize(1, 1), QSize(0, 0), QSize(1, 0), QSize(3, 2), QSize(0, 500)}) {
        app->setGeometry(QRect(QPoint(0, 0), size));
        QCoreApplication::processEvents();
        // One pixel each way is enough to show the frame, while 1 x 0 and 0 x 500 hide it: both
        // sides must be above zero.
        QCOMPARE(app->isFrameShown(), size.width() > 0 && size.height() > 0);
        QCOMPARE(app->navigator()->top(), catalog); // the stack survives
    }
    app->setGeometry(0, 0, 1000, 500);
    QTRY_VERIFY(app->isFrameShown());
    QCOMPARE(app->navigator()->depth(), 2);
    // The stack must work as well as survive: going back has to bring up the first welcome screen,
    // laid out for 1000 x 500 again, with its button 400 wide.
    QVERIFY(app->navigator()->pop());
    QTRY_VERIFY(splash->isVisible());
    QCOMPARE(splash->buyButton()->width(), 400);
}

// Creates the QApplication that initTestCase reaches through qApp, then runs the slots. The moc
// file is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TestApp)
#include "tst_app.moc"
