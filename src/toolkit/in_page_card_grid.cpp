#include "toolkit/in_page_card_grid.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

InPageCardGrid::InPageCardGrid(QWidget* parent)
    : CardGridView(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int InPageCardGrid::heightForWidth(int width) const
{
    return int(std::ceil(gridGeometry().contentHeight(width, itemCount())));
}

QSize InPageCardGrid::sizeHint() const
{
    return QSize(CardGridView::sizeHint().width(), heightForWidth(width()));
}

void InPageCardGrid::layOutContent(int items)
{
    // The height for a width changes with the number of rows only (setGridGeometry covers the
    // rest); asking the window to lay out again for nothing costs a frame's worth.
    if (items != m_laidOutItems) {
        m_laidOutItems = items;
        updateGeometry();
    }
}

void InPageCardGrid::showEvent(QShowEvent* event)
{
    CardGridView::showEvent(event);
    QTimer::singleShot(0, this, &InPageCardGrid::prefetchAll);
}

void InPageCardGrid::prefetchAll()
{
    const int items = itemCount();
    for (int item = 0; item < items; ++item) {
        const QModelIndex index = model()->index(item, 0, rootIndex());
        cardDelegate()->prefetch(index, gridGeometry().cellRect(contentWidth(), item),
                                 devicePixelRatioF());
    }
}

QAbstractScrollArea* InPageCardGrid::page() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            return area;
    }
    return nullptr;
}

void InPageCardGrid::mousePressEvent(QMouseEvent* event)
{
    if (QAbstractScrollArea* area = page(); area && event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_dragStartY = event->globalPosition().toPoint().y();
        m_dragStartValue = area->verticalScrollBar()->value();
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

void InPageCardGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (QAbstractScrollArea* area = page(); area && m_dragging) {
        const int moved = event->globalPosition().toPoint().y() - m_dragStartY;
        area->verticalScrollBar()->setValue(m_dragStartValue - moved);
    }
    event->accept();
}

void InPageCardGrid::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    viewport()->unsetCursor();
    event->accept();
}

void InPageCardGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void InPageCardGrid::wheelEvent(QWheelEvent* event)
{
    QAbstractScrollArea* area = page();
    if (!area) {
        event->ignore();
        return;
    }
    QScrollBar* bar = event->angleDelta().x() != 0 && event->angleDelta().y() == 0
                          ? area->horizontalScrollBar()
                          : area->verticalScrollBar();
    QCoreApplication::sendEvent(bar, event);
}
