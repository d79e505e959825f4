/*
 * Paints a card in layers: the raised surface with its shadow, the photograph at the top, two or
 * three text lines under it, then the veil of the interaction and the focus ring over them. The
 * height of the texts follows from the style alone, not from their words, so cardPhotoRect can
 * tell the photograph's area before anything is painted, and an image can be asked for at that
 * size.
 */
#include "toolkit/card.h"

#include "toolkit/elevation.h"
#include "toolkit/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace {
// Insets above and below the lines, a gap between them. With an inset of 8, a gap of 4 and fonts
// 20, 16 and 16 high: 16 + 20 + 4 + 16 = 56, or 76 with the detail line.
double textBlockHeight(const CardStyle& style, bool hasDetail)
{
    double height = 2 * style.textInset + QFontMetricsF(style.titleFont).height() + style.gap +
                    QFontMetricsF(style.subtitleFont).height();
    if (hasDetail)
        height += style.gap + QFontMetricsF(style.detailFont).height();
    return height;
}

// Leaves y at the bottom of the line, so the caller adds just the gap. These steps must add up to
// textBlockHeight, or the texts no longer fit the room left under the photograph.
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

QRectF cardPhotoRect(const QRectF& rect, const CardStyle& style, bool hasDetail)
{
    // A card shorter than its texts gets a photograph of no height, not a negative one.
    const double photoHeight = std::max(0.0, rect.height() - textBlockHeight(style, hasDetail));
    return QRectF(rect.x(), rect.y(), rect.width(), photoHeight);
}

void paintCard(QPainter& painter, const QRectF& rect, const CardStyle& style,
               const CardContent& content, Feedback::Interaction interaction, bool focusRing)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A pressed card drops back to the resting elevation: 4, then 8 under the pointer, then 4
    // again.
    const double elevation =
        interaction == Feedback::Interaction::Hovered ? style.elevation * 2 : style.elevation;
    Elevation::paintSurface(painter, rect, style.radius, elevation, Theme::surface);

    QPainterPath shape;
    shape.addRoundedRect(rect, style.radius, style.radius);

    const bool hasDetail = !content.detail.isEmpty();
    const QRectF photo = cardPhotoRect(rect, style, hasDetail);
    // Rounded at the top with the card, square at the bottom.
    paintPhoto(painter, photo, content.photo, content.photoState, {style.radius, false});

    const double x = rect.x() + style.textInset;
    const double width = std::max(0.0, rect.width() - 2 * style.textInset);
    double y = photo.bottom() + style.textInset;
    // In a card too short for its texts, the lines are cut off at its edge.
    painter.setClipRect(rect);
    drawLine(painter, x, y, width, style.titleFont, Theme::text, content.title);
    y += style.gap;
    drawLine(painter, x, y, width, style.subtitleFont, Theme::greyText, content.subtitle);
    if (hasDetail) {
        y += style.gap;
        drawLine(painter, x, y, width, style.detailFont, Theme::text, content.detail);
    }
    painter.setClipping(false);

    Feedback::paintVeil(painter, shape, interaction, Theme::text);
    if (focusRing)
        Feedback::paintFocusRing(painter, rect, style.radius);
    painter.restore();
}
