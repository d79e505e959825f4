#include "toolkit/elevation.h"

#include "toolkit/byte_cache.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>
#include <qdrawutil.h>

#include <cmath>

namespace {
double blurRadius(double elevation)
{
    return 1.0 + elevation * 0.9;
}
double verticalOffset(double elevation)
{
    return elevation * 0.5;
}

QColor shadowColour(double elevation)
{
    return QColor(0, 0, 0, qBound(40, static_cast<int>(50 + elevation * 6), 110));
}

int blurPasses(double elevation, double pixelRatio)
{
    return static_cast<int>(std::lround(blurRadius(elevation) * pixelRatio / 2.0));
}

// Three box blurs approximate a gaussian; only the alpha channel matters.
void blurAlpha(QImage& image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    std::vector<int> line(static_cast<size_t>(qMax(w, h)));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto at = [&](int i) -> uchar& {
                uchar* row = image.scanLine(horizontal ? o : i);
                return row[(horizontal ? i : o) * 4 + 3];
            };
            for (int i = 0; i < inner; ++i)
                line[static_cast<size_t>(i)] = at(i);
            int sum = 0;
            const int window = 2 * radius + 1;
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < inner) ? line[static_cast<size_t>(i)] : 0;
            for (int i = 0; i < inner; ++i) {
                at(i) = static_cast<uchar>(sum / window);
                const int add = i + radius + 1;
                const int drop = i - radius;
                sum += (add < inner) ? line[static_cast<size_t>(add)] : 0;
                sum -= (drop >= 0) ? line[static_cast<size_t>(drop)] : 0;
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

// The shadows' caches: a patch per radius, elevation and pixel ratio (a few KiB each), and the
// strips of the surface sizes on screen.
constexpr qsizetype kPatchCacheBytes = 1024 * 1024;
constexpr qsizetype kRingCacheBytes = 8 * 1024 * 1024;

struct NinePatch {
    QPixmap pixmap;
    int margin = 0; // logical: corner size of the patch
};

// Cache keys hold sizes in hundredths of a logical pixel: cheap to compare, and free of the
// noise in the last bits of a double.
qint64 hundredths(double value)
{
    return std::llround(value * 100);
}

QRect hundredths(const QRectF& rect)
{
    return QRect(int(hundredths(rect.x())), int(hundredths(rect.y())),
                 int(hundredths(rect.width())), int(hundredths(rect.height())));
}

const NinePatch& shadowPatch(double radius, double elevation, double pixelRatio)
{
    // Painted for every card of every frame: a cheap key.
    static ByteCache<quint64, NinePatch> cache(kPatchCacheBytes);
    const auto field = [](double value) { return quint64(hundredths(value)) & 0xfffff; };
    const quint64 key = field(radius) << 40 | field(elevation) << 20 | field(pixelRatio);
    if (const NinePatch* patch = cache.find(key))
        return *patch;

    const int pad = Elevation::extent(elevation);
    const int corner = pad + static_cast<int>(std::ceil(radius)) + 1;
    const int logicalSide = 2 * corner + 1;
    const int side = static_cast<int>(std::ceil(logicalSide * pixelRatio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(pixelRatio, pixelRatio);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadowColour(elevation));
        painter.drawRoundedRect(QRectF(pad, pad, logicalSide - 2 * pad, logicalSide - 2 * pad),
                                radius, radius);
    }
    // Only alpha is blurred: the colour is black, so premultiplied RGB stays zero.
    blurAlpha(image, blurPasses(elevation, pixelRatio));
    NinePatch patch{QPixmap::fromImage(image), corner};
    patch.pixmap.setDevicePixelRatio(pixelRatio);
    const qsizetype bytes = bytesOf(patch.pixmap);
    return cache.insert(key, std::move(patch), bytes);
}

// The shadow of one surface size (and, for paintSurface, the surface's rounded edge), cut into
// four strips around the surface: the centre lies under the opaque surface, so the shadow is
// never painted there, and the strips are copied unscaled. Grids repaint many surfaces of one
// size, so a handful of rings serve a whole screen.
struct ShadowRing {
    QPixmap top, bottom, left, right;
    double margin = 0; // logical thickness of the strips
    QPixmap whole;     // instead of the strips, for a surface too small to hold them
};

struct RingKey {
    qint64 radius, elevation, ratio; // hundredths
    QRgb fill;                       // transparent: the shadow alone
    QSize size;                      // of the shadow, logical
    QRect surface;                   // within the shadow, hundredths of a logical pixel
    bool operator==(const RingKey&) const = default;
};
size_t qHash(const RingKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.radius, key.elevation, key.ratio, key.fill, key.size.width(),
                      key.size.height(), key.surface.x(), key.surface.y(), key.surface.width(),
                      key.surface.height());
}

qsizetype bytesOf(const ShadowRing& ring)
{
    return bytesOf(ring.top) + bytesOf(ring.bottom) + bytesOf(ring.left) + bytesOf(ring.right) +
           bytesOf(ring.whole);
}

// The shadow of a surface smaller than the nine-patch's two corners (a short button): its own
// shape blurred, as the patch is, rather than the patch squeezed, which would stretch the
// corners' fade along the edges.
QPixmap wholeShadow(const RingKey& key, double elevation, double ratio)
{
    const QSize size = key.size;
    QImage image(qCeil(size.width() * ratio), qCeil(size.height() * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        const QRectF surface(key.surface.x() / 100.0, key.surface.y() / 100.0,
                             key.surface.width() / 100.0, key.surface.height() / 100.0);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadowColour(elevation));
        painter.drawRoundedRect(surface.translated(0, verticalOffset(elevation)),
                                key.radius / 100.0, key.radius / 100.0);
    }
    blurAlpha(image, blurPasses(elevation, ratio));
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// Whether a shadow of this logical size is too small for the four strips: on the device, the
// side strips between the corners (or the top and bottom ones) would have no pixels left, a
// case that whole pixels make depend on the ratio (a 20 px shadow with 10 px corners at 1.01).
bool tooSmallForStrips(QSize size, int margin, double ratio)
{
    const int m = qCeil(margin * ratio);
    return qCeil(size.width() * ratio) <= 2 * m || qCeil(size.height() * ratio) <= 2 * m;
}

const ShadowRing& shadowRing(const NinePatch& patch, const RingKey& key, const QRectF& surface,
                             double ratio)
{
    // Sizes come and go while a window is resized: the most recent ones stay.
    static ByteCache<RingKey, ShadowRing> cache(kRingCacheBytes);
    if (const ShadowRing* ring = cache.find(key))
        return *ring;
    const auto keep = [&](ShadowRing ring) -> const ShadowRing& {
        const qsizetype bytes = bytesOf(ring);
        return cache.insert(key, std::move(ring), bytes);
    };
    if (tooSmallForStrips(key.size, patch.margin, ratio)) {
        ShadowRing ring;
        ring.whole = wholeShadow(key, key.elevation / 100.0, ratio);
        return keep(std::move(ring));
    }

    // Each strip is painted on its own, the nine-patch stretched over the whole size and the
    // surface's edge laid over it, both clipped to the strip: no image of the whole size (a
    // surface can be most of the window) is ever made.
    const QSize size = key.size;
    const QSize device(qCeil(size.width() * ratio), qCeil(size.height() * ratio));
    const int m = qCeil(patch.margin * ratio);
    const auto strip = [&](const QRect& area) {
        QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.translate(-area.topLeft());
            painter.scale(ratio, ratio);
            // The source margins are in the patch's own pixels, not logical ones.
            const int source = qRound(patch.margin * patch.pixmap.devicePixelRatio());
            qDrawBorderPixmap(&painter, QRect(QPoint(0, 0), size),
                              QMargins(patch.margin, patch.margin, patch.margin, patch.margin),
                              patch.pixmap, patch.pixmap.rect(),
                              QMargins(source, source, source, source));
            if (qAlpha(key.fill) != 0) {
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor::fromRgba(key.fill));
                painter.drawRoundedRect(surface, key.radius / 100.0, key.radius / 100.0);
            }
        }
        QPixmap pixmap = QPixmap::fromImage(std::move(image));
        pixmap.setDevicePixelRatio(ratio);
        return pixmap;
    };
    ShadowRing ring;
    ring.margin = m / ratio;
    ring.top = strip(QRect(0, 0, device.width(), m));
    ring.bottom = strip(QRect(0, device.height() - m, device.width(), m));
    ring.left = strip(QRect(0, m, m, device.height() - 2 * m));
    ring.right = strip(QRect(device.width() - m, m, m, device.height() - 2 * m));
    return keep(std::move(ring));
}

