#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QPainter;
class QRectF;

// Glyphs of the embedded Material Icons font.
namespace Icons {
enum class Glyph { Storefront, AddAPhoto, AttachMoney, ArrowBack, BrokenImage };

void paint(QPainter& painter, Glyph glyph, const QRectF& rect, const QColor& color);
QPixmap pixmap(Glyph glyph, double logicalSize, double pixelRatio, const QColor& color);
QIcon appIcon();
} // namespace Icons
