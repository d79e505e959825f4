#include "toolkit/theme.h"

#include <QGuiApplication>
#include <QScreen>

QFont Theme::font(double pixelSize, int weight)
{
    QFont font = QGuiApplication::font();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    font.setPointSizeF(qMax(1.0, pixelSize) * 72.0 / dpi);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}
