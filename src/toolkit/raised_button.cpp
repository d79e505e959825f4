#include "toolkit/raised_button.h"

#include "toolkit/elevation.h"
#include "toolkit/feedback.h"
#include "toolkit/key_activation.h"
#include "toolkit/theme.h"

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
    pressWithEnterToo(this);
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
    Feedback::paintVeil(painter, shape, Feedback::of(this, isDown()), m_look.label);
    if (Feedback::showsFocusRing(this))
        Feedback::paintFocusRing(painter, body, m_look.radius);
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

void RaisedButton::updateShadow()
{
    // Pressing lifts the button further, the Material response to a press.
    m_shadow->setElevation(isDown() ? m_look.elevation * 1.5 : m_look.elevation);
}
