#include "toolkit/theme.h"

#include "toolkit/screen_metrics.h"

#include <QGuiApplication>

// Qt turns points into pixels with the logical DPI of the screen a widget is on, so the points
// are worked out with that same screen's DPI, the one the window is on, not the primary
// screen's: on another screen the text would come out scaled by the ratio of the two.
QFont Theme::font(double pixelSize, int weight)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(qMax(1.0, pixelSize) * 72.0 / ScreenMetrics::current().logicalDpi);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}