void paintRaised(QPainter& painter, const QRectF& surface, double radius, double elevation,
                 const QColor& fill)
{
    if (surface.isEmpty())
        return;
    const bool filled = fill.alpha() != 0;
    const auto plainFill = [&] {
        QPainterPath shape;
        shape.addRoundedRect(surface, radius, radius);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shape, fill);
        painter.restore();
    };
    if (elevation <= 0) {
        if (filled)
            plainFill();
        return;
    }
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const NinePatch& patch = shadowPatch(radius, elevation, ratio);
    const int pad = Elevation::extent(elevation);
    const QRect target = surface.adjusted(-pad, -pad, pad, pad)
                             .translated(0, verticalOffset(elevation))
                             .toAlignedRect();
    const bool small = tooSmallForStrips(target.size(), patch.margin, ratio);
    // The strips hold the surface's corners only while the shadow's offset stays inside them.
    const bool surfaceInRing = filled && !small && verticalOffset(elevation) < radius;
    if (filled && !surfaceInRing) {
        paintRaised(painter, surface, radius, elevation, Qt::transparent);
        plainFill();
        return;
    }
    // The strips are whole device pixels: lay them from a point on the device's grid, so that
    // the surface's edge baked into them lands where a direct fill would put it.
    QPointF origin = target.topLeft();
    if (painter.deviceTransform().type() <= QTransform::TxScale) {
        const QPointF onDevice = painter.deviceTransform().map(origin);
        origin = painter.deviceTransform().inverted().map(
            QPointF(std::round(onDevice.x()), std::round(onDevice.y())));
    }
    const QRectF local = surface.translated(-origin);
    const RingKey key{hundredths(radius), hundredths(elevation),
                      hundredths(ratio),  surfaceInRing ? fill.rgba() : QRgb(0),
                      target.size(),      hundredths(local)};
    const ShadowRing& ring = shadowRing(patch, key, local, ratio);
    if (small) {
        painter.drawPixmap(origin, ring.whole);
        return;
    }
    const double m = ring.margin;
    // The far strips where they were cut from: the whole ring is whole device pixels, so at a
    // fractional ratio it can be a little larger than the target.
    const double farRight = origin.x() + ring.top.width() / ratio - m;
    const double farBottom = origin.y() + (ring.left.height() + ring.top.height()) / ratio;
    painter.drawPixmap(origin, ring.top);
    painter.drawPixmap(QPointF(origin.x(), origin.y() + m), ring.left);
    painter.drawPixmap(QPointF(farRight, origin.y() + m), ring.right);
    painter.drawPixmap(QPointF(origin.x(), farBottom), ring.bottom);
    if (surfaceInRing) {
        // The rest is plain surface; one pixel of overlap with the strips (surface there too)
        // leaves no seam at fractional pixel ratios.
        const QRectF inner = QRectF(target).adjusted(m - 1, m - 1, 1 - m, 1 - m);
        if (!inner.isEmpty())
            painter.fillRect(inner, fill);
    }
}
} // namespace

