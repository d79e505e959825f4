// In-process benchmarks of the app's real code paths, each against a baseline measured in the
// same run: page pushes, photographs, event-loop stalls, the grid at scale, steady memory.
// Prints "figure value" lines; bench/run.sh turns them into the README's table.
#include "app/catalogo.h"
#include "app/my_app.h"
#include "app/picture_area.h"
#include "app/splash_screen.h"
#include "app/us_perfiles.h"
#include "app/vender.h"
#include "services/registry.h"
#include "support/fake_services.h"
#include "support/fixtures.h"
#include "support/https_server.h"
#include "support/local_network.h"
#include "support/probes.h"
#include "toolkit/card_grid.h"
#include "toolkit/image_loader.h"
#include "toolkit/image_view.h"
#include "toolkit/navigator.h"
#include "toolkit/raised_button.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {
// A wait that timed out makes the figures meaningless: say so, and fail the run.
bool g_failed = false;
void expect(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "benchmark step failed: %s\n", what);
        g_failed = true;
    }
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

void report(const char* figure, double value)
{
    std::printf("%s %.3f\n", figure, value);
}

// Waits for the next frame of window to be painted and flushed; returns when it has.
void waitForFrame(QWidget* window)
{
    struct Watch : QObject {
        QWidget* window;
        bool painted = false;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && o->isWidgetType() &&
                static_cast<QWidget*>(o)->window() == window)
                painted = true;
            return false;
        }
    } watch;
    watch.window = window;
    qApp->installEventFilter(&watch);
    QElapsedTimer limit;
    limit.start();
    while (!watch.painted && limit.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    expect(watch.painted, "a frame was painted");
    qApp->removeEventFilter(&watch);
    QCoreApplication::processEvents(); // the flush after the paint
}

