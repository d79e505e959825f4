#include "app/startup.h"

#include "app/app_icon.h"
#include "app/my_app.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

std::unique_ptr<MyApp> startTarvelo(const Services::Factories& factories)
{
    Services::registerAll(factories);

    // English (United States) is the only locale the frame supports; the texts are Spanish.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    auto window = std::make_unique<MyApp>();
    window->setWindowTitle(QStringLiteral("Tarvelo"));
    window->setWindowIcon(AppIcon::icon());
    window->setMinimumSize(320, 240);
    QSize size(1280, 800);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 0.9);
    window->resize(size);
    window->show();
    window->activateWindow();
    return window;
}
