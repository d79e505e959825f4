#pragma once

#include "toolkit/theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QMarginsF>

class ElevationShadow;

// A filled, rounded push button that stands above the page: a painted shadow, hover and
// press feedback, a focus ring for keyboard users.
class RaisedButton : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RaisedButton)

public:
    // The defaults are the plain raised button: a light fill, dark text, a low shadow.
    struct Look {
        QColor fill = Theme::muted;
        QColor label = Theme::text;
        double radius = 4;
        double elevation = 2;
    };

    RaisedButton(const QString& text, const Look& look, QWidget* parent = nullptr);

    // Space around the label; the button is as large as its label plus this.
    void setPadding(const QMarginsF& padding);
    QMarginsF padding() const { return m_padding; }
    // A fixed width overrides the label's width plus padding.
    void setFixedLabelWidth(double width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Where the label is drawn, in the button's coordinates.
    QRectF labelRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateShadow();

    Look m_look;
    QMarginsF m_padding{16, 8, 16, 8};
    double m_fixedWidth = -1;
    ElevationShadow* m_shadow = nullptr;
};
