#include "toolkit/page_keys.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextEdit>

namespace {
// Follows the focus: watches the focused widget while it is inside the area.
class PageKeys : public QObject {
public:
    explicit PageKeys(QAbstractScrollArea* area)
        : QObject(area)
        , m_area(area)
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (m_watched)
                m_watched->removeEventFilter(this);
            m_watched = nullptr;
            if (now && m_area->isAncestorOf(now) && !isTextField(now)) {
                m_watched = now;
                now->installEventFilter(this);
            }
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool shift = modifiers == Qt::ShiftModifier;
        if (modifiers != Qt::NoModifier && !(shift && key->key() == Qt::Key_Space))
            return false;
        QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
        switch (key->key()) {
        case Qt::Key_PageDown:
            action = QAbstractSlider::SliderPageStepAdd;
            break;
        case Qt::Key_PageUp:
            action = QAbstractSlider::SliderPageStepSub;
            break;
        case Qt::Key_Down:
            action = QAbstractSlider::SliderSingleStepAdd;
            break;
        case Qt::Key_Up:
            action = QAbstractSlider::SliderSingleStepSub;
            break;
        case Qt::Key_Home:
            action = QAbstractSlider::SliderToMinimum;
            break;
        case Qt::Key_End:
            action = QAbstractSlider::SliderToMaximum;
            break;
        case Qt::Key_Space:
            if (qobject_cast<QAbstractButton*>(watched))
                return false; // it presses the button
            action =
                shift ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd;
            break;
        default:
            return false;
        }
        m_area->verticalScrollBar()->triggerAction(action);
        return true;
    }

private:
    static bool isTextField(const QWidget* widget)
    {
        return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
               qobject_cast<const QPlainTextEdit*>(widget);
    }

    QAbstractScrollArea* m_area;
    QPointer<QWidget> m_watched;
};
} // namespace

void scrollWithPageKeys(QAbstractScrollArea* area)
{
    new PageKeys(area);
}
