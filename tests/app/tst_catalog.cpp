// Browsing: the catalog of stores, a store's profile and their photographs.
#include "app/catalogo.h"
#include "app/splash_screen.h"
#include "app/us_perfiles.h"
#include "support/app_test.h"
#include "support/app_window.h"
#include "support/https_server.h"
#include "support/local_network.h"
#include "support/probes.h"
#include "toolkit/image_loader.h"
#include "toolkit/image_view.h"
#include "toolkit/in_page_card_grid.h"
#include "toolkit/raised_button.h"
#include "toolkit/scrolling_card_grid.h"
#include "toolkit/theme.h"

#include <QAccessible>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

// Walks from the splash screen to the catalog and on to a store's profile, and reads back what the
// screens hold: labels, entry maps, model rows, accessible children, geometry and grabbed pixels.
// Tests about the profile alone push a StoreProfileScreen built from CatalogScreen::sampleStores()
// and skip the catalog. Photographs load in the background, so tests that compare pixels, paints
// or request counts first wait for ImageLoader to be idle or for a total to be reached. Where
// m_server's total is compared, it covers the whole test, so an extra screen shown earlier would
// change the expected number.
class TestCatalog : public AppTest {
    Q_OBJECT

private Q_SLOTS:
    void catalogShowsTheSixStoresInOrder();
    // Qt Test pairs slots by name: this one fills the table, and layoutSettlesAtEverySize() then
    // runs once for every row of it.
    void layoutSettlesAtEverySize_data();
    void layoutSettlesAtEverySize();
    void tappingAStoreOpensItsProfile();
    void assistiveTechnologyReadsAndPressesCards();
    void profileShowsFiveProductsInRowsOfThree();
    void contactChangesNothing();
    void contactIsARaisedButton();
    void catalogAsksOnlyForVisiblePhotographs();
    void catalogPhotographsComeFromTheCacheOnTheSecondVisit();
};

