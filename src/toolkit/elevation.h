#pragma once

#include <QPointer>
#include <QWidget>

class QPainter;
class QColor;
class QRectF;

// Material-like elevation: a soft shadow under a rounded, opaque surface. The blurred shape is
// made once per (radius, elevation, pixel ratio) and drawn as a nine-patch without its centre
// (the surface hides it), so painting a shadow costs eight small blits whatever the size.
namespace Elevation {
// How far beyond the surface the shadow reaches, on each side.
int extent(double elevation);
void paintShadow(QPainter& painter, const QRectF& surface, double radius, double elevation);
// The shadow and the surface on it, filled with an opaque colour: the surface's rounded edge is
// cached with the shadow, so only a plain rectangle is filled per paint.
void paintSurface(QPainter& painter, const QRectF& surface, double radius, double elevation,
                  const QColor& fill);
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
