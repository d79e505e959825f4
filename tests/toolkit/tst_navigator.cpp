// The page stack: pushes and pops, the back keys and button, slides, drags over a popped page, the
// bars.
#include "support/hosted.h"
#include "support/toolkit_test.h"
#include "toolkit/navigator.h"
#include "toolkit/screen.h"
#include "toolkit/screen_metrics.h"
#include "toolkit/top_bar.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <QWindow>

namespace {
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
} // namespace

class TestNavigator : public ToolkitTest {
    Q_OBJECT

private Q_SLOTS:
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
};

void TestNavigator::pushAndPopOwnTheScreens()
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

void TestNavigator::rootCannotBePopped()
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

void TestNavigator::backDuringTransitionLeavesAConsistentStack()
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

void TestNavigator::backKeysPop_data()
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

void TestNavigator::backKeysPop()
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

void TestNavigator::backButtonPopsOnceInItsOwnWindow()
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

void TestNavigator::resizeDuringTransitionEndsIt()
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

void TestNavigator::pageUnderADragGoesWhenTheDragEnds_data()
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
void TestNavigator::pageUnderADragGoesWhenTheDragEnds()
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

// Each page has a bar of its own, and pages come and go all day. Their back icons must be one
// picture: the looks a QIcon derives from its pixmap (hovered, pressed, disabled) stay in
// QPixmapCache under that pixmap's key, so a pixmap per bar would leave a copy of each look for
// every page ever shown.
void TestNavigator::barsShareOneBackIcon()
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

QTEST_MAIN(TestNavigator)
#include "tst_navigator.moc"
