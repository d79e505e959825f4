/*
 * Brings the app up to a shown window and ends the process afterwards. startTarvelo needs an
 * existing application object and keeps an order: services and translations come before the
 * window, since showing it builds the first screen. The caller owns the returned window and must
 * keep it while the event loop runs.
 */
#include "app/startup.h"

#include "app/app_icon.h"
#include "app/my_app.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

#ifdef Q_OS_WIN
#include <cstdio>
#include <windows.h>
#endif

// The flag is set only after a successful load, so later calls return at once, while a failed load
// is tried again.
void installQtTranslations()
{
    static bool installed = false;
    if (installed)
        return;
#ifdef TARVELO_EMBEDDED_QT_TRANSLATIONS
    // The Windows folder carries no Qt translations: the catalogue is built in.
    const QString folder = QStringLiteral(":/qt-translations");
#else
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_es"), folder)) {
        qWarning("Qt's Spanish texts (qtbase_es.qm) are not in %s: its menus and dialogs stay "
                 "in English",
                 qUtf8Printable(folder));
        return;
    }
    // From here the application object, as the parent, deletes the translator; on the failed path
    // above, the unique_ptr does.
    QCoreApplication::installTranslator(translator.release());
    installed = true;
}

std::unique_ptr<MyApp> startTarvelo(const Services::Factories& factories)
{
    Services::registerAll(factories);
    installQtTranslations();

    // English (United States) is the only locale the frame supports; the texts are Spanish.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    auto window = std::make_unique<MyApp>();
    window->setWindowTitle(QStringLiteral("Tarvelo"));
    window->setWindowIcon(AppIcon::icon());
    window->setMinimumSize(320, 240);
    // On a screen with 1366 × 728 available, nine tenths is 1229 × 655, and that replaces 1280 ×
    // 800.
    QSize size(1280, 800);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 0.9);
    window->resize(size);
    window->show();
    window->activateWindow();
    return window;
}

int endProcess(int status)
{
#ifdef Q_OS_WIN
    // TerminateProcess ends the process without flushing C streams or running static destructors,
    // so buffered output must be written out first.
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), UINT(status));
#endif
    return status;
}
