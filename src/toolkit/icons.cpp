#include "toolkit/icons.h"

#include "material_icons_codepoints.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QResource>

namespace {
QString fontFamily()
{
    static const QString family = [] {
        // Used in place when stored uncompressed: no copy of the font on the heap.
        const QResource resource(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QByteArray data =
            resource.compressionAlgorithm() == QResource::NoCompression
                ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                          resource.size())
                : resource.uncompressedData();
        const int id = QFontDatabase::addApplicationFontFromData(data);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            qWarning("Material Icons font could not be loaded; icons will be blank");
        return families.value(0);
    }();
    return family;
}

char32_t codepoint(Icons::Glyph glyph)
{
    switch (glyph) {
    case Icons::Glyph::Storefront:
        return MaterialIcons::storefront;
    case Icons::Glyph::AddAPhoto:
        return MaterialIcons::add_a_photo;
    case Icons::Glyph::AttachMoney:
        return MaterialIcons::attach_money;
    case Icons::Glyph::ArrowBack:
        return MaterialIcons::arrow_back;
    case Icons::Glyph::BrokenImage:
        return MaterialIcons::broken_image;
    }
    Q_UNREACHABLE();
}
} // namespace

void Icons::paint(QPainter& painter, Glyph glyph, const QRectF& rect, const QColor& color)
{
    QFont font(fontFamily());
    font.setPixelSize(qMax(1, qRound(qMin(rect.width(), rect.height()))));
    font.setStyleStrategy(QFont::PreferAntialias);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    const char32_t point = codepoint(glyph);
    painter.drawText(rect, Qt::AlignCenter, QString::fromUcs4(&point, 1));
    painter.restore();
}

// The same glyph, size, ratio and colour give the same pixmap, drawn once: an icon made of it
// is one picture however many pages show it. A QIcon keeps what it derives from a pixmap (its
// active and disabled looks, other sizes) in QPixmapCache, under the pixmap's own key; a new
// pixmap per page would leave a copy there for each page ever shown.
QPixmap Icons::pixmap(Glyph glyph, double logicalSize, double pixelRatio, const QColor& color)
{
    const int side = qMax(1, qRound(logicalSize * pixelRatio));
    const QString key = QStringLiteral("tarvelo-icon-%1-%2-%3-%4")
                            .arg(int(glyph))
                            .arg(side)
                            .arg(pixelRatio)
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'));
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = QPixmap(side, side);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paint(painter, glyph, QRectF(0, 0, side / pixelRatio, side / pixelRatio), color);
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QPainterPath Icons::outline(Glyph glyph, double pixelSize)
{
    QFont font(fontFamily());
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    QPainterPath path;
    const char32_t point = codepoint(glyph);
    path.addText(0, 0, font, QString::fromUcs4(&point, 1));
    return path;
}
