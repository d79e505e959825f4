#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

class QPainter;
class QRectF;

// Glyphs of the embedded Material Icons font.
namespace Icons {
enum class Glyph { Storefront, AddAPhoto, AttachMoney, ArrowBack, BrokenImage };

void paint(QPainter& painter, Glyph glyph, const QRectF& rect, const QColor& color);
QPixmap pixmap(Glyph glyph, double logicalSize, double pixelRatio, const QColor& color);
// The app's own icon: a storefront on a dark rounded square, drawn as shapes (so that it can
// also be written out as SVG). The same drawing makes the window icon and, at build time,
// the icon files that ship with the app.
void paintAppIcon(QPainter& painter, double side);
QImage appIconImage(int side);
QIcon appIcon();
} // namespace Icons
