// Memory at rest over rounds of window sizes. Each round takes the window through a set of
// sizes, from 1 x 1 to 4000 x 3000 as random input does, and at each size pushes or pops a
// screen (catalog, profile, back, back, sell form, back), so every screen is built, slid and
// torn down at sizes of its own; then the window goes back to 1280 x 800 on the first screen,
// rests, and its resident memory is printed. A cache keyed by size fills and then stays; what
// rises round after round with new sizes, and not with the same ones, is kept for each size.
//   bench_size_rounds ROUNDS SIZES_PER_ROUND same|new
// Prints one line a round: "ROUND RESIDENT_KIB".
#include "support/process_memory.h"

#include "app/catalogo.h"
#include "app/my_app.h"
#include "app/startup.h"
#include "app/us_perfiles.h"
#include "app/vender.h"
#include "toolkit/navigator.h"
#include "toolkit/toolkit.h"

#include <QApplication>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

// The app's own event loop turning for a while: popped pages are deleted from a loop, as in
// the app, and the photographs arrive.
void rest(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The screen change made at the index-th size of a round.
void step(Navigator& navigator, int index)
{
    static const QList<SharedEntry> stores = CatalogScreen::sampleStores();
    switch (index % 6) {
    case 0:
        navigator.push(new CatalogScreen);
        break;
    case 1:
        navigator.push(new StoreProfileScreen(stores.at(index / 6 % stores.size())));
        break;
    case 4:
        navigator.push(new SellScreen);
        break;
    default:
        navigator.pop();
        break;
    }
}

} // namespace

static int runRounds(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 4 || (std::strcmp(argv[3], "same") != 0 && std::strcmp(argv[3], "new") != 0)) {
        std::fprintf(stderr, "usage: bench_size_rounds ROUNDS SIZES_PER_ROUND same|new\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const int sizesPerRound = std::atoi(argv[2]);
    const bool newSizes = std::strcmp(argv[3], "new") == 0;
    Toolkit::install(app);
    const auto root = startTarvelo(Services::desktopFactories());
    QWidget* window = root->window();
    window->resize(1280, 800);
    window->activateWindow();
    rest(1500);
    Navigator& navigator = *root->navigator();
    for (int round = 0; round < rounds; ++round) {
        QRandomGenerator sizes(newSizes ? 1000 + round : 7);
        for (int i = 0; i < sizesPerRound; ++i) {
            window->resize(1 + int(sizes.bounded(4000)), 1 + int(sizes.bounded(3000)));
            rest(150);
            window->repaint();
            step(navigator, i);
            rest(600); // past the slide
        }
        while (navigator.pop())
            rest(400);
        window->resize(1280, 800);
        rest(2000);
        std::printf("%d %lld\n", round, static_cast<long long>(residentKb()));
        std::fflush(stdout);
    }
    return 0;
}

int main(int argc, char* argv[])
{
    return endProcess(runRounds(argc, argv)); // as the app ends, after its ordered shutdown
}
