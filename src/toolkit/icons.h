#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPixmap>

class QPainter;
class QRectF;

// Glyphs of the embedded Material Icons font.
namespace Icons {
enum class Glyph { Storefront, AddAPhoto, AttachMoney, ArrowBack, BrokenImage };

void paint(QPainter& painter, Glyph glyph, const QRectF& rect, const QColor& color);
QPixmap pixmap(Glyph glyph, double logicalSize, double pixelRatio, const QColor& color);
// The glyph's outline at a font size of pixelSize, for drawing it as shapes (in SVG too).
QPainterPath outline(Glyph glyph, double pixelSize);
} // namespace Icons
