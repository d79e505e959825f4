#include "toolkit/card.h"

#include "toolkit/elevation.h"
#include "toolkit/icons.h"
#include "toolkit/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
double textBlockHeight(const CardStyle& style, bool hasDetail)
{
    double height = 2 * style.textInset + QFontMetricsF(style.titleFont).height() + style.gap +
                    QFontMetricsF(style.subtitleFont).height();
    if (hasDetail)
        height += style.gap + QFontMetricsF(style.detailFont).height();
    return height;
}

void drawLine(QPainter& painter, double x, double& y, double width, const QFont& font,
              const QColor& color, const QString& text)
{
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(x, y, width, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text, Qt::ElideRight, width));
    y += metrics.height();
}
} // namespace

void paintPhoto(QPainter& painter, const QRectF& area, const QImage& image, PhotoState state,
                const QPainterPath* clip, bool cover)
{
    if (area.isEmpty())
        return;
    painter.save();
    if (clip)
        painter.setClipPath(*clip, Qt::IntersectClip);
    if (state == PhotoState::Ready && !image.isNull()) {
        const double imageRatio = image.devicePixelRatio();
        const QSizeF imageSize = QSizeF(image.size()) / imageRatio;
        const double scale =
            cover ? std::max(area.width() / imageSize.width(), area.height() / imageSize.height())
                  : std::min(area.width() / imageSize.width(), area.height() / imageSize.height());
        const QSizeF drawn = imageSize * scale;
        const QRectF target(area.center().x() - drawn.width() / 2,
                            area.center().y() - drawn.height() / 2, drawn.width(), drawn.height());
        painter.setClipRect(area, Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
    } else {
        painter.fillRect(area, Theme::placeholder);
        if (state == PhotoState::Failed) {
            const double side = std::clamp(std::min(area.width(), area.height()) * 0.3, 12.0, 48.0);
            const QRectF icon(area.center().x() - side / 2, area.center().y() - side / 2, side,
                              side);
            Icons::paint(painter, Icons::Glyph::BrokenImage, icon, Theme::mutedText);
        }
    }
    painter.restore();
}

QRectF cardPhotoRect(const QRectF& rect, const CardStyle& style, bool hasDetail)
{
    const double photoHeight = std::max(0.0, rect.height() - textBlockHeight(style, hasDetail));
    return QRectF(rect.x(), rect.y(), rect.width(), photoHeight);
}

void paintCard(QPainter& painter, const QRectF& rect, const CardStyle& style,
               const CardContent& content, CardInteraction interaction, bool focused)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double elevation =
        interaction == CardInteraction::Hovered ? style.elevation * 2 : style.elevation;
    Elevation::paintShadow(painter, rect, style.radius, elevation);

    QPainterPath shape;
    shape.addRoundedRect(rect, style.radius, style.radius);
    painter.fillPath(shape, Theme::surface);

    const bool hasDetail = !content.detail.isEmpty();
    const QRectF photo = cardPhotoRect(rect, style, hasDetail);
    // Rounded at the top with the card, square at the bottom.
    QPainterPath photoClip;
    photoClip.addRoundedRect(photo.adjusted(0, 0, 0, style.radius), style.radius, style.radius);
    QPainterPath bottom;
    bottom.addRect(photo);
    photoClip = photoClip.intersected(bottom);
    paintPhoto(painter, photo, content.photo, content.photoState, &photoClip);

    const double x = rect.x() + style.textInset;
    const double width = std::max(0.0, rect.width() - 2 * style.textInset);
    double y = photo.bottom() + style.textInset;
    painter.setClipPath(shape);
    drawLine(painter, x, y, width, style.titleFont, Theme::text, content.title);
    y += style.gap;
    drawLine(painter, x, y, width, style.subtitleFont, Theme::mutedText, content.subtitle);
    if (hasDetail) {
        y += style.gap;
        drawLine(painter, x, y, width, style.detailFont, Theme::text, content.detail);
    }
    painter.setClipping(false);

    if (interaction == CardInteraction::Pressed)
        painter.fillPath(shape, QColor(0, 0, 0, 28));
    else if (interaction == CardInteraction::Hovered)
        painter.fillPath(shape, QColor(0, 0, 0, 10));
    if (focused) {
        painter.setPen(QPen(Theme::focus, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), style.radius - 1, style.radius - 1);
    }
    painter.restore();
}
