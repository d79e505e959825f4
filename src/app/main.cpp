#include "app/my_app.h"
#include "app/startup.h"
#include "toolkit/toolkit.h"

#include <QApplication>

#ifdef Q_OS_WIN
#include <cstdio>
#include <windows.h>

namespace {
// A Windows GUI program has no console of its own, and Qt sends its messages to the debugger
// when it sees none. Started with its error output sent somewhere (a file, a pipe), the app
// writes its console lines there; started from a console, it writes them to that console.
void connectConsole()
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        qputenv("QT_FORCE_STDERR_LOGGING", "1");
        return;
    }
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stderr);
        std::freopen("CONOUT$", "w", stdout);
    }
}
} // namespace
#endif

int main(int argc, char* argv[])
{
#ifdef Q_OS_WIN
    connectConsole(); // before the first message
#endif
    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Tarvelo"));
        QApplication::setApplicationDisplayName(QStringLiteral("Tarvelo"));
        QApplication::setApplicationVersion(QStringLiteral(TARVELO_VERSION));
        QApplication::setDesktopFileName(QStringLiteral(TARVELO_APP_ID));
        Toolkit::install(app);
        const auto window = startTarvelo(Services::desktopFactories());
        status = QApplication::exec();
    } // the window, then the application object, which ends the loader and the dialogs
    return endProcess(status);
}
