/*
 * Keeps the keyboard-in-use mark as an attribute of each window: one application-wide event filter
 * writes it and showsFocusRing reads it back, so controls hold no such state themselves. The paint
 * functions save and restore the painter around their changes, leaving the caller's pen, brush and
 * hints as they were.
 */
#include "toolkit/feedback.h"

#include "toolkit/theme.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace {
// Marks the window the keyboard is used in, and clears the mark on a mouse press; the focused
// control repaints when its ring comes or goes.
class InputWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // An application filter also sees events of objects that are not widgets, such as QWindow;
        // the cast below relies on this check.
        if ((type == QEvent::KeyPress || type == QEvent::MouseButtonPress) &&
            watched->isWidgetType()) {
            QWidget* window = static_cast<QWidget*>(watched)->window();
            const bool keyboard = type == QEvent::KeyPress;
            // Acts only when the mark changes, so typing on does not repaint the control at every
            // key.
            if (window->testAttribute(Qt::WA_KeyboardFocusChange) != keyboard) {
                window->setAttribute(Qt::WA_KeyboardFocusChange, keyboard);
                if (QWidget* focused = window->focusWidget()) {
                    focused->update();
                    // A view paints in its viewport.
                    for (QWidget* child :
                         focused->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                        child->update();
                }
            }
        }
        // The event is only observed: the base class returns false and it goes on to its receiver.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void Feedback::watchInput(QCoreApplication& app)
{
    // The application is the watcher's parent and deletes it.
    app.installEventFilter(new InputWatcher(&app));
}

Feedback::Interaction Feedback::of(const QWidget* widget, bool down)
{
    if (down)
        return Interaction::Pressed;
    return widget->underMouse() ? Interaction::Hovered : Interaction::None;
}

bool Feedback::showsFocusRing(const QWidget* widget)
{
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void Feedback::paintVeil(QPainter& painter, const QPainterPath& shape, Interaction interaction,
                         const QColor& ink)
{
    // The Material state layers: 8 % of the ink while hovered, 16 % while pressed.
    double opacity = 0;
    if (interaction == Interaction::Hovered)
        opacity = 0.08;
    else if (interaction == Interaction::Pressed)
        opacity = 0.16;
    if (opacity == 0)
        return;
    QColor veil = ink;
    // Replaces the ink's own alpha rather than multiplying it.
    veil.setAlphaF(float(opacity));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, veil);
    painter.restore();
}

void Feedback::paintFocusRing(QPainter& painter, const QRectF& rect, double radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::focus, 2));
    painter.setBrush(Qt::NoBrush);
    // Half of the 2-pixel pen falls on each side of the path, so an inset of 1 puts the ring's
    // outer edge on rect. A radius of 8 becomes 7 to keep the corners concentric, and a radius of
    // 0 stays 0.
    const double inset = 1;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset),
                            std::max(0.0, radius - inset), std::max(0.0, radius - inset));
    painter.restore();
}
