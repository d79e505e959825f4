#pragma once

#include <QPointer>
#include <QWidget>

class QPainter;
class QRectF;

// Material-like elevation: a soft shadow under a rounded surface. The blurred shape is made
// once per (radius, elevation, pixel ratio) and drawn as a nine-patch, so painting a shadow
// costs nine pixmap blits whatever the surface's size.
namespace Elevation {
// How far beyond the surface the shadow reaches, on each side.
int extent(double elevation);
void paintShadow(QPainter& painter, const QRectF& surface, double radius, double elevation);
} // namespace Elevation

// Paints the shadow of a sibling widget from behind it, so the widget's own geometry stays
// exactly the surface's.
class ElevationShadow : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ElevationShadow)

public:
    ElevationShadow(QWidget* surface, double radius, double elevation);

    void setElevation(double elevation);
    double elevation() const { return m_elevation; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QPointer<QWidget> m_surface;
    double m_radius;
    double m_elevation;
};
