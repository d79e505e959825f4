#pragma once

#include <QIcon>
#include <QImage>

class QPainter;

// The app's own icon: a storefront on a dark rounded square, drawn as shapes (so that it can
// also be written out as SVG). The same drawing makes the window icon and, at build time, the
// icon files that ship with the app.
namespace AppIcon {
void paint(QPainter& painter, double side);
QImage image(int side);
QIcon icon();
} // namespace AppIcon
