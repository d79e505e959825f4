#pragma once

#include "services/registry.h"

#include <memory>

class MyApp;

// Qt's own texts (the text fields' context menu, the file dialog) in Spanish, the app's
// language, whatever the system's locale is. Once per process; says so if they are missing.
void installQtTranslations();

// Start-up as the host runs it: the platform services, the application-wide settings, and the
// window with MyApp as its content, shown.
std::unique_ptr<MyApp> startTarvelo(const Services::Factories& factories);

// What main returns once the application object has gone, its shutdown done in order (every
// thread of the app's own joined). On Windows the process ends right here, with status, and the
// DLLs' exit-time clean-up is skipped: Windows first ends the process's other threads wherever
// they are, and the MinGW runtime's clean-up in Qt6Core.dll may then wait for ever on a lock
// one of them held (docs/architecture.md, "Shutdown").
int endProcess(int status);
