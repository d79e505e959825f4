#pragma once

#include <QImage>

class QCoreApplication;
class QPainter;
class QRectF;

// What a photograph's area shows.
enum class PhotoState { Loading, Ready, Failed };

// The rounding of a photograph's area: radius 0 is square.
struct PhotoCorners {
    double radius = 0;
    bool roundBottom = true; // false: only the top corners are round
};

// Paints a photograph into area: the picture cropped to cover it (or, with cover false, fitted
// inside it), a calm placeholder while it loads, a clear "unavailable" sign when it failed.
// The shaped, scaled picture is cached per size, so repainting it is a copy of pixels.
void paintPhoto(QPainter& painter, const QRectF& area, const QImage& image, PhotoState state,
                const PhotoCorners& corners = {}, bool cover = true);

// The bytes of shaped pictures kept now, and the most the cache may keep: at least 24 MiB, and
// room for two screenfuls of the window that last painted photographs (other paint devices only
// make it grow). The cache follows that window's size as it is resized, once
// followPhotoWindows has run (Toolkit::install calls it); a paint sets nothing up.
qsizetype photoFrameBytes();
qsizetype photoFrameCapacity();
void followPhotoWindows(QCoreApplication& app);
