// One tap, one action, whatever the desktop: Enter (the main keyboard's and the keypad's) and
// Space press every control exactly once. Run on a real display under each desktop's platform
// theme (tests/support/with_desktop.sh): GNOME's makes Enter press buttons by itself, the
// others do not, and the app must answer the same under all of them.
#include "app/catalogo.h"
#include "app/picture_area.h"
#include "app/splash_screen.h"
#include "app/us_perfiles.h"
#include "app/vender.h"
#include "support/app_test.h"
#include "support/app_window.h"
#include "toolkit/outlined_field.h"
#include "toolkit/raised_button.h"
#include "toolkit/scrolling_card_grid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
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
    void aProfileScrollsFromTheKeyboard_data();
    void aProfileScrollsFromTheKeyboard();
    void aTextFieldKeepsItsKeys();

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

void TestKeys::aProfileScrollsFromTheKeyboard_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<bool>("fromTheBottom");
    QTest::addColumn<QString>("where"); // top, one step, one page, bottom

    QTest::newRow("Page Down") << Qt::Key_PageDown << false << QStringLiteral("one page");
    QTest::newRow("Down") << Qt::Key_Down << false << QStringLiteral("one step");
    QTest::newRow("End") << Qt::Key_End << false << QStringLiteral("bottom");
    QTest::newRow("Home") << Qt::Key_Home << true << QStringLiteral("top");
    QTest::newRow("Page Up") << Qt::Key_PageUp << true << QStringLiteral("a page up");
    QTest::newRow("Up") << Qt::Key_Up << true << QStringLiteral("a step up");
}

// A store's products lie below the fold in a small window: the page scrolls from the keyboard
// while the focus is on its one control ("Contactar"), as it would anywhere on the page.
void TestKeys::aProfileScrollsFromTheKeyboard()
{
    QFETCH(Qt::Key, key);
    QFETCH(bool, fromTheBottom);
    QFETCH(QString, where);
    AppWindow window; // 1000 x 500: the products end more than a page below the top
    QVERIFY(window.isActive());
    click(window.top<SplashScreen>()->buyButton());
    window.settle();
    ScrollingCardGrid* grid = window.top<CatalogScreen>()->grid();
    grid->setFocus();
    QTRY_VERIFY(grid->currentIndex().isValid());
    tap(grid, Qt::Key_Return);
    window.settle();
    auto* profile = window.top<StoreProfileScreen>();
    QVERIFY(profile);
    QScrollBar* bar = profile->page()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > bar->pageStep()); // more than a page below
    if (fromTheBottom)
        bar->setValue(bar->maximum());
    const int before = bar->value();
    QAbstractButton* contact = profile->contactButton();
    contact->setFocus();
    QTRY_VERIFY(contact->hasFocus());
    tap(contact, key);
    const QHash<QString, int> expected{
        {QStringLiteral("top"), 0},
        {QStringLiteral("one step"), bar->singleStep()},
        {QStringLiteral("one page"), bar->pageStep()},
        {QStringLiteral("bottom"), bar->maximum()},
        {QStringLiteral("a page up"), before - bar->pageStep()},
        {QStringLiteral("a step up"), before - bar->singleStep()},
    };
    QCOMPARE(bar->value(), expected.value(where));
    QVERIFY(contact->hasFocus()); // the keys scrolled; they did not move the focus
}

// In a text field Home, End and Space edit the text, and the page stays where it is.
void TestKeys::aTextFieldKeepsItsKeys()
{
    AppWindow window(QSize(1280, 300)); // wide and low: the form is taller than the window
    QVERIFY(window.isActive());
    click(window.top<SplashScreen>()->sellButton());
    window.settle();
    auto* sell = window.top<SellScreen>();
    QLineEdit* name = sell->nameField()->lineEdit();
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    QTest::keyClicks(name, QStringLiteral("Zapatos"));
    QScrollBar* bar = sell->findChild<QScrollArea*>()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    const int before = bar->value();
    for (const Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Space})
        QTest::keyClick(name, key);
    QCOMPARE(bar->value(), before);
    QCOMPARE(name->text(), QStringLiteral("Zapatos ")); // Space typed a space at the end
}

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
