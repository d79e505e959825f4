#include "toolkit/photo.h"

#include "toolkit/byte_cache.h"
#include "toolkit/icons.h"
#include "toolkit/theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace {
// The rounded shape of a photograph's area; taller than the area when only the top corners are
// round, so the bottom ones stay square.
QPainterPath photoShape(const QRectF& area, double radius, bool roundBottom)
{
    QPainterPath shape;
    shape.addRoundedRect(area.adjusted(0, 0, 0, roundBottom ? 0 : radius), radius, radius);
    return shape;
}

// A photograph cropped, scaled and shaped for one spot on the screen, kept so that painting it
// again (a scroll, a hover, a snapshot for a slide) is a plain copy of device pixels.
struct FrameKey {
    qint64 image;
    QSize size; // device pixels
    int radius; // device pixels
    bool roundBottom;
    bool cover;
    friend bool operator==(const FrameKey&, const FrameKey&) = default;
};
size_t qHash(const FrameKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.image, key.size.width(), key.size.height(), key.radius,
                      key.roundBottom, key.cover);
}

constexpr qsizetype kFrameCacheBytes = 24 * 1024 * 1024;

ByteCache<FrameKey, QPixmap>& frameCache()
{
    static ByteCache<FrameKey, QPixmap> cache(kFrameCacheBytes);
    return cache;
}

// The bytes of two screenfuls of this size.
qsizetype framesBytesFor(double width, double height, double ratio)
{
    return static_cast<qsizetype>(2 * 4 * width * height * ratio * ratio);
}

// Frames are reused from one paint to the next only if the cache holds every frame a paint
// shows: least recently used out first, a screenful larger than the cache would evict, frame
// by frame, exactly the ones the next paint needs, and every paint would shape every picture
// again (a large window's photographs alone are tens of MiB). So the cache holds two
// windows' worth of pixels of the window painted, and never less than its floor. It shrinks
// with the window: frames shaped for a larger one are not drawn again at the smaller size, and
// a window maximized once would otherwise hold their memory for the rest of the session.
// Other devices (a slide's snapshot, an image) only ever make it grow.
void fitFramesTo(const QWidget& window)
{
    frameCache().setMaxBytes(
        std::max(kFrameCacheBytes,
                 framesBytesFor(window.width(), window.height(), window.devicePixelRatioF())));
}

// The window whose paint last showed photographs: the cache is fitted to it.
QPointer<QWidget>& framesWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// Keeps the cache fitted to that window as it is resized, not only when it next paints a
// photograph: made smaller on a screen without photographs (the welcome screen, the sell form),
// it lets go of its larger frames at once.
class WindowSizeFollower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched == framesWindow())
            fitFramesTo(*framesWindow());
        return false;
    }
};

void makeRoomFor(const QPaintDevice& device)
{
    if (device.devType() == QInternal::Widget) { // logical pixels
        QWidget* window = static_cast<const QWidget&>(device).window();
        framesWindow() = window;
        fitFramesTo(*window);
        return;
    }
    const qsizetype bytes = framesBytesFor(device.width(), device.height(), 1);
    if (bytes > frameCache().maxBytes())
        frameCache().setMaxBytes(bytes);
}

QRectF fittedRect(const QRectF& area, QSizeF imageSize, bool cover)
{
    const double sx = area.width() / imageSize.width();
    const double sy = area.height() / imageSize.height();
    const QSizeF drawn = imageSize * (cover ? std::max(sx, sy) : std::min(sx, sy));
    return QRectF(area.center().x() - drawn.width() / 2, area.center().y() - drawn.height() / 2,
                  drawn.width(), drawn.height());
}

QPixmap makeFrame(const QImage& image, const FrameKey& key)
{
    // An opaque picture that fills a square-cornered frame needs no alpha: copied, not blended.
    const bool opaque = key.radius == 0 && key.cover && !image.hasAlphaChannel();
    QImage frame(key.size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), QSizeF(key.size));
    painter.drawImage(fittedRect(area, image.size(), key.cover), image);
    if (key.radius > 0) {
        // Clear what lies outside the rounded shape. Composition only touches the pixels a path
        // covers, so it is the outside that is painted, anti-aliased along the curve.
        QPainterPath outside;
        outside.addRect(area);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.fillPath(outside.subtracted(photoShape(area, key.radius, key.roundBottom)),
                         Qt::black);
    }
    painter.end();
    return QPixmap::fromImage(std::move(frame));
}

// Draws image into area through the frame cache; false when the painter's transform is more
// than a scale and a move, which the caller then handles.
bool paintFramed(QPainter& painter, const QRectF& area, const QImage& image,
                 const PhotoCorners& corners, bool cover)
{
    const QTransform transform = painter.deviceTransform();
    const double ratio = transform.m11();
    if (transform.type() > QTransform::TxScale || ratio <= 0 || transform.m22() != ratio)
        return false;
    // Snap the area to whole device pixels, so the frame lands unscaled.
    const QRectF mapped = transform.mapRect(area);
    const QPoint topLeft(qRound(mapped.left()), qRound(mapped.top()));
    const QSize size(qRound(mapped.right()) - topLeft.x(), qRound(mapped.bottom()) - topLeft.y());
    if (size.isEmpty())
        return true;
    const FrameKey key{image.cacheKey(), size, qRound(corners.radius * ratio), corners.roundBottom,
                       cover};
    QPixmap frame;
    if (const QPaintDevice* device = painter.device())
        makeRoomFor(*device);
    if (const QPixmap* cached = frameCache().find(key)) {
        frame = *cached;
    } else {
        frame = makeFrame(image, key);
        frameCache().insert(key, frame, bytesOf(frame));
    }
    frame.setDevicePixelRatio(ratio);
    const QPointF origin = transform.inverted().map(QPointF(topLeft));
    painter.drawPixmap(origin, frame);
    return true;
}
} // namespace

void followPhotoWindows(QCoreApplication& app)
{
    app.installEventFilter(new WindowSizeFollower(&app));
}

qsizetype photoFrameBytes()
{
    return frameCache().bytes();
}

qsizetype photoFrameCapacity()
{
    return frameCache().maxBytes();
}

void paintPhoto(QPainter& painter, const QRectF& area, const QImage& image, PhotoState state,
                const PhotoCorners& corners, bool cover)
{
    if (area.isEmpty())
        return;
    const bool ready = state == PhotoState::Ready && !image.isNull() && !image.size().isEmpty();
    const QSizeF imageSize = QSizeF(image.size()) / image.devicePixelRatio();
    if (ready) {
        // Fitted with square corners, the frame is just the picture's own rectangle.
        const bool fitted = !cover && corners.radius <= 0;
        const QRectF frameArea = fitted ? fittedRect(area, imageSize, false) : area;
        if (paintFramed(painter, frameArea, image, corners, cover || fitted))
            return;
    }
    // A placeholder, or a picture under a rotated or sheared painter: clip and scale as we go.
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    if (corners.radius > 0)
        painter.setClipPath(photoShape(area, corners.radius, corners.roundBottom),
                            Qt::IntersectClip);
    if (ready) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(fittedRect(area, imageSize, cover), image);
    } else {
        painter.fillRect(area, Theme::placeholder);
        if (state == PhotoState::Failed) {
            const double side = std::clamp(std::min(area.width(), area.height()) * 0.3, 12.0, 48.0);
            const QRectF icon(area.center().x() - side / 2, area.center().y() - side / 2, side,
                              side);
            Icons::paint(painter, Icons::Glyph::BrokenImage, icon, Theme::greyText);
        }
    }
    painter.restore();
}