void TestCatalog::catalogShowsTheSixStoresInOrder()
{
    AppWindow window;
    QVERIFY(window.isActive());
    click(window.top<SplashScreen>()->buyButton());
    auto* catalog = window.top<CatalogScreen>();
    // QVERIFY returns from the test on a null pointer, so the lines below may use catalog without
    // checking again.
    QVERIFY(catalog);
    QCOMPARE(window.navigator->topBar()->title(), QStringLiteral("Tarvelo"));
    QCOMPARE(catalog->introduction()->text(),
             QStringLiteral("Explora nuestras tiendas locales y apoya a emprendedores."));
    const QStringList names = {QStringLiteral("Tienda 1"), QStringLiteral("Tienda 2"),
                               QStringLiteral("Tienda 3"), QStringLiteral("MorvaneShoes"),
                               QStringLiteral("Tienda 5"), QStringLiteral("Tienda 6")};
    // Two stores sharing a photograph would leave fewer than six URLs in the set. The second
    // check() adds to the same set, but its size is compared after the first pass alone.
    QSet<QString> photos;
    // A failing QCOMPARE in here returns from the lambda and not from the test, which is marked as
    // failed but goes on. The size is compared first so that with fewer than six stores the loop
    // never reaches an index out of range.
    const auto check = [&](const CatalogScreen* screen) {
        QCOMPARE(screen->stores().size(), 6);
        for (int i = 0; i < 6; ++i) {
            const StoreEntry& store = *screen->stores().at(i);
            QCOMPARE(store.value(QStringLiteral("name")), names.at(i));
            // The addresses count from 1 while the list counts from 0: MorvaneShoes, at index 3,
            // has /perfil_tienda4 although its name carries no number.
            QCOMPARE(store.value(QStringLiteral("profileUrl")),
                     QStringLiteral("/perfil_tienda%1").arg(i + 1));
            const QUrl url(store.value(QStringLiteral("imageUrl")));
            QCOMPARE(url.scheme(), QStringLiteral("https"));
            QVERIFY(url.query().contains(QStringLiteral("w=1260&h=750")));
            photos.insert(url.toString());
            // The grid must show the names in the order of stores(); data() without a role reads
            // the display text of the row.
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
    QCOMPARE(list->child(3)->text(QAccessible::Name), QStringLiteral("MorvaneShoes"));
    QCOMPARE(list->child(3)->role(), QAccessible::ListItem);
    // Goes from index to child and back, which fails if the list gives children that it cannot
    // find again.
    QCOMPARE(list->indexOfChild(list->child(3)), 3);
    QCOMPARE(catalog->stores().at(1)->value(QStringLiteral("description")),
             QStringLiteral("Descripción de la tienda 2"));
    QCOMPARE(catalog->stores().at(3)->value(QStringLiteral("description")),
             QStringLiteral("La mejor tienda del mundo"));

    // Back and "Comprar" again: a new catalog, with the same stores in the same order.
    const QPointer<CatalogScreen> first = catalog;
    window.back();
    QVERIFY(window.top<SplashScreen>());
    QTRY_VERIFY(first.isNull()); // (the new one may take the old one's address)
    click(window.top<SplashScreen>()->buyButton());
    auto* again = window.top<CatalogScreen>();
    QVERIFY(again);
    check(again);
}

void TestCatalog::layoutSettlesAtEverySize_data()
{
    QTest::addColumn<bool>("profile");
    QTest::newRow("catalog") << false;
    QTest::newRow("profile") << true;
}

void TestCatalog::layoutSettlesAtEverySize()
{
    // Heights across the edge where the cards stop fitting: with the scroll bar the cells
    // are narrower and shorter, without it wider and taller. At every height the layout must
    // come to rest: no repaints and a steady scroll range once laid out.
    QFETCH(bool, profile);
    AppWindow window(QSize(1000, 500));
    QVERIFY(window.isActive());
    // The two screens scroll differently: the catalog's grid has its own scroll bar, while on the
    // profile the bar belongs to the scroll area around the whole page. Paints are counted on the
    // grid's viewport in both cases.
    QScrollBar* bar = nullptr;
    CardGridView* grid = nullptr;
    if (profile) {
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
    // A photograph that arrived during the measurement would repaint its card and look like a
    // restless layout, so loading has to finish first, within 10 seconds.
    QVERIFY(QTest::qWaitFor([] { return ImageLoader::instance().isIdle(); }, 10000));
    PaintCounter counter(grid->viewport());
    // Turns the event loop a few times: a layout that comes to rest has nothing left to do
    // after the first turn; one that loops posts itself more work on every turn.
    const auto turns = [] {
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
    };
    // The width stays at 1000, so the scroll bar comes and goes through the height alone.
    const auto layOut = [&](int height) {
        window.app->resize(1000, height);
        turns(); // laid out, painted
    };
    const int edge = heightWhereContentFits(*bar, layOut);
    // A result of 0 ends the test here, since there would be no edge to measure around.
    QVERIFY(edge);
    // Collects the failing heights instead of stopping at the first, so the message shows the
    // whole band where the layout is unsettled.
    QStringList restless;
    // Covers 25 heights, more of them on the side where the scroll bar is needed: an edge at 700
    // gives 684 to 708.
    for (int height = edge - 16; height <= edge + 8; ++height) {
        layOut(height);
        const int range = bar->maximum();
        // The order matters: layOut() may paint as much as it needs, and the count is cleared
        // after it. Any paint or change of range in the ten turns that follow is then work the
        // layout gave itself.
        counter.paints = 0;
        turns();
        if (counter.paints > 0 || bar->maximum() != range)
            restless << QString::number(height);
    }
    QVERIFY2(restless.isEmpty(),
             qPrintable(QStringLiteral("restless at heights ") + restless.join(QLatin1Char(' '))));
}

void TestCatalog::tappingAStoreOpensItsProfile()
{
    AppWindow window;
    QVERIFY(window.isActive());
    click(window.top<SplashScreen>()->buyButton());
    window.settle();
    auto* catalog = window.top<CatalogScreen>();
    ScrollingCardGrid* grid = catalog->grid();
    const QModelIndex morvane = grid->model()->index(3, 0);
    // visualRect() is relative to the viewport, so the card has to be scrolled into view before
    // its centre is a point the mouse can hit. For the same reason the click goes to the viewport
    // and not to the grid.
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
    // Going back must uncover the very catalog that was left, not a new one like it; the pointers
    // are compared for that.
    QCOMPARE(window.top<CatalogScreen>(), catalog);
    window.back();
    QVERIFY(window.top<SplashScreen>());
}

void TestCatalog::assistiveTechnologyReadsAndPressesCards()
{
    // A screen reader reads a store's description and presses it, as Enter opens it; on the
    // profile it reads each product's description and price, and finds nothing to press.
    AppWindow window;
    QVERIFY(window.isActive());
    click(window.top<SplashScreen>()->buyButton());
    window.settle();
    QAccessibleInterface* stores =
        QAccessible::queryAccessibleInterface(window.top<CatalogScreen>()->grid());
    QAccessibleInterface* morvane = stores->child(3);
    QCOMPARE(morvane->text(QAccessible::Description), QStringLiteral("La mejor tienda del mundo"));
    QAccessibleActionInterface* action = morvane->actionInterface();
    QVERIFY(action);
    // The list must match exactly, so a card that offered a second action would fail too.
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
        // The accessible description joins the description and the price: for i = 2 it is
        // "Descripción del producto 3, $29.99".
        QCOMPARE(product->text(QAccessible::Description),
                 QStringLiteral("Descripción del producto %1, $%2.99").arg(i + 1).arg(i * 10 + 9));
        QVERIFY(product->actionInterface()->actionNames().isEmpty());
    }
    // Presses although no action is offered: a press that is not announced must do nothing either,
    // and the same profile stays on top.
    products->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(window.top<StoreProfileScreen>(), profile);
}

void TestCatalog::profileShowsFiveProductsInRowsOfThree()
{
    TARVELO_NEEDS_TLS_SERVER();
    AppWindow window;
    QVERIFY(window.isActive());
    auto store = CatalogScreen::sampleStores().at(0);
    window.navigator->push(new StoreProfileScreen(store));
    window.settle();
    auto* profile = window.top<StoreProfileScreen>();
    QCOMPARE(profile->products().size(), 5);
    InPageCardGrid* grid = profile->productGrid();
    QSet<QString> photos;
    for (int i = 0; i < 5; ++i) {
        const StringMap& product = *profile->products().at(i);
        QCOMPARE(product.value(QStringLiteral("name")), QStringLiteral("Producto %1").arg(i + 1));
        QCOMPARE(product.value(QStringLiteral("description")),
                 QStringLiteral("Descripción del producto %1").arg(i + 1));
        // The prices run from $9.99 for i = 0 to $49.99 for i = 4, in steps of ten.
        QCOMPARE(product.value(QStringLiteral("price")), QStringLiteral("$%1.99").arg(i * 10 + 9));
        photos.insert(product.value(QStringLiteral("imageUrl")));
        QVERIFY(product.value(QStringLiteral("imageUrl")).startsWith(QLatin1String("https://")));
    }
    QCOMPARE(photos.size(), 5);
    // The rectangles are relative to the grid's viewport, which is enough here because they are
    // compared with one another and not with the window.
    const auto rect = [&](int row) { return grid->visualRect(grid->model()->index(row, 0)); };
    QCOMPARE(rect(1).top(), rect(0).top());
    QCOMPARE(rect(2).top(), rect(0).top());
    // QRect::bottom() is the last row of pixels inside the card, so a greater top means that the
    // fourth card starts wholly below the first.
    QVERIFY(rect(3).top() > rect(0).bottom());
    QCOMPARE(rect(4).top(), rect(3).top());
    // A card's width is 0.9 of its height: 180 wide should be 200 high. The 1.5 px leave room for
    // rounding to whole pixels.
    QVERIFY(qAbs(rect(0).height() - rect(0).width() / 0.9) <= 1.5);
    // The grid never scrolls by itself; the page holds all of it.
    QCOMPARE(grid->height(), grid->heightForWidth(grid->width()));
    QVERIFY(profile->page()->verticalScrollBar()->maximum() > 0);
    // All five photographs are asked for with the page.
    QTRY_COMPARE(m_server->totalRequests(), 6);
}

void TestCatalog::contactChangesNothing()
{
    AppWindow window;
    QVERIFY(window.isActive());
    window.navigator->push(new StoreProfileScreen(CatalogScreen::sampleStores().at(3)));
    window.settle();
    auto* profile = window.top<StoreProfileScreen>();
    QAbstractButton* contact = profile->contactButton();
    QCOMPARE(contact->text(), QStringLiteral("Contactar"));
    click(contact); // the focus is now where the presses leave it
    // A photograph that finished loading between the two grabs would change the pixels, so the
    // first grab waits for the loader.
    QTRY_VERIFY(ImageLoader::instance().isIdle());
    const QImage before = window.app->grab().toImage();
    for (int i = 0; i < 5; ++i)
        click(contact);
    // Same stack, same focus, same pixels: the press feedback has ended and nothing changed.
    QCOMPARE(window.navigator->depth(), 2);
    QCOMPARE(window.top<StoreProfileScreen>(), profile);
    QCOMPARE(QApplication::focusWidget(), contact);
    QCOMPARE(window.app->grab().toImage(), before);
    // Space presses a focused button in Qt, so this tries the keyboard's way to the same button.
    QTest::keyClick(contact, Qt::Key_Space);
    QCOMPARE(window.navigator->depth(), 2);
    QCOMPARE(QApplication::focusWidget(), contact);
}

void TestCatalog::contactIsARaisedButton()
{
    AppWindow window;
    QVERIFY(window.isActive());
    window.navigator->push(new StoreProfileScreen(CatalogScreen::sampleStores().at(3)));
    window.settle();
    QAbstractButton* contact = window.top<StoreProfileScreen>()->contactButton();
    // As the app's other raised buttons: room around the label, a light fill, a shadow below.
    const auto* raised = qobject_cast<RaisedButton*>(contact);
    QVERIFY(raised);
    // The label's rectangle is in the button's own coordinates, so its distance from the right and
    // bottom edges comes from the button's width and height.
    const QRectF label = raised->labelRect();
    QVERIFY(label.left() >= 12 && contact->width() - label.right() >= 12);
    QVERIFY(label.top() >= 6 && contact->height() - label.bottom() >= 6);
    const QImage shown = window.app->grab().toImage();
    const QRect button = inWindow(contact);
    // Six pixels in from the left edge is fill and not text, because the label was just found to
    // start at least 12 px in.
    QCOMPARE(QColor(shown.pixel(button.left() + 6, button.center().y())).name(),
             Theme::muted.name());
    // Two pixels below the button's last row the window would show its plain background if there
    // were no shadow; a darker pixel there is the shadow.
    const QColor below(shown.pixel(button.center().x(), button.bottom() + 2));
    QVERIFY2(below.lightness() < Theme::window.lightness(), qPrintable(below.name()));
}

void TestCatalog::catalogAsksOnlyForVisiblePhotographs()
{
    TARVELO_NEEDS_TLS_SERVER();
    // The window is small so that some cards stay out of view; the check that fewer than six are
    // visible guards this condition.
    AppWindow window(QSize(900, 420));
    QVERIFY(window.isActive());
    click(window.top<SplashScreen>()->buyButton());
    window.settle();
    auto* catalog = window.top<CatalogScreen>();
    ScrollingCardGrid* grid = catalog->grid();
    // The loader is also idle before anything has been asked for, so a first request has to be
    // seen before waiting for it to be idle.
    QTRY_VERIFY(m_server->totalRequests() > 0);
    QTRY_VERIFY(ImageLoader::instance().isIdle()); // every request made has been answered
    QSet<QString> visible;
    for (int i = 0; i < 6; ++i) {
        const QModelIndex index = grid->model()->index(i, 0);
        // A card that is partly in view counts as visible. Its URL is turned into the local path
        // so that it can be compared with the paths the server noted.
        if (grid->visualRect(index).intersects(grid->viewport()->rect()))
            visible.insert(
                LocalNetworkAccess::localPath(index.data(EntryListModel::ImageUrlRole).toUrl()));
    }
    QVERIFY(visible.size() < 6);
    const QStringList requested = m_server->requestedPaths();
    QCOMPARE(QSet<QString>(requested.begin(), requested.end()), visible);

    // Scrolling to the end brings in the remaining cards: if four were visible at first, two more
    // requests complete the six.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QTRY_COMPARE(m_server->totalRequests(), 6);
}

void TestCatalog::catalogPhotographsComeFromTheCacheOnTheSecondVisit()
{
    TARVELO_NEEDS_TLS_SERVER();
    AppWindow window;
    QVERIFY(window.isActive());
    click(window.top<SplashScreen>()->buyButton());
    window.settle();
    auto* catalog = window.top<CatalogScreen>();
    catalog->grid()->verticalScrollBar()->setValue(catalog->grid()->verticalScrollBar()->maximum());
    QTRY_COMPARE(m_server->totalRequests(), 6);
    // The server counts a request before the photograph is ready to draw. Leaving earlier could
    // send the second visit to the network, or leave its first frame without the picture.
    for (const SharedEntry& store : catalog->stores())
        QTRY_COMPARE(catalog->grid()->cardDelegate()->photoState(
                         QUrl(store->value(QStringLiteral("imageUrl")))),
                     PhotoState::Ready);
    window.back();

    click(window.top<SplashScreen>()->buyButton());
    auto* again = window.top<CatalogScreen>();
    // The grab comes straight after the click, without settle(), so a photograph that needed
    // another turn of the event loop would be missing from it.
    const QImage firstFrame = again->grid()->viewport()->grab().toImage();
    const QRect card = again->grid()->visualRect(again->grid()->model()->index(0, 0));
    // Samples a point in the upper left part of the first card: a card at (20, 30) of 200 x 240 is
    // read at (70, 110). The photograph there is clearly blue, while a neutral grey has equal red
    // and blue and would fail.
    const QColor photo =
        firstFrame.pixelColor(card.left() + card.width() / 4, card.top() + card.height() / 3);
    QVERIFY2(photo.blue() > photo.red() + 20, "the photograph is painted in the first frame");
    // Gives a request that was queued while painting the chance to start, so that the two checks
    // below would notice it.
    QCoreApplication::processEvents();
    QVERIFY(ImageLoader::instance().isIdle()); // nothing asked for
    QCOMPARE(m_server->totalRequests(), 6);
}

// Makes the main() that runs the test slots. The .moc file is included after it because a class
// with Q_OBJECT is defined in this .cpp file and not in a header.
QTEST_MAIN(TestCatalog)
#include "tst_catalog.moc"
