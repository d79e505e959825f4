#pragma once

#include <QColor>

class QCoreApplication;
class QPainter;
class QPainterPath;
class QRectF;
class QWidget;

// How every control answers the user, painted one way everywhere: a veil of the control's own
// ink over its shape while it is hovered or pressed, and a focus ring only while the keyboard
// is in use. The keyboard is in use from a key press until the next mouse press, as Qt's
// Qt::WA_KeyboardFocusChange on the window says (the style's State_KeyboardFocusChange); a
// control given the focus by the program (a screen pushed) shows no ring.
namespace Feedback {
enum class Interaction { None, Hovered, Pressed };

// Watches key and mouse presses across the process to know when the keyboard is in use
// (Toolkit::install calls it).
void watchInput(QCoreApplication& app);

// What widget shows now: pressed while down, hovered while under the mouse.
Interaction of(const QWidget* widget, bool down);
// Whether widget shows its focus ring now: it has the focus and the keyboard is in use.
bool showsFocusRing(const QWidget* widget);

void paintVeil(QPainter& painter, const QPainterPath& shape, Interaction interaction,
               const QColor& ink);
// A ring just inside rect, whose corners have the given radius.
void paintFocusRing(QPainter& painter, const QRectF& rect, double radius);
} // namespace Feedback
