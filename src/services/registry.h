#pragma once

#include <functional>
#include <memory>

class FileSelector;
class ImagePicker;

// The process-wide platform services, registered once at start-up. The registry and each
// user of a service share it: a service replaced (install(), reset()) lives on while a user
// still holds it, so nothing is left pointing at a destroyed one.
namespace Services {
std::shared_ptr<FileSelector> fileSelector(); // null when its registration failed
std::shared_ptr<ImagePicker> imagePicker();   // null when its registration failed

struct Factories {
    std::function<std::unique_ptr<FileSelector>()> fileSelector;
    // Draws on the file selector registered just before it (which may be missing).
    std::function<std::unique_ptr<ImagePicker>(std::shared_ptr<FileSelector>)> imagePicker;
};
Factories desktopFactories();

// Registers the file selector, then the image picker, each on its own: a failure is caught,
// reported in one console line, and the next registration still runs.
void registerAll(const Factories& factories);
// For tests: installs replacements (or nothing) directly.
void install(std::unique_ptr<FileSelector> files, std::unique_ptr<ImagePicker> picker);
void reset();
} // namespace Services
