// The window on a desktop of two screens of different DPI (two_screens.json: a 96 DPI laptop
// and a 144 DPI monitor to its right): text and layout keep their sizes in logical pixels on
// either screen, and follow the window when it moves from one to the other.
#include "app/splash_screen.h"
#include "app/vender.h"
#include "support/app_test.h"
#include "support/app_window.h"
#include "toolkit/outlined_field.h"
#include "toolkit/raised_button.h"
#include "toolkit/screen_metrics.h"
#include "toolkit/top_bar.h"

#include <QFontInfo>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {
QScreen* screenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

// The pixel size widget's text is drawn at on the screen it is on: Qt turns the font's points
// into pixels with that screen's DPI.
double renderedPixelSize(const QWidget* widget)
{
    return QFontInfo(QFont(widget->font(), widget)).pixelSize();
}

// What a user sees of the welcome screen and the sell form: text sizes and the sizes of the
// boxes laid out around them.
struct Sizes {
    double title = 0;
    double button = 0;
    int buttonHeight = 0;
    double barTitle = 0;
    double field = 0;
    int fieldHeight = 0;
};

Sizes measure(AppWindow& window)
{
    Sizes sizes;
    auto* splash = qobject_cast<SplashScreen*>(window.navigator->bottom());
    for (const QLabel* label : splash->findChildren<QLabel*>()) {
        if (label->text() == QLatin1String("Bienvenido a Tarvelo"))
            sizes.title = renderedPixelSize(label);
    }
    sizes.button = renderedPixelSize(splash->buyButton());
    sizes.buttonHeight = splash->buyButton()->height();
    if (auto* form = window.top<SellScreen>()) {
        sizes.barTitle = renderedPixelSize(window.navigator->topBar()->titleLabel());
        sizes.field = renderedPixelSize(form->nameField()->editor());
        sizes.fieldHeight = form->nameField()->height();
    }
    return sizes;
}
} // namespace

class TestScreens : public AppTest {
    Q_OBJECT

public:
    TestScreens()
        : AppTest(PhotoHost::None)
    {
    }

private Q_SLOTS:
    void initTestCase();

    void textFollowsTheWindowsScreen_data();
    void textFollowsTheWindowsScreen();
};

void TestScreens::initTestCase()
{
    AppTest::initTestCase();
    QScreen* laptop = screenNamed(QStringLiteral("laptop"));
    QScreen* monitor = screenNamed(QStringLiteral("monitor"));
    QVERIFY2(laptop && monitor, "the suite runs on the offscreen platform with two_screens.json");
    QCOMPARE(laptop->logicalDotsPerInchY(), 96.0);
    QCOMPARE(monitor->logicalDotsPerInchY(), 144.0);
    QCOMPARE(QGuiApplication::primaryScreen(), laptop);
}

void TestScreens::textFollowsTheWindowsScreen_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("laptop to monitor") << QStringLiteral("laptop") << QStringLiteral("monitor");
    QTest::newRow("monitor to laptop") << QStringLiteral("monitor") << QStringLiteral("laptop");
}

void TestScreens::textFollowsTheWindowsScreen()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QScreen* start = screenNamed(from);
    QScreen* end = screenNamed(to);
    const QSize size(1000, 500);

    AppWindow window(size);
    QVERIFY(window.isActive());
    QVERIFY(window.navigator);
    window.app->move(start->geometry().topLeft() + QPoint(100, 100));
    QTRY_COMPARE(window.app->screen(), start);
    click(qobject_cast<SplashScreen*>(window.navigator->top())->sellButton());
    window.settle();
    QVERIFY(window.top<SellScreen>());
    QCOMPARE(ScreenMetrics::current().logicalDpi, start->logicalDotsPerInchY());
    const Sizes before = measure(window);

    // The sizes the design gives, in logical pixels, whichever screen the window is on.
    QVERIFY(before.title > 0);
    QCOMPARE(before.title, std::round(scaledTextSize(24)));
    QCOMPARE(before.button, std::round(scaledTextSize(20)));
    QCOMPARE(before.barTitle, std::round(scaledTextSize(16)));

    window.app->move(end->geometry().topLeft() + QPoint(100, 100));
    QTRY_COMPARE(window.app->screen(), end);
    QTRY_COMPARE(ScreenMetrics::current().logicalDpi, end->logicalDotsPerInchY());
    const Sizes after = measure(window);
    QCOMPARE(after.title, before.title);
    QCOMPARE(after.button, before.button);
    QCOMPARE(after.buttonHeight, before.buttonHeight);
    QCOMPARE(after.barTitle, before.barTitle);
    QCOMPARE(after.field, before.field);
    QCOMPARE(after.fieldHeight, before.fieldHeight);
    QCOMPARE(window.app->size(), size);
}

QTEST_MAIN(TestScreens)
#include "tst_screens.moc"
