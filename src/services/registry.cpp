/*
 * Keeps one shared file selector and one shared image picker for the process and hands out shared
 * copies of them. registerAll fills the two slots from factories, the selector first because the
 * picker is built on it; install and reset overwrite both slots directly.
 */
#include "services/registry.h"

#include "services/file_selector.h"
#include "services/image_picker.h"
#ifdef Q_OS_WIN
#include "services/windows_file_dialog.h"

#include <QGuiApplication>
#endif

#include <QtGlobal>

#include <exception>
#include <stdexcept>

namespace {
struct Slots {
    std::shared_ptr<FileSelector> files;
    std::shared_ptr<ImagePicker> picker;
};
Slots& slots()
{
    static Slots instance;
    return instance;
}

// The slot is assigned inside registration, after the factory has returned, so a factory that
// throws leaves the slot as it was. An empty std::function is caught here too, as
// std::bad_function_call.
template <typename Register> void attempt(const char* service, Register&& registration)
{
    try {
        registration();
    } catch (const std::exception& error) {
        qWarning("Failed to register the %s service: %s. The app may not work as expected.",
                 service, error.what());
    } catch (...) {
        qWarning("Failed to register the %s service: unknown error. The app may not work as "
                 "expected.",
                 service);
    }
}
} // namespace

std::shared_ptr<FileSelector> Services::fileSelector()
{
    return slots().files;
}

std::shared_ptr<ImagePicker> Services::imagePicker()
{
    return slots().picker;
}

Services::Factories Services::desktopFactories()
{
    Factories factories;
    // The platform is looked up when this factory runs, not when desktopFactories returns it.
    factories.fileSelector = []() -> std::unique_ptr<FileSelector> {
#ifdef Q_OS_WIN
        // Windows' own dialog where there are Windows' own windows (the suites draw offscreen).
        if (QGuiApplication::platformName() == QLatin1String("windows"))
            return std::make_unique<WindowsFileSelector>();
#endif
        return std::make_unique<DialogFileSelector>();
    };
    factories.imagePicker =
        [](std::shared_ptr<FileSelector> files) -> std::unique_ptr<ImagePicker> {
        // Thrown for attempt to report: if the file selector failed at start-up, this gives a
        // second warning and both slots stay null.
        if (!files)
            throw std::runtime_error("no file selector to show the picture dialog");
        return std::make_unique<DesktopImagePicker>(std::move(files));
    };
    return factories;
}

void Services::registerAll(const Factories& factories)
{
    attempt("file selection", [&] { slots().files = factories.fileSelector(); });
    attempt("image picking", [&] { slots().picker = factories.imagePicker(slots().files); });
}

void Services::install(std::unique_ptr<FileSelector> files, std::unique_ptr<ImagePicker> picker)
{
    slots().files = std::move(files);
    slots().picker = std::move(picker);
}

void Services::reset()
{
    install(nullptr, nullptr);
}