// A photograph-like picture: noise, so it compresses like a photograph, not like a gradient.
QByteArray photo(QSize size, const char* format, quint32 seed)
{
    QImage image = Fixtures::pattern(size, QColor::fromHsv(int(seed * 47 % 360), 160, 200));
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(random.bounded(40)) - 20;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255),
                           qBound(0, qBlue(p) + n, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

struct Stack {
    MyApp app;
    Navigator* navigator = nullptr;
    Stack()
    {
        app.resize(1280, 800);
        app.show();
        app.activateWindow();
        expect(QTest::qWaitForWindowExposed(&app), "app window shown");
        navigator = app.navigator();
    }
    SplashScreen* splash() const { return qobject_cast<SplashScreen*>(navigator->bottom()); }
};

void benchPush(Stack& stack)
{
    // Baseline: a stacked widget switching to an empty page, in a window of the same size.
    QStackedWidget bare;
    bare.addWidget(new QWidget);
    bare.addWidget(new QWidget);
    bare.resize(1280, 800);
    bare.show();
    expect(QTest::qWaitForWindowExposed(&bare), "bare window shown");

    QList<double> baseline, catalog, profile, sell;
    QElapsedTimer clock;
    for (int i = 0; i < 21; ++i) {
        clock.start();
        bare.setCurrentIndex(1 - bare.currentIndex());
        waitForFrame(&bare);
        baseline << clock.nsecsElapsed() / 1e6;

        clock.start();
        stack.splash()->buyButton()->click();
        waitForFrame(&stack.app);
        catalog << clock.nsecsElapsed() / 1e6;

        auto* screen = qobject_cast<CatalogScreen*>(stack.navigator->top());
        CardGridView* grid = screen->grid();
        const QRect card = grid->visualRect(grid->model()->index(0, 0));
        clock.start();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, card.center());
        waitForFrame(&stack.app);
        profile << clock.nsecsElapsed() / 1e6;
        stack.navigator->pop();
        stack.navigator->pop();

        clock.start();
        stack.splash()->sellButton()->click();
        waitForFrame(&stack.app);
        sell << clock.nsecsElapsed() / 1e6;
        stack.navigator->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    report("push_baseline_ms", median(baseline));
    report("push_catalog_ms", median(catalog));
    report("push_profile_ms", median(profile));
    report("push_sell_ms", median(sell));
}

void benchPhotographs(Stack& stack, TestHttpsServer& server)
{
    ImageLoader::instance().clearCache();
    server.resetCounts();
    LoopWatch probe(1);
    QElapsedTimer clock;
    clock.start();
    stack.splash()->buyButton()->click();
    auto* catalog = qobject_cast<CatalogScreen*>(stack.navigator->top());
    // All six store photographs: the window is tall enough to show both rows.
    stack.app.resize(1280, 1180);
    expect(QTest::qWaitFor(
               [&] {
                   for (const SharedEntry& store : catalog->stores())
                       if (catalog->grid()->cardDelegate()->photoState(
                               QUrl(store->value(QStringLiteral("imageUrl")))) != PhotoState::Ready)
                           return false;
                   return ImageLoader::instance().isIdle();
               },
               30000),
           "photographs loaded");
    QCoreApplication::processEvents(); // the repaint they asked for
    report("photos_catalog_ms", clock.nsecsElapsed() / 1e6);

    clock.start();
    stack.navigator->push(new StoreProfileScreen(catalog->stores().at(3)));
    auto* profile = qobject_cast<StoreProfileScreen*>(stack.navigator->top());
    expect(QTest::qWaitFor(
               [&] {
                   for (const SharedEntry& product : profile->products())
                       if (profile->productGrid()->cardDelegate()->photoState(QUrl(
                               product->value(QStringLiteral("imageUrl")))) != PhotoState::Ready)
                           return false;
                   return ImageLoader::instance().isIdle();
               },
               30000),
           "photographs loaded");
    QCoreApplication::processEvents();
    report("photos_profile_ms", clock.nsecsElapsed() / 1e6);
    report("photos_stall_ms", probe.longestMs());
    report("photos_requests_first", server.totalRequests());

    // Second visit: everything from the cache, painted in the first frame.
    stack.navigator->pop();
    stack.navigator->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    server.resetCounts();
    stack.splash()->buyButton()->click();
    catalog = qobject_cast<CatalogScreen*>(stack.navigator->top());
    const QImage frame = catalog->grid()->viewport()->grab().toImage();
    int ready = 0;
    for (const SharedEntry& store : catalog->stores())
        ready += catalog->grid()->cardDelegate()->photoState(
                     QUrl(store->value(QStringLiteral("imageUrl")))) == PhotoState::Ready;
    Q_UNUSED(frame);
    QTest::qWait(200);
    report("photos_requests_second", server.totalRequests());
    report("photos_ready_first_frame_second", ready);
    stack.navigator->pop();
    stack.app.resize(1280, 800);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void benchChosenPicture(Stack& stack, const QString& path)
{
    auto picker = std::make_unique<FakeImagePicker>();
    FakeImagePicker* fake = picker.get();
    Services::install(nullptr, std::move(picker));
    stack.splash()->sellButton()->click();
    auto* sell = qobject_cast<SellScreen*>(stack.navigator->top());
    waitForFrame(&stack.app);
    LoopWatch probe(1);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(sell->pictureArea(), Qt::LeftButton);
    fake->choose(path);
    expect(QTest::qWaitFor(
               [&] { return sell->pictureArea()->state() == PictureArea::State::Shown; }, 30000),
           "24 MP picture shown");
    waitForFrame(&stack.app);
    report("picture24mp_shown_ms", clock.nsecsElapsed() / 1e6);
    report("picture24mp_stall_ms", probe.longestMs());
    stack.navigator->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void benchScale(Stack& stack)
{
    for (const int count : {10, 1000, 100000}) {
        QList<SharedEntry> stores;
        stores.reserve(count);
        for (int i = 0; i < count; ++i) {
            stores.append(std::make_shared<const StoreEntry>(StoreEntry{
                {QStringLiteral("name"), QStringLiteral("Tienda %1").arg(i + 1)},
                {QStringLiteral("description"),
                 QStringLiteral("Descripción de la tienda %1").arg(i + 1)},
                {QStringLiteral("imageUrl"),
                 QStringLiteral("local:/%1.jpg").arg(i)}, // no network here
                {QStringLiteral("profileUrl"), QStringLiteral("/perfil_tienda%1").arg(i + 1)}}));
        }
        const qint64 before = residentKb();
        QElapsedTimer clock;
        clock.start();
        stack.navigator->push(new CatalogScreen(stores));
        waitForFrame(&stack.app);
        const double first = clock.nsecsElapsed() / 1e6;
        auto* catalog = qobject_cast<CatalogScreen*>(stack.navigator->top());
        QScrollBar* bar = catalog->grid()->verticalScrollBar();
        QList<double> frames;
        for (int step = 0; step < 60; ++step) {
            clock.start();
            bar->setValue(std::min(bar->maximum(), bar->value() + 37));
            catalog->grid()->viewport()->repaint();
            frames << clock.nsecsElapsed() / 1e6;
        }
        const qint64 grown = residentKb() - before;
        std::printf("scale_%d_first_ms %.3f\nscale_%d_frame_ms %.3f\nscale_%d_memory_kb %lld\n",
                    count, first, count, median(frames), count, grown);
        stack.navigator->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

int liveObjects()
{
    int count = 0;
    std::function<void(QObject*)> walk = [&](QObject* o) {
        ++count;
        for (QObject* child : o->children())
            walk(child);
    };
    walk(qApp);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parent())
            walk(w);
    return count;
}

void benchSteadyMemory(Stack& stack)
{
    const auto cycle = [&] {
        stack.splash()->buyButton()->click();
        stack.navigator->push(new StoreProfileScreen(CatalogScreen::sampleStores().at(3)));
        stack.navigator->pop();
        stack.navigator->pop();
        stack.splash()->sellButton()->click();
        stack.navigator->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    cycle();
    QTest::qWait(300);
    const qint64 first = residentKb();
    const int widgets = QApplication::allWidgets().size();
    const int objects = liveObjects();
    for (int i = 1; i < 500; ++i)
        cycle();
    QTest::qWait(300);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    report("steady_memory_growth_kb", residentKb() - first);
    report("steady_widgets_delta", QApplication::allWidgets().size() - widgets);
    report("steady_objects_delta", liveObjects() - objects);
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const TestCertificate certificate = makeCertificate();
    // The server shares the UI thread: its TLS work counts in the stall figures, which are
    // therefore an upper bound for the app alone.
    auto* server = new TestHttpsServer(certificate, &app);
    const bool listening = server->listen();
    if (certificate.isNull() || !listening)
        return 1;
    // The eleven sample photographs at their real sizes: landscape JPEGs, square PNGs.
    QHash<QString, QByteArray> photos;
    quint32 seed = 1;
    for (const SharedEntry& store : CatalogScreen::sampleStores())
        photos.insert(LocalNetworkAccess::localPath(QUrl(store->value(QStringLiteral("imageUrl")))),
                      photo({1260, 750}, "JPG", seed++));
    for (const SharedEntry& product : StoreProfileScreen::sampleProducts())
        photos.insert(
            LocalNetworkAccess::localPath(QUrl(product->value(QStringLiteral("imageUrl")))),
            photo({1280, 1280}, "PNG", seed++));
    server->setFallback([photos](const QString& path) {
        TestHttpsServer::Response r;
        r.body = photos.value(path);
        r.status = r.body.isEmpty() ? 404 : 200;
        r.contentType = path.endsWith(QLatin1String(".png")) ? "image/png" : "image/jpeg";
        return r;
    });
    ImageLoader::instance().setNetworkAccess(
        new LocalNetworkAccess(server->port(), {certificate.certificate}));
    Services::registerAll(Services::desktopFactories());

    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("24mp.jpg"));
    Fixtures::writeFile(big, photo({6000, 4000}, "JPG", 99));

    Stack stack;
    std::fprintf(stderr, "%s\n", "benchPush");
    benchPush(stack);
    std::fprintf(stderr, "%s\n", "benchPhotographs");
    benchPhotographs(stack, *server);
    std::fprintf(stderr, "%s\n", "benchChosenPicture");
    benchChosenPicture(stack, big);
    std::fprintf(stderr, "%s\n", "benchScale");
    benchScale(stack);
    std::fprintf(stderr, "%s\n", "benchSteadyMemory");
    benchSteadyMemory(stack);
    std::fflush(stdout);
    ImageLoader::instance().waitForIdle();
    return g_failed ? 1 : 0;
}
