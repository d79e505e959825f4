// In-process benchmarks of the app's real code paths, each against a baseline measured in the
// same run: page pushes, photographs, event-loop stalls, the grid at scale, idle cost, steady
// memory.
// Prints "figure value" lines; bench/run.sh turns them into the table of docs/benchmarks.md.
#include "app/card_look.h"
#include "app/catalogo.h"
#include "app/my_app.h"
#include "app/picture_area.h"
#include "app/splash_screen.h"
#include "app/us_perfiles.h"
#include "app/vender.h"
#include "services/registry.h"
#include "support/fake_services.h"
#include "support/fixtures.h"
#include "support/grid_fixture.h"
#include "support/https_server.h"
#include "support/local_network.h"
#include "support/photo_faults.h"
#include "support/probes.h"
#include "toolkit/entry_model.h"
#include "toolkit/image_loader.h"
#include "toolkit/image_view.h"
#include "toolkit/navigator.h"
#include "toolkit/raised_button.h"
#include "toolkit/scrolling_card_grid.h"
#include "toolkit/toolkit.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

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

// Tells when a window's next frame has been painted and flushed: the repaint of a top-level
// widget (paint, then flush to the screen) happens inside the delivery of its UpdateRequest, or of
// a Paint after an expose.
class BenchApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        const bool frame = receiver == m_window && (event->type() == QEvent::UpdateRequest ||
                                                    event->type() == QEvent::Paint);
        const bool result = QApplication::notify(receiver, event);
        if (frame && m_frameEnd < 0)
            m_frameEnd = m_clock.nsecsElapsed();
        return result;
    }
    // Starts the stopwatch; the next frame of window stops it.
    void startWatch(QWidget* window)
    {
        m_window = window;
        m_frameEnd = -1;
        m_clock.start();
    }
    // Milliseconds from startWatch() to the end of that frame, waiting for it if need be.
    double waitForFrame()
    {
        QElapsedTimer limit;
        limit.start();
        while (m_frameEnd < 0 && limit.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        expect(m_frameEnd >= 0, "a frame was painted");
        m_window = nullptr;
        return m_frameEnd / 1e6;
    }

private:
    QWidget* m_window = nullptr;
    QElapsedTimer m_clock;
    qint64 m_frameEnd = -1;
};

BenchApplication* benchApp()
{
    return static_cast<BenchApplication*>(qApp);
}

// Waits for the next frame of window to be painted and flushed.
void waitForFrame(QWidget* window)
{
    benchApp()->startWatch(window);
    window->update();
    benchApp()->waitForFrame();
}

