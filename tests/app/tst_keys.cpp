// One tap, one action, whatever the desktop: Enter (the main keyboard's and the keypad's) and
// Space press every control exactly once. Run on a real display under each desktop's platform
// theme (tests/support/with_desktop.sh): GNOME's makes Enter press buttons by itself, the
// others do not, and the app must answer the same under all of them.
#include "app/catalogo.h"
#include "app/picture_area.h"
#include "app/splash_screen.h"
#include "app/vender.h"
#include "support/app_test.h"
#include "support/app_window.h"
#include "toolkit/raised_button.h"
#include "toolkit/scrolling_card_grid.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TestKeys : public AppTest {
    Q_OBJECT

public:
    TestKeys()
        : AppTest(PhotoHost::None)
    {
    }

private Q_SLOTS:
    void theDesktopsThemeIsInForce();
    void oneTapOneAction_data();
    void oneTapOneAction();

private:
    static void tap(QWidget* widget, Qt::Key key);
};

// The premise: under GNOME a plain Qt button answers Enter by itself, and elsewhere it does
// not. Were the theme not in force, the counts below would prove nothing about GNOME.
void TestKeys::theDesktopsThemeIsInForce()
{
    const bool gnome = qgetenv("XDG_CURRENT_DESKTOP") == "GNOME";
    QWidget window;
    auto* plain = new QPushButton(QStringLiteral("plain"), &window);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    plain->setFocus();
    QSignalSpy clicks(plain, &QAbstractButton::clicked);
    tap(plain, Qt::Key_Return);
    QCOMPARE(clicks.count(), gnome ? 1 : 0);
}

void TestKeys::tap(QWidget* widget, Qt::Key key)
{
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(widget, key, modifiers);
}

void TestKeys::oneTapOneAction_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<Qt::Key>("key");
    for (const char* control : {"Comprar", "Vender", "picture area", "back", "store card"}) {
        QTest::addRow("%s, Return", control) << QString::fromLatin1(control) << Qt::Key_Return;
        QTest::addRow("%s, keypad Enter", control) << QString::fromLatin1(control) << Qt::Key_Enter;
        QTest::addRow("%s, Space", control) << QString::fromLatin1(control) << Qt::Key_Space;
    }
}

void TestKeys::oneTapOneAction()
{
    QFETCH(QString, control);
    QFETCH(Qt::Key, key);
    AppWindow window;
    QVERIFY(window.isActive());
    auto* splash = window.top<SplashScreen>();
    QVERIFY(splash);

    if (control == QLatin1String("Comprar") || control == QLatin1String("Vender")) {
        RaisedButton* button =
            control == QLatin1String("Comprar") ? splash->buyButton() : splash->sellButton();
        button->setFocus();
        tap(button, key);
        window.settle();
        QCOMPARE(window.navigator->depth(), 2); // one screen pushed, not two
        QVERIFY(control == QLatin1String("Comprar") ? bool(window.top<CatalogScreen>())
                                                    : bool(window.top<SellScreen>()));
        return;
    }
    if (control == QLatin1String("picture area")) {
        click(splash->sellButton());
        window.settle();
        PictureArea* area = window.top<SellScreen>()->pictureArea();
        area->setFocus();
        tap(area, key);
        QCOMPARE(m_picker->requests, 1); // one dialog opened
        QTest::qWait(300);               // nothing follows the tap later
        QCOMPARE(m_picker->requests, 1);
        return;
    }
    click(splash->buyButton());
    window.settle();
    auto* catalog = window.top<CatalogScreen>();
    QVERIFY(catalog);
    if (control == QLatin1String("back")) {
        QSignalSpy backs(window.navigator->topBar(), &TopBar::backRequested);
        QToolButton* back = window.navigator->topBar()->backButton();
        back->setFocus();
        tap(back, key);
        window.settle();
        QCOMPARE(backs.count(), 1);
        QCOMPARE(window.navigator->depth(), 1);
        return;
    }
    ScrollingCardGrid* grid = catalog->grid();
    grid->setFocus();
    QTRY_VERIFY(grid->currentIndex().isValid());
    tap(grid, key);
    window.settle();
    QCOMPARE(window.navigator->depth(), 3); // one profile opened
}

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
