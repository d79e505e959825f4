#pragma once

#include "services/registry.h"

#include <memory>

class MyApp;

// Start-up as the host runs it: the platform services, the application-wide settings, and the
// window with MyApp as its content, shown.
std::unique_ptr<MyApp> startTarvelo(const Services::Factories& factories);
