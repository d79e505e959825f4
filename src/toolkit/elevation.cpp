#include "toolkit/elevation.h"

#include <QEvent>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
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

struct NinePatch {
    QPixmap pixmap;
    int margin = 0; // logical: corner size of the patch
};

const NinePatch& shadowPatch(double radius, double elevation, double pixelRatio)
{
    // Painted for every card of every frame: a cheap key, in hundredths.
    static QHash<quint64, NinePatch> cache;
    const auto hundredths = [](double value) {
        return quint64(std::llround(value * 100)) & 0xfffff;
    };
    const quint64 key =
        hundredths(radius) << 40 | hundredths(elevation) << 20 | hundredths(pixelRatio);
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;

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
        painter.setBrush(QColor(0, 0, 0, qBound(40, static_cast<int>(50 + elevation * 6), 110)));
        painter.drawRoundedRect(QRectF(pad, pad, logicalSide - 2 * pad, logicalSide - 2 * pad),
                                radius, radius);
    }
    // Only alpha is blurred: the colour is black, so premultiplied RGB stays zero.
    blurAlpha(image, static_cast<int>(std::lround(blurRadius(elevation) * pixelRatio / 2.0)));
    NinePatch patch{QPixmap::fromImage(image), corner};
    patch.pixmap.setDevicePixelRatio(pixelRatio);
    return *cache.insert(key, patch);
}
} // namespace

int Elevation::extent(double elevation)
{
    return static_cast<int>(std::ceil(blurRadius(elevation) * 1.6 + verticalOffset(elevation)));
}

void Elevation::paintShadow(QPainter& painter, const QRectF& surface, double radius,
                            double elevation)
{
    if (elevation <= 0 || surface.isEmpty())
        return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const NinePatch& patch = shadowPatch(radius, elevation, ratio);
    const int pad = extent(elevation);
    const QRect target = surface.adjusted(-pad, -pad, pad, pad)
                             .translated(0, verticalOffset(elevation))
                             .toAlignedRect();
    const QMargins margins(patch.margin, patch.margin, patch.margin, patch.margin);
    if (target.width() < 2 * patch.margin || target.height() < 2 * patch.margin) {
        painter.drawPixmap(target, patch.pixmap);
        return;
    }
    qDrawBorderPixmap(&painter, target, margins, patch.pixmap);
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
