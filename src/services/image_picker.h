#pragma once

#include "services/file_selector.h"

#include <QStringList>

#include <memory>

#include <optional>

// What a screen asks of the image picker.
struct PickImageRequest {
    enum class Source { Gallery, Camera };
    enum class Camera { Rear, Front };
    Source source = Source::Gallery;
    std::optional<int> maxWidth;  // none: no limit
    std::optional<int> maxHeight; // none: no limit
    int quality = 100;            // percent: no reduction
    bool requestFullMetadata = true;
    Camera preferredCamera = Camera::Rear;
};

// Lets the user choose one picture; answers with its path, or nothing on cancel.
class ImagePicker {
public:
    virtual ~ImagePicker() = default;
    virtual void pickImage(const PickImageRequest& request, QWidget* context,
                           FileAnswer answer) = 0;

    // The picture files offered: label and extensions (lower case, any case accepted).
    static QString filterLabel();
    static const QStringList& extensions();
    static bool hasImageExtension(const QString& path);
};

// On the desktop, a file-open dialog with one "Images" filter, shown by the file selector it
// was made with (which it keeps alive).
class DesktopImagePicker final : public ImagePicker {
public:
    explicit DesktopImagePicker(std::shared_ptr<FileSelector> files);
    void pickImage(const PickImageRequest& request, QWidget* context, FileAnswer answer) override;

private:
    std::shared_ptr<FileSelector> m_files;
};
