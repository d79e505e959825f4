// The app's own start-up (services, root, welcome screen) up to the welcome screen's first paint.
#include "first_paint.h"

#include "app/my_app.h"
#include "app/splash_screen.h"
#include "app/startup.h"
#include "toolkit/navigator.h"
#include "toolkit/toolkit.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Toolkit::install(app);
    const auto window = startTarvelo(Services::desktopFactories());
    // The root paints in the frame that first shows the welcome screen.
    QuitAfterFirstPaint quit(window.get());
    return QApplication::exec();
}
