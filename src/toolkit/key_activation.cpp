#include "toolkit/key_activation.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>

namespace {
// Hands the button Space for each Enter it is sent (the keypad's Enter too): Space presses a
// button under every platform theme, so the button's own handling (its pressed look, pressed()
// and released(), one click on the release) serves both keys, and the theme's Enter never
// reaches it.
class EnterAsSpace : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        QKeyEvent space(event->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                        key->isAutoRepeat());
        QCoreApplication::sendEvent(watched, &space);
        return true;
    }
};
} // namespace

void pressWithEnterToo(QAbstractButton* button)
{
    button->installEventFilter(new EnterAsSpace(button));
}
