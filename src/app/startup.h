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
