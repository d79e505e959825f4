#include "toolkit/scrolling_card_grid.h"

#include "toolkit/feedback.h"
#include "toolkit/scroll_bars.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

ScrollingCardGrid::ScrollingCardGrid(QWidget* parent)
    : CardGridView(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(ScrollPerPixel);
    ScrollBars::makeSlim(this);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
}

void ScrollingCardGrid::activateCard(const QModelIndex& index)
{
    if (!index.isValid() || index.model() != model())
        return;
    setCurrentIndex(index);
    Q_EMIT cardActivated(index);
}

int ScrollingCardGrid::verticalOffset() const
{
    return verticalScrollBar()->value();
}

QStyle::State ScrollingCardGrid::cardState(const QModelIndex& index) const
{
    QStyle::State state;
    if (index == m_hovered)
        state |= QStyle::State_MouseOver;
    if (index == m_pressed && m_pressed == m_hovered)
        state |= QStyle::State_Sunken;
    if (index == currentIndex() && Feedback::showsFocusRing(this))
        state |= QStyle::State_HasFocus;
    return state;
}

void ScrollingCardGrid::layOutContent(int items)
{
    const GridGeometry& geometry = gridGeometry();
    const double content = geometry.contentHeight(contentWidth(), items);
    QScrollBar* bar = verticalScrollBar();
    int range = std::max(0, int(std::ceil(content)) - viewport()->height());
    // The bar shows only while there is something to scroll, and takes its width from the
    // cells: near the edge the narrower cells fit, the bar goes, the wider cells no longer
    // fit, the bar comes back, and so on for as long as the screen is shown. The whole
    // width (the bar's included) decides instead: if the cells do not fit at it, the bar
    // stays, with at least a pixel to scroll.
    const double wholeWidth = contentsRect().width();
    if (range == 0 && geometry.contentHeight(wholeWidth, items) > viewport()->height())
        range = 1;
    bar->setRange(0, range);
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(std::max(1, int(geometry.cellHeight(contentWidth()) / 4)));
}

void ScrollingCardGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const GridGeometry& geometry = gridGeometry();
    const QRectF cell = geometry.cellRect(contentWidth(), index.row());
    const int viewHeight = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    const double top = cell.top() - geometry.gapDown / 2;
    const double bottom = cell.bottom() + geometry.gapDown / 2;
    switch (hint) {
    case PositionAtTop:
        bar->setValue(int(top));
        break;
    case PositionAtBottom:
        bar->setValue(int(bottom - viewHeight));
        break;
    case PositionAtCenter:
        bar->setValue(int(cell.center().y() - viewHeight / 2.0));
        break;
    case EnsureVisible: {
        // A card taller than the view is shown from its top, and left alone while its top is
        // in view.
        const bool taller = bottom - top > viewHeight;
        if (top < bar->value())
            bar->setValue(int(top));
        else if (bottom > bar->value() + viewHeight && !taller)
            bar->setValue(int(std::ceil(bottom - viewHeight)));
        else if (taller && top >= bar->value() + viewHeight)
            bar->setValue(int(top));
        break;
    }
    }
}

QModelIndex ScrollingCardGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int count = itemCount();
    if (count == 0)
        return {};
    const GridGeometry& geometry = gridGeometry();
    const int columns = geometry.columns;
    const QModelIndex current = currentIndex();
    int item = current.isValid() ? current.row() : 0;
    const int rowsPerPage =
        std::max(1, int(viewport()->height() /
                        std::max(1.0, geometry.cellHeight(contentWidth()) + geometry.gapDown)));
    if (current.isValid()) {
        switch (action) {
        case MoveLeft:
        case MovePrevious:
            item = std::max(0, item - 1);
            break;
        case MoveRight:
        case MoveNext:
            item = std::min(count - 1, item + 1);
            break;
        case MoveUp:
            item = item >= columns ? item - columns : item;
            break;
        case MoveDown:
            item = item + columns < count ? item + columns : item;
            break;
        case MoveHome:
            item = 0;
            break;
        case MoveEnd:
            item = count - 1;
            break;
        case MovePageUp:
            item = std::max(item % columns, item - rowsPerPage * columns);
            break;
        case MovePageDown:
            item = std::min(count - 1, item + rowsPerPage * columns);
            break;
        }
    }
    return model()->index(item, 0, rootIndex());
}

void ScrollingCardGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = indexAt(event->position().toPoint());
    if (m_pressed.isValid()) {
        setCurrentIndex(m_pressed);
        viewport()->update(paintedArea(m_pressed));
    }
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void ScrollingCardGrid::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex released = indexAt(event->position().toPoint());
    const QPersistentModelIndex pressed = m_pressed;
    m_pressed = QPersistentModelIndex();
    if (pressed.isValid())
        viewport()->update(paintedArea(pressed));
    if (event->button() == Qt::LeftButton && pressed.isValid() && released == pressed)
        activateCard(pressed);
    event->accept();
}

void ScrollingCardGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A second click is a second press, not a second activation.
    mousePressEvent(event);
}

void ScrollingCardGrid::setHovered(const QModelIndex& index)
{
    if (index == m_hovered)
        return;
    if (m_hovered.isValid())
        viewport()->update(paintedArea(m_hovered));
    m_hovered = index;
    if (m_hovered.isValid())
        viewport()->update(paintedArea(m_hovered));
}

void ScrollingCardGrid::leaveEvent(QEvent* event)
{
    setHovered({});
    QAbstractItemView::leaveEvent(event);
}

bool ScrollingCardGrid::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverMove:
    case QEvent::HoverEnter: {
        const QModelIndex hovered = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
        if (hovered != m_hovered)
            viewport()->setCursor(hovered.isValid() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setHovered(hovered);
        break;
    }
    case QEvent::HoverLeave:
        setHovered({});
        break;
    default:
        break;
    }
    return CardGridView::viewportEvent(event);
}

void ScrollingCardGrid::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (currentIndex().isValid()) {
            if (!event->isAutoRepeat()) // a held key opens the card once
                activateCard(currentIndex());
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    CardGridView::keyPressEvent(event);
}

void ScrollingCardGrid::focusInEvent(QFocusEvent* event)
{
    if (!currentIndex().isValid() && itemCount() > 0) {
        const GridGeometry& geometry = gridGeometry();
        const QModelIndex first =
            indexAt(QPoint(int(geometry.insets.left()) + 1, int(geometry.insets.top()) + 1));
        selectionModel()->setCurrentIndex(first.isValid() ? first
                                                          : model()->index(0, 0, rootIndex()),
                                          QItemSelectionModel::NoUpdate);
    }
    CardGridView::focusInEvent(event);
    viewport()->update();
}

void ScrollingCardGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    CardGridView::currentChanged(current, previous);
    if (previous.isValid())
        viewport()->update(paintedArea(previous));
    if (current.isValid()) {
        viewport()->update(paintedArea(current));
        if (QAccessible::isActive() && hasFocus()) {
            QAccessibleEvent event(this, QAccessible::Focus);
            event.setChild(current.row());
            QAccessible::updateAccessibility(&event);
        }
    }
}
