/*
 * Draws the picture with vector calls in paint; image rasterises it into one square, and icon
 * collects seven such rasters, from 16 to 256 pixels, so that a fitting size is at hand wherever
 * it is shown.
 */
#include "app/app_icon.h"

#include "toolkit/icons.h"
#include "toolkit/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

void AppIcon::paint(QPainter& painter, double side)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::dark);
    painter.drawRoundedRect(QRectF(0, 0, side, side), side * 0.22, side * 0.22);

    // All sizes follow side: at 256 the corner radius is about 56 and the glyph is requested at
    // about 174.
    QPainterPath glyph = Icons::outline(Icons::Glyph::Storefront, side * 0.68);
    // The glyph's own box centred in the square.
    glyph.translate(QPointF(side / 2, side / 2) - glyph.boundingRect().center());
    painter.setBrush(Theme::onDark);
    painter.drawPath(glyph);
    painter.restore();
}

QImage AppIcon::image(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and paint leaves the corners untouched.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, side);
    return image;
}

QIcon AppIcon::icon()
{
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(image(side)));
    return icon;
}