// Runs the event loop until done() holds. Unlike QTest::qWaitFor, which sleeps 10 ms between
// passes, the loop sleeps only in the event dispatcher, so the stall probe sees the app alone.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 30000)
{
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start();
    if (!done())
        loop.exec();
    return done();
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

// Lets a slide end and the screens it left be destroyed, so that no measurement shares the
// event loop with the one before (as a person waits for a screen before the next click).
void settle(Stack& stack)
{
    spinUntil([&] { return !stack.navigator->isAnimating(); }, 2000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The baseline of a push: a bare window of the given size whose stacked pages switch between
// two empty ones.
struct BarePages {
    QStackedWidget pages;
    explicit BarePages(QSize size)
    {
        pages.addWidget(new QWidget);
        pages.addWidget(new QWidget);
        pages.resize(size);
        pages.show();
        expect(QTest::qWaitForWindowExposed(&pages), "bare window shown");
    }
    // Switches the page; the milliseconds to the end of the window's repaint.
    double switchPage()
    {
        benchApp()->startWatch(&pages);
        pages.setCurrentIndex(1 - pages.currentIndex());
        return benchApp()->waitForFrame();
    }
};

void benchPush(Stack& stack)
{
    // Baseline: a stacked widget switching to an empty page, in a window of the same size.
    BarePages bare(QSize(1280, 800));
    QList<double> baseline, catalog, profile, sell;
    for (int i = 0; i < 21; ++i) {
        baseline << bare.switchPage();

        benchApp()->startWatch(&stack.app);
        stack.splash()->buyButton()->click();
        catalog << benchApp()->waitForFrame();
        settle(stack);

        auto* screen = qobject_cast<CatalogScreen*>(stack.navigator->top());
        ScrollingCardGrid* grid = screen->grid();
        const QRect card = grid->visualRect(grid->model()->index(0, 0));
        benchApp()->startWatch(&stack.app);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, card.center());
        profile << benchApp()->waitForFrame();
        settle(stack);
        stack.navigator->pop();
        stack.navigator->pop();
        settle(stack);

        benchApp()->startWatch(&stack.app);
        stack.splash()->sellButton()->click();
        sell << benchApp()->waitForFrame();
        settle(stack);
        stack.navigator->pop();
        settle(stack);
    }
    report("push_baseline_ms", median(baseline));
    report("push_catalog_ms", median(catalog));
    report("push_profile_ms", median(profile));
    report("push_sell_ms", median(sell));
}

// The window at 4000 x 3000, the largest size the soak gives it: a repaint of the catalog with
// its photographs shown, and the push to a profile, against a bare page switch of that size.
void benchLargeWindow(Stack& stack)
{
    const QSize large(4000, 3000);
    BarePages bare(large);
    stack.app.resize(large);
    stack.splash()->buyButton()->click();
    settle(stack);
    auto* catalog = qobject_cast<CatalogScreen*>(stack.navigator->top());
    ScrollingCardGrid* grid = catalog->grid();
    expect(spinUntil([] { return ImageLoader::instance().isIdle(); }), "photographs loaded");
    QTest::qWait(300); // their repaints

    QList<double> baseline, repaint, push;
    for (int i = 0; i < 9; ++i) {
        baseline << bare.switchPage();

        benchApp()->startWatch(&stack.app);
        grid->viewport()->update();
        repaint << benchApp()->waitForFrame();

        const QRect card = grid->visualRect(grid->model()->index(0, 0));
        benchApp()->startWatch(&stack.app);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, card.center());
        push << benchApp()->waitForFrame();
        settle(stack);
        stack.navigator->pop();
        settle(stack);
    }
    report("large_baseline_ms", median(baseline));
    report("large_catalog_repaint_ms", median(repaint));
    report("large_push_profile_ms", median(push));
    stack.navigator->pop();
    stack.app.resize(1280, 800);
    settle(stack);
}

int requestsServed(ThreadedHttpsServer& server)
{
    int total = 0;
    server.run([&](TestHttpsServer& s) { total = s.totalRequests(); });
    return total;
}

void benchPhotographs(Stack& stack, ThreadedHttpsServer& server)
{
    ImageLoader::instance().clearCache();
    server.run([](TestHttpsServer& s) { s.resetCounts(); });
    // All six store photographs: the window is tall enough to show both rows.
    stack.app.resize(1280, 1180);
    QTest::qWait(100);
    // The stall probe runs from each screen's first frame (the push itself is measured above)
    // until its photographs are painted.
    QElapsedTimer clock;
    clock.start();
    benchApp()->startWatch(&stack.app);
    stack.splash()->buyButton()->click();
    benchApp()->waitForFrame();
    auto probe = std::make_unique<LoopWatch>(1);
    auto* catalog = qobject_cast<CatalogScreen*>(stack.navigator->top());
    expect(spinUntil(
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
    qint64 stall = probe->longestMs();

    clock.start();
    benchApp()->startWatch(&stack.app);
    stack.navigator->push(new StoreProfileScreen(catalog->stores().at(3)));
    benchApp()->waitForFrame();
    probe = std::make_unique<LoopWatch>(1);
    auto* profile = qobject_cast<StoreProfileScreen*>(stack.navigator->top());
    expect(spinUntil(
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
    report("photos_stall_ms", std::max(stall, probe->longestMs()));
    report("photos_requests_first", requestsServed(server));

    // Second visit: everything from the cache, painted in the first frame.
    stack.navigator->pop();
    stack.navigator->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    server.run([](TestHttpsServer& s) { s.resetCounts(); });
    stack.splash()->buyButton()->click();
    catalog = qobject_cast<CatalogScreen*>(stack.navigator->top());
    const QImage frame = catalog->grid()->viewport()->grab().toImage();
    int ready = 0;
    for (const SharedEntry& store : catalog->stores())
        ready += catalog->grid()->cardDelegate()->photoState(
                     QUrl(store->value(QStringLiteral("imageUrl")))) == PhotoState::Ready;
    Q_UNUSED(frame);
    QTest::qWait(200);
    report("photos_requests_second", requestsServed(server));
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
    expect(spinUntil([&] { return sell->pictureArea()->state() == PictureArea::State::Shown; }),
           "24 MP picture shown");
    waitForFrame(&stack.app);
    report("picture24mp_shown_ms", clock.nsecsElapsed() / 1e6);
    report("picture24mp_stall_ms", probe.longestMs());
    stack.navigator->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// count stores with photographs at local: addresses, which the loader refuses without a request.
QList<SharedEntry> manyStores(int count)
{
    QList<SharedEntry> stores;
    stores.reserve(count);
    for (int i = 0; i < count; ++i) {
        stores.append(std::make_shared<const StoreEntry>(StoreEntry{
            {QStringLiteral("name"), QStringLiteral("Tienda %1").arg(i + 1)},
            {QStringLiteral("description"),
             QStringLiteral("Descripción de la tienda %1").arg(i + 1)},
            {QStringLiteral("imageUrl"), QStringLiteral("local:/%1.jpg").arg(i)},
            {QStringLiteral("profileUrl"), QStringLiteral("/perfil_tienda%1").arg(i + 1)}}));
    }
    return stores;
}

void benchScale(Stack& stack)
{
    for (const int count : {10, 1000, 100000}) {
        const QList<SharedEntry> stores = manyStores(count);
        // Eight pushes: the first pays the one-time costs (fonts, caches, the allocator taking
        // memory from the system); the second also measures scrolling and memory; the median of
        // the last seven is the time to the first frame.
        qint64 grown = 0;
        QList<double> firsts, frames;
        for (int round = 0; round < 8; ++round) {
            const qint64 before = residentKb();
            benchApp()->startWatch(&stack.app);
            stack.navigator->push(new CatalogScreen(stores));
            const double first = benchApp()->waitForFrame();
            if (round > 0)
                firsts << first;
            auto* catalog = qobject_cast<CatalogScreen*>(stack.navigator->top());
            if (round == 1) {
                QScrollBar* bar = catalog->grid()->verticalScrollBar();
                QElapsedTimer clock;
                for (int step = 0; step < 60; ++step) {
                    clock.start();
                    bar->setValue(std::min(bar->maximum(), bar->value() + 37));
                    catalog->grid()->viewport()->repaint();
                    frames << clock.nsecsElapsed() / 1e6;
                }
                grown = residentKb() - before;
            }
            stack.navigator->pop();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::printf("scale_%d_first_ms %.3f\nscale_%d_frame_ms %.3f\nscale_%d_memory_kb %lld\n",
                    count, median(firsts), count, median(frames), count, grown);
    }
}

// The trial of Qt's own view for the grid: a QListView in icon mode (left to right, wrapping,
// uniform item sizes, static movement, the grid size set from GridGeometry) with the same card
// delegate and model, against ScrollingCardGrid, both in a window of the catalog's size: the first
// frame, and a frame after the window narrows by 10 px (the grid size follows the width).
void benchListViewTrial()
{
    const GridGeometry geometry = gridGeometry(3, 0.75, 25, 16, 25);
    for (const int count : {10, 1000, 100000}) {
        const QList<SharedEntry> stores = manyStores(count);
        EntryListModel model(stores, {QStringLiteral("name"),
                                      QStringLiteral("description"),
                                      {},
                                      QStringLiteral("imageUrl")});
        const auto cellSize = [&](int width) {
            const double cell = geometry.cellWidth(width);
            return QSize(qRound(cell + geometry.gapAcross),
                         qRound(cell / geometry.cellAspect + geometry.gapDown));
        };
        const auto measure = [&](QAbstractItemView& view, const std::function<void(int)>& fit) {
            view.resize(1280, 700);
            fit(1280);
            benchApp()->startWatch(&view);
            view.setModel(&model);
            view.show();
            const double first = benchApp()->waitForFrame();
            QList<double> resizes;
            for (int step = 0; step < 5; ++step) {
                const int width = 1270 - step * 10;
                benchApp()->startWatch(&view);
                view.resize(width, 700);
                fit(width);
                resizes << benchApp()->waitForFrame();
            }
            view.hide();
            return std::pair{first, median(resizes)};
        };

        QListView list;
        list.setViewMode(QListView::IconMode);
        list.setFlow(QListView::LeftToRight);
        list.setWrapping(true);
        list.setResizeMode(QListView::Adjust);
        list.setMovement(QListView::Static);
        list.setUniformItemSizes(true);
        list.setLayoutMode(QListView::SinglePass);
        auto* delegate = new CardDelegate(&list);
        list.setItemDelegate(delegate);
        const auto [listFirst, listResize] =
            measure(list, [&](int width) { list.setGridSize(cellSize(width)); });

        ScrollingCardGrid grid;
        grid.setGridGeometry(geometry);
        const auto [gridFirst, gridResize] = measure(grid, [](int) {});
        std::printf("listview_%d_first_ms %.3f\nlistview_%d_resize_ms %.3f\n"
                    "cardgrid_%d_first_ms %.3f\ncardgrid_%d_resize_ms %.3f\n",
                    count, listFirst, count, listResize, count, gridFirst, count, gridResize);
    }
}

// The network faults of the reliability table, each served by a server on its own thread while
// a photograph waits for it: the longest UI stall, whether the failure look shows, and memory.
void benchFaults(const TestCertificate& certificate)
{
    // The faults of the table, from the suites' catalogue.
    const QStringList keys = {QStringLiteral("refused"),
                              QStringLiteral("silent"),
                              QStringLiteral("trickle"),
                              QStringLiteral("announced_200mb"),
                              QStringLiteral("unannounced_200mb"),
                              QStringLiteral("reset"),
                              QStringLiteral("redirect_loop"),
                              QStringLiteral("expired_certificate"),
                              QStringLiteral("other_host_certificate"),
                              QStringLiteral("json")};
    QList<PhotoFault> faults;
    for (const PhotoFault& fault : photoFaults())
        if (keys.contains(fault.key))
            faults.append(fault);
    expect(faults.size() == keys.size(), "every fault of the table in the catalogue");
    for (const PhotoFault& fault : faults) {
        // Each has an address of its own: a download given up before does not answer here.
        TestCertificate served = certificate;
        if (fault.peer == PhotoPeer::Expired)
            served = makeExpiredCertificate();
        else if (fault.peer == PhotoPeer::OtherHost)
            served = makeCertificate(QStringLiteral("DNS:photos.other.invalid"));
        std::optional<ThreadedHttpsServer> server;
        quint16 port = 0;
        if (fault.peer == PhotoPeer::Refused) {
            QTcpServer closed; // a port free a moment ago, with nobody listening now
            expect(closed.listen(QHostAddress::LocalHost), "a free port");
            port = closed.serverPort();
        } else {
            server.emplace(served, [&](TestHttpsServer& s) {
                s.setRoute(fault.path(), fault.response);
                addPhotoFaultRoutes(s);
            });
            expect(server->isListening(), "fault server listening");
            port = server->port();
        }
        // Trusted, even the wrong ones: only the fault itself stands between app and picture.
        ImageLoader::instance().setNetworkAccess(
            new LocalNetworkAccess(port, {served.certificate}));

        const qint64 before = residentKb();
        NetworkImageView view{fault.url(), CardLook::kStorePhotoAspect};
        view.setDisplayHeight(300);
        view.show();
        expect(QTest::qWaitForWindowExposed(&view), "view shown");
        LoopWatch probe(1);
        // Three seconds at most: the silent and trickling servers are still at it by then.
        spinUntil([&] { return view.state() != PhotoState::Loading; }, 3000);
        std::printf("fault_%s_stall_ms %lld\nfault_%s_failure_shown %d\nfault_%s_memory_kb %lld\n",
                    qPrintable(fault.key), probe.longestMs(), qPrintable(fault.key),
                    int(view.state() == PhotoState::Failed), qPrintable(fault.key),
                    residentKb() - before);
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

// CPU time the calling (UI) thread has used, in milliseconds.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// What an idle window costs the UI thread: milliseconds of CPU per second, and paints per
// second, while the event loop sleeps in the dispatcher and nothing changes.
struct IdleCost {
    double cpuMsPerS = 0;
    double paintsPerS = 0;
};

IdleCost idleCost(int ms = 400)
{
    PaintCounter tally(qApp);
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    const double before = threadCpuMs();
    loop.exec();
    return {(threadCpuMs() - before) * 1000 / ms, tally.paints * 1000.0 / ms};
}

// The idle cost of a screen at heights across the edge where its content stops fitting (the
// scroll bar comes or goes there, and with it the cells' width): the median CPU over those
// heights, and the most paints at any of them.
IdleCost idleAcrossTheEdge(Stack& stack, QScrollBar* bar)
{
    const auto layOut = [&](int height) {
        stack.app.resize(1000, height);
        QElapsedTimer laidOut; // and painted
        laidOut.start();
        spinUntil([&] { return laidOut.elapsed() >= 60; });
    };
    const int edge = heightWhereContentFits(*bar, layOut);
    expect(edge > 0, "the content fits at some height");
    expect(spinUntil([] { return ImageLoader::instance().isIdle(); }), "photographs loaded");
    QList<double> cpu;
    double paints = 0;
    for (int height = edge - 8; height <= edge + 8; height += 2) {
        layOut(height);
        // Photographs are decoded at their shown size: let the resize's own work end.
        expect(spinUntil([] { return ImageLoader::instance().isIdle(); }), "photographs loaded");
        idleCost(100);
        const IdleCost cost = idleCost();
        cpu << cost.cpuMsPerS;
        paints = std::max(paints, cost.paintsPerS);
    }
    stack.app.resize(1280, 800);
    return {median(cpu), paints};
}

void benchIdle(Stack& stack)
{
    QStackedWidget bare;
    bare.addWidget(new QWidget);
    bare.resize(1000, 700);
    bare.show();
    expect(QTest::qWaitForWindowExposed(&bare), "bare window shown");
    QTest::qWait(200);
    // The same windows as below: the loop's own cost per window counts alike.
    QList<double> bareCpu;
    for (int i = 0; i < 9; ++i)
        bareCpu << idleCost().cpuMsPerS;
    const IdleCost baseline{median(bareCpu), 0};
    bare.hide();

    stack.splash()->buyButton()->click();
    settle(stack);
    auto* catalog = qobject_cast<CatalogScreen*>(stack.navigator->top());
    const IdleCost catalogCost = idleAcrossTheEdge(stack, catalog->grid()->verticalScrollBar());
    stack.navigator->push(new StoreProfileScreen(CatalogScreen::sampleStores().at(3)));
    settle(stack);
    auto* profile = qobject_cast<StoreProfileScreen*>(stack.navigator->top());
    const IdleCost profileCost =
        idleAcrossTheEdge(stack, profile->findChild<QScrollArea*>()->verticalScrollBar());
    stack.navigator->pop();
    stack.navigator->pop();
    settle(stack);

    report("idle_baseline_cpu_ms_per_s", baseline.cpuMsPerS);
    report("idle_catalog_cpu_ms_per_s", catalogCost.cpuMsPerS);
    report("idle_catalog_paints_per_s", catalogCost.paintsPerS);
    report("idle_profile_cpu_ms_per_s", profileCost.cpuMsPerS);
    report("idle_profile_paints_per_s", profileCost.paintsPerS);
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
    BenchApplication app(argc, argv);
    Toolkit::install(app);
    Fixtures::useBuiltDecoder();
    const TestCertificate certificate = makeCertificate();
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
    // The server has a thread of its own: the stall figures are the app's alone.
    ThreadedHttpsServer server(certificate, [&photos](TestHttpsServer& s) {
        s.setFallback([photos](const QString& path) {
            TestHttpsServer::Response r;
            r.body = photos.value(path);
            r.status = r.body.isEmpty() ? 404 : 200;
            r.contentType = path.endsWith(QLatin1String(".png")) ? "image/png" : "image/jpeg";
            return r;
        });
    });
    if (certificate.isNull() || !server.isListening())
        return 1;
    ImageLoader::instance().setNetworkAccess(
        new LocalNetworkAccess(server.port(), {certificate.certificate}));
    Services::registerAll(Services::desktopFactories());

    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("24mp.jpg"));
    Fixtures::writeFile(big, photo({6000, 4000}, "JPG", 99));

    // Every section by default; naming sections on the command line runs only those (for a
    // profiler).
    const QStringList only = app.arguments().mid(1);
    const auto wanted = [&](const char* name) {
        const bool run = only.isEmpty() || only.contains(QLatin1String(name));
        if (run)
            std::fprintf(stderr, "%s\n", name);
        return run;
    };
    Stack stack;
    if (wanted("push"))
        benchPush(stack);
    if (wanted("photos"))
        benchPhotographs(stack, server);
    if (wanted("picture"))
        benchChosenPicture(stack, big);
    if (wanted("large"))
        benchLargeWindow(stack);
    if (wanted("scale"))
        benchScale(stack);
    if (wanted("listview"))
        benchListViewTrial();
    if (wanted("idle"))
        benchIdle(stack);
    if (wanted("steady"))
        benchSteadyMemory(stack);
    if (wanted("faults"))
        benchFaults(certificate);
    std::fflush(stdout);
    ImageLoader::instance().waitForIdle();
    return g_failed ? 1 : 0;
}
