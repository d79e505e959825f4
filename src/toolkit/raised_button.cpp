#include "toolkit/raised_button.h"

#include "toolkit/elevation.h"
#include "toolkit/theme.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

RaisedButton::RaisedButton(const QString& text, const Look& look, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(look)
{
    setText(text);
    setAccessibleName(text);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    m_shadow = new ElevationShadow(this, look.radius, look.elevation);
    connect(this, &QAbstractButton::pressed, this, &RaisedButton::updateShadow);
    connect(this, &QAbstractButton::released, this, &RaisedButton::updateShadow);
}

void RaisedButton::setPadding(const QMarginsF& padding)
{
    m_padding = padding;
    updateGeometry();
    update();
}

void RaisedButton::setFixedLabelWidth(double width)
{
    m_fixedWidth = width;
    updateGeometry();
}

QSize RaisedButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const double width = m_fixedWidth >= 0 ? m_fixedWidth
                                           : metrics.horizontalAdvance(text()) + m_padding.left() +
                                                 m_padding.right();
    const double height = metrics.height() + m_padding.top() + m_padding.bottom();
    return QSize(qRound(width), qRound(height));
}

QRectF RaisedButton::labelRect() const
{
    return QRectF(rect()).marginsRemoved(m_padding);
}

void RaisedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(body, m_look.radius, m_look.radius);

    QColor fill = m_look.fill;
    if (!isEnabled())
        fill.setAlphaF(0.5);
    painter.fillPath(shape, fill);
    // Feedback as a veil of the label colour over the fill, as Material does.
    int veil = 0;
    if (isDown())
        veil = 40;
    else if (m_hovered)
        veil = 20;
    if (veil) {
        QColor overlay = m_look.label;
        overlay.setAlpha(veil);
        painter.fillPath(shape, overlay);
    }
    if (hasFocus() && m_focusFromKeyboard) {
        QPen pen(Theme::focus, 2);
        painter.setPen(pen);
        painter.drawRoundedRect(body.adjusted(1.5, 1.5, -1.5, -1.5), m_look.radius - 1.5,
                                m_look.radius - 1.5);
    }
    painter.setPen(m_look.label);
    painter.setFont(font());
    // The label may need more room than the padding leaves when the window is very small.
    const QRectF label = labelRect();
    painter.drawText(label.height() > 0 ? label : body, Qt::AlignCenter | Qt::TextSingleLine,
                     text());
}

void RaisedButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

void RaisedButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RaisedButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void RaisedButton::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    m_focusFromKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                          reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void RaisedButton::keyPressEvent(QKeyEvent* event)
{
    if (!m_focusFromKeyboard) {
        m_focusFromKeyboard = true;
        update();
    }
    QAbstractButton::keyPressEvent(event);
}

void RaisedButton::updateShadow()
{
    // Pressing lifts the button further, the Material response to a press.
    m_shadow->setElevation(isDown() ? m_look.elevation * 1.5 : m_look.elevation);
}
