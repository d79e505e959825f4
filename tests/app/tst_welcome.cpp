// The root and the welcome screen: what the window shows at any size, and a start-up that
// goes on when a service fails.
#include "app/catalogo.h"
#include "app/my_app.h"
#include "app/picture_area.h"
#include "app/splash_screen.h"
#include "app/startup.h"
#include "app/vender.h"
#include "services/file_selector.h"
#include "services/registry.h"
#include "support/app_test.h"
#include "support/app_window.h"
#include "support/warning_test.h"
#include "toolkit/raised_button.h"

#include <QLabel>
#include <QTest>

class TestWelcome : public AppTest {
    Q_OBJECT

private Q_SLOTS:
    void sizesWithNoArea_data();
    void sizesWithNoArea();
    void rootWritesTheMetrics_data();
    void rootWritesTheMetrics();
    void resizeReappliesTheSizes();
    void startupGoesOnWhenThePickerFailsToRegister();
};

void TestWelcome::sizesWithNoArea_data()
{
    QTest::addColumn<QList<QSize>>("sizes"); // the root's sizes, in turn
    QTest::addColumn<bool>("catalogOpen");   // the catalog pushed first, at 1000 x 500

    QTest::newRow("from the start: no width") << QList<QSize>{{0, 500}} << false;
    QTest::newRow("from the start: no height") << QList<QSize>{{800, 0}} << false;
    QTest::newRow("from the start: neither") << QList<QSize>{{0, 0}} << false;
    QTest::newRow("a catalog open, shrunk to nothing and back")
        << QList<QSize>{{1, 1}, {0, 0}, {1, 0}, {3, 2}, {0, 500}} << true;
}

// A root with no area shows no frame (and writes the metrics all the same); given an area
// again it shows the frame, with the page stack it had.
void TestWelcome::sizesWithNoArea()
{
    QFETCH(QList<QSize>, sizes);
    QFETCH(bool, catalogOpen);
    QWidget host;
    host.resize(1000, 500);
    auto* app = new MyApp(&host);
    app->setGeometry(catalogOpen ? QRect(0, 0, 1000, 500) : QRect(QPoint(0, 0), sizes.first()));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    CatalogScreen* catalog = nullptr;
    if (catalogOpen) {
        click(qobject_cast<SplashScreen*>(app->navigator()->top())->buyButton());
        catalog = qobject_cast<CatalogScreen*>(app->navigator()->top());
        QVERIFY(catalog);
    }
    for (const QSize size : std::as_const(sizes)) {
        app->setGeometry(QRect(QPoint(0, 0), size));
        QCoreApplication::processEvents();
        QCOMPARE(app->isFrameShown(), size.width() > 0 && size.height() > 0);
        QCOMPARE(ScreenMetrics::current().width, double(size.width())); // written all the same
        QCOMPARE(ScreenMetrics::current().height, double(size.height()));
        if (catalog)
            QCOMPARE(app->navigator()->top(), catalog); // the stack survives
    }

    app->setGeometry(0, 0, 1000, 500);
    QTRY_VERIFY(app->isFrameShown());
    if (catalog) {
        QCOMPARE(app->navigator()->depth(), 2);
        QVERIFY(app->navigator()->pop());
    }
    auto* splash = qobject_cast<SplashScreen*>(app->navigator()->top());
    QVERIFY(splash);
    QTRY_VERIFY(splash->isVisible());
    QCOMPARE(splash->buyButton()->width(), 400);
}

void TestWelcome::rootWritesTheMetrics_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<bool>("phone");
    QTest::newRow("1000 x 500") << QSize(1000, 500) << true << true;
    QTest::newRow("1280 x 800") << QSize(1280, 800) << true << false;
    QTest::newRow("599 x 900") << QSize(599, 900) << false << true;
    QTest::newRow("600 x 900") << QSize(600, 900) << false << false;
}

void TestWelcome::rootWritesTheMetrics()
{
    QFETCH(QSize, size);
    QFETCH(bool, landscape);
    QFETCH(bool, phone);
    AppWindow window(size);
    QVERIFY(window.isActive());
    QVERIFY(window.navigator);
    const ScreenMetrics& metrics = ScreenMetrics::current();
    QCOMPARE(metrics.width, double(size.width()));
    QCOMPARE(metrics.height, double(size.height()));
    QCOMPARE(metrics.aspectRatio, double(size.width()) / size.height());
    QCOMPARE(metrics.pixelRatio, 1.0);
    QCOMPARE(metrics.orientation == ScreenMetrics::Orientation::Landscape, landscape);
    QCOMPARE(window.app->layoutClass() == LayoutClass::Phone, phone);
}

void TestWelcome::resizeReappliesTheSizes()
{
    AppWindow window;
    QVERIFY(window.isActive());
    auto* splash = window.top<SplashScreen>();
    window.app->resize(1200, 800);
    QTRY_COMPARE(splash->buyButton()->width(), 480);
    // 68 px of space above and below the label, as 8.5 % of 800.
    const double label = QFontMetricsF(splash->buyButton()->font()).height();
    QVERIFY(qAbs(splash->buyButton()->height() - (label + 2 * 68)) <= 0.5);
    // The column, from the icon's top to the buttons' bottom, is centred in the window again.
    const QLabel* icon = nullptr;
    for (const QLabel* label : splash->findChildren<QLabel*>()) {
        if (!label->pixmap().isNull())
            icon = label;
    }
    QVERIFY(icon);
    const double middle = (inWindow(icon).top() + inWindow(splash->buyButton()).bottom() + 1) / 2.0;
    QVERIFY2(qAbs(middle - 400) <= 1, qPrintable(QString::number(middle)));
}

void TestWelcome::startupGoesOnWhenThePickerFailsToRegister()
{
    TARVELO_WARNINGS_EXPECTED(); // the console line about the failed registration
    Services::reset();
    Services::Factories factories = Services::desktopFactories();
    factories.imagePicker = [](std::shared_ptr<FileSelector>) -> std::unique_ptr<ImagePicker> {
        throw std::runtime_error("no dialog today");
    };
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "^Failed to register the image picking service: no dialog today.*")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("register")));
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
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("image picking service is not available")));
    click(sell->pictureArea());
    QCOMPARE(sell->pictureArea()->state(), PictureArea::State::Empty);
    QVERIFY(!sell->pickedImage());
}

QTEST_MAIN(TestWelcome)
#include "tst_welcome.moc"
