/*
 * Computes cell sizes and positions from the grid's width alone; columns must be at least 1, as it
 * is a divisor.
 */
#include "toolkit/grid_geometry.h"

#include <algorithm>

double GridGeometry::cellWidth(double width) const
{
    // Three columns in 320 with side insets of 10 and gaps of 6 leave 288, so 96 each.
    const double free = width - insets.left() - insets.right() - gapAcross * (columns - 1);
    return std::max(0.0, free / columns);
}

double GridGeometry::contentHeight(double width, int items) const
{
    const int rows = rowCount(items);
    // Otherwise (rows - 1) would subtract a gap.
    if (rows == 0)
        return insets.top() + insets.bottom();
    return insets.top() + rows * cellHeight(width) + (rows - 1) * gapDown + insets.bottom();
}

QRectF GridGeometry::cellRect(double width, int item) const
{
    const int row = item / columns;
    const int column = item % columns;
    const double w = cellWidth(width);
    const double h = cellHeight(width);
    return QRectF(insets.left() + column * (w + gapAcross), insets.top() + row * (h + gapDown), w,
                  h);
}
