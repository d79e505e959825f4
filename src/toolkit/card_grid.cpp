/*
 * Places cards by arithmetic, with no stored layout: a cell's rectangle follows from its item
 * number, the viewport's width and the GridGeometry, and indexAt does the same sums backwards.
 * Painting divides by the row pitch to go straight to the rows that meet the dirty area.
 * Subclasses supply layOutContent, which updateGeometries calls on a resize or a new geometry, and
 * can override the scroll offsets and the card states.
 */
#include "toolkit/card_grid.h"

#include "toolkit/elevation.h"
#include "toolkit/entry_model.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

CardGridView::CardGridView(QWidget* parent)
    : QAbstractItemView(parent)
    , m_delegate(new CardDelegate(this))
{
    // The view does not take ownership here; the delegate lives as the view's child. Painting
    // calls m_delegate directly, so setting another item delegate would not change how cards look.
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    connect(m_delegate, &CardDelegate::photoChanged, this, &CardGridView::repaintPhoto);
}

void CardGridView::setGridGeometry(const GridGeometry& geometry)
{
    m_geometry = geometry;
    // Two different calls: the first lays out the content within the view, the second tells the
    // parent's layout that the size this view wants may have changed.
    updateGeometries();
    updateGeometry();
    viewport()->update();
}

void CardGridView::setCardStyle(const CardStyle& style)
{
    m_delegate->setStyle(style);
    viewport()->update();
}

int CardGridView::itemCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

QRect CardGridView::visualRect(const QModelIndex& index) const
{
    // An index of another model has no place here and gets an empty rectangle. Below,
    // toAlignedRect rounds outwards, so a cell from 10.4 to 20.2 covers 10 to 21 and loses no part
    // of its edge.
    if (!index.isValid() || index.model() != model())
        return {};
    return m_geometry.cellRect(contentWidth(), index.row())
        .translated(-horizontalOffset(), -verticalOffset())
        .toAlignedRect();
}

int CardGridView::shadowReach() const
{
    // A hovered card is raised twice as high (paintCard); its focus ring lies inside it.
    return Elevation::extent(m_delegate->style().elevation * 2);
}

QRect CardGridView::paintedArea(const QModelIndex& index) const
{
    const int reach = shadowReach();
    return visualRect(index).adjusted(-reach, -reach, reach, reach);
}

QModelIndex CardGridView::indexAt(const QPoint& point) const
{
    if (!model())
        return {};
    const double width = contentWidth();
    const double cellW = m_geometry.cellWidth(width);
    const double cellH = m_geometry.cellHeight(width);
    if (cellW <= 0 || cellH <= 0)
        return {};
    const double x = point.x() + horizontalOffset() - m_geometry.insets.left();
    const double y = point.y() + verticalOffset() - m_geometry.insets.top();
    if (x < 0 || y < 0)
        return {};
    // The pitch is a cell and the gap after it. With cells 100 wide and gaps of 10, x = 215 falls
    // in column 1, 105 into it: past the cell, so in the gap.
    const int column = int(x / (cellW + m_geometry.gapAcross));
    const int row = int(y / (cellH + m_geometry.gapDown));
    if (column >= m_geometry.columns || x - column * (cellW + m_geometry.gapAcross) > cellW ||
        y - row * (cellH + m_geometry.gapDown) > cellH)
        return {}; // in a gap
    const int item = row * m_geometry.columns + column;
    // The last row may be part empty: of 7 items in 3 columns, row 2 holds item 6 alone, and a
    // point in its second cell finds nothing.
    return item < itemCount() ? model()->index(item, 0, rootIndex()) : QModelIndex();
}

void CardGridView::updateGeometries()
{
    layOutContent(itemCount());
    QAbstractItemView::updateGeometries();
}

void CardGridView::paintEvent(QPaintEvent* event)
{
    const int items = itemCount();
    const double width = contentWidth();
    const double pitch = m_geometry.cellHeight(width) + m_geometry.gapDown;
    if (items == 0 || pitch <= 0)
        return;
    QPainter painter(viewport());
    // Rows whose card or shadow meets the dirty area; nothing else is touched.
    const QRect dirty = event->rect();
    // Shadows spill into other rows, so the range is widened. With cells 100 high, gaps of 10, a
    // reach of 20 and no offset or inset, an area dirty from 225 down counts from 205 and takes in
    // row 1, whose shadow ends at 230.
    const double reach = shadowReach();
    const double top = dirty.top() + verticalOffset() - m_geometry.insets.top() - reach;
    const double bottom = dirty.bottom() + verticalOffset() - m_geometry.insets.top() + reach;
    const int firstRow = std::max(0, int(std::floor(top / pitch)));
    // Rounded down, not towards zero: when just the space above the cards is dirty, bottom can be
    // negative, and -5 / 110 must give row -1, which paints nothing, rather than row 0.
    const int lastRow = std::min(m_geometry.rowCount(items) - 1, int(std::floor(bottom / pitch)));

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = 0; column < m_geometry.columns; ++column) {
            const int item = row * m_geometry.columns + column;
            if (item >= items)
                break;
            const QModelIndex index = model()->index(item, 0, rootIndex());
            option.rect = visualRect(index);
            // Set afresh for each card: option is reused through the loop, and one card's hover or
            // focus would otherwise carry over to the next.
            option.state = QStyle::State_Enabled | cardState(index);
            m_delegate->paint(&painter, option, index);
        }
    }
}

void CardGridView::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

void CardGridView::repaintPhoto(const QUrl& url)
{
    // Repaint only the visible cards that show url.
    const int items = itemCount();
    const QRect view = viewport()->rect();
    const QModelIndex first = indexAt(QPoint(0, 0));
    // The first item of the top row in view. Where the corner lies in an inset or a gap, there is
    // no index and the scan starts at item 0, which takes more steps but repaints the same cards.
    const int start = first.isValid() ? first.row() - first.row() % m_geometry.columns : 0;
    for (int item = start; item < items; ++item) {
        const QModelIndex index = model()->index(item, 0, rootIndex());
        const QRect cell = visualRect(index);
        // Cells go down the page in item order, so the first one below the view ends the scan.
        if (cell.top() > view.bottom())
            break;
        if (cell.intersects(view) && index.data(EntryListModel::ImageUrlRole).toUrl() == url)
            viewport()->update(cell);
    }
}
