#pragma once

#include <QMarginsF>
#include <QRectF>

// Where the cells of a fixed-column grid lie.
struct GridGeometry {
    int columns = 3;
    double gapAcross = 0;
    double gapDown = 0;
    double cellAspect = 1; // width / height
    QMarginsF insets;

    double cellWidth(double width) const;
    double cellHeight(double width) const { return cellWidth(width) / cellAspect; }
    int rowCount(int items) const { return (items + columns - 1) / columns; }
    double contentHeight(double width, int items) const;
    // The cell of item in a grid of width, with the content's top at 0.
    QRectF cellRect(double width, int item) const;
};