int Elevation::extent(double elevation)
{
    return static_cast<int>(std::ceil(blurRadius(elevation) * 1.6 + verticalOffset(elevation)));
}

void Elevation::paintShadow(QPainter& painter, const QRectF& surface, double radius,
                            double elevation)
{
    paintRaised(painter, surface, radius, elevation, Qt::transparent);
}

void Elevation::paintSurface(QPainter& painter, const QRectF& surface, double radius,
                             double elevation, const QColor& fill)
{
    paintRaised(painter, surface, radius, elevation, fill);
}

ElevationShadow::ElevationShadow(QWidget* surface, double radius, double elevation)
    : QWidget(surface->parentWidget())
    , m_surface(surface)
    , m_radius(radius)
    , m_elevation(elevation)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    surface->installEventFilter(this);
    follow();
}

void ElevationShadow::setElevation(double elevation)
{
    if (qFuzzyCompare(m_elevation, elevation))
        return;
    m_elevation = elevation;
    follow();
    update();
}

void ElevationShadow::paintEvent(QPaintEvent*)
{
    if (!m_surface)
        return;
    QPainter painter(this);
    const QRectF surface(m_surface->geometry().translated(-pos()));
    Elevation::paintShadow(painter, surface, m_radius, m_elevation);
}

bool ElevationShadow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_surface) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ElevationShadow::follow()
{
    QWidget* parent = m_surface ? m_surface->parentWidget() : nullptr;
    if (!parent) {
        hide();
        return;
    }
    if (parentWidget() != parent)
        setParent(parent);
    const int pad = Elevation::extent(m_elevation) + static_cast<int>(std::ceil(m_elevation));
    setGeometry(m_surface->geometry().adjusted(-pad, -pad, pad, pad));
    setVisible(m_surface->isVisibleTo(parent));
    stackUnder(m_surface);
}
