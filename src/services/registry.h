#pragma once

#include <functional>
#include <memory>

class FileSelector;
class ImagePicker;

// The process-wide platform services, registered once at start-up.
namespace Services {
FileSelector* fileSelector(); // null when its registration failed
ImagePicker* imagePicker();   // null when its registration failed

struct Factories {
    std::function<std::unique_ptr<FileSelector>()> fileSelector;
    // Draws on the file selector registered just before it (which may be missing).
    std::function<std::unique_ptr<ImagePicker>(FileSelector*)> imagePicker;
};
Factories desktopFactories();

// Registers the file selector, then the image picker, each on its own: a failure is caught,
// reported in one console line, and the next registration still runs.
void registerAll(const Factories& factories);
// For tests: installs replacements (or nothing) directly.
void install(std::unique_ptr<FileSelector> files, std::unique_ptr<ImagePicker> picker);
void reset();
} // namespace Services
