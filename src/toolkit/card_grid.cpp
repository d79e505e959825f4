#include "toolkit/card_grid.h"

#include "toolkit/elevation.h"
#include "toolkit/entry_model.h"
#include "toolkit/image_loader.h"
#include "toolkit/scroll_bars.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

CardGridView::CardGridView(Mode mode, QWidget* parent)
    : QAbstractItemView(parent)
    , m_mode(mode)
    , m_delegate(new CardDelegate(this))
{
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerPixel);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    connect(m_delegate, &CardDelegate::photoChanged, this, &CardGridView::repaintPhoto);

    if (mode == Mode::ShrinkWrap) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::NoFocus);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        ScrollBars::makeSlim(this);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        viewport()->setAttribute(Qt::WA_Hover);
    }
}

void CardGridView::setGridGeometry(const GridGeometry& geometry)
{
    m_geometry = geometry;
    updateGeometries();
    updateGeometry();
    viewport()->update();
}

void CardGridView::setCardStyle(const CardStyle& style)
{
    m_delegate->setStyle(style);
    viewport()->update();
}

double CardGridView::contentWidth() const
{
    return viewport()->width();
}

int CardGridView::verticalOffset() const
{
    return m_mode == Mode::Scrolling ? verticalScrollBar()->value() : 0;
}

QRect CardGridView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model())
        return {};
    return m_geometry.cellRect(contentWidth(), index.row())
        .translated(-horizontalOffset(), -verticalOffset())
        .toAlignedRect();
}

void CardGridView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (m_mode != Mode::Scrolling || !index.isValid())
        return;
    const QRectF cell = m_geometry.cellRect(contentWidth(), index.row());
    const int viewHeight = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    const double top = cell.top() - m_geometry.gapDown / 2;
    const double bottom = cell.bottom() + m_geometry.gapDown / 2;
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
    const int column = int(x / (cellW + m_geometry.gapAcross));
    const int row = int(y / (cellH + m_geometry.gapDown));
    if (column >= m_geometry.columns || x - column * (cellW + m_geometry.gapAcross) > cellW ||
        y - row * (cellH + m_geometry.gapDown) > cellH)
        return {}; // in a gap
    const int item = row * m_geometry.columns + column;
    return item < model()->rowCount(rootIndex()) ? model()->index(item, 0, rootIndex())
                                                 : QModelIndex();
}

int CardGridView::heightForWidth(int width) const
{
    const int items = model() ? model()->rowCount(rootIndex()) : 0;
    return int(std::ceil(m_geometry.contentHeight(width, items)));
}

QSize CardGridView::sizeHint() const
{
    if (m_mode == Mode::ShrinkWrap)
        return QSize(QAbstractItemView::sizeHint().width(), heightForWidth(width()));
    return QAbstractItemView::sizeHint();
}

QModelIndex CardGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int count = model() ? model()->rowCount(rootIndex()) : 0;
    if (count == 0)
        return {};
    const int columns = m_geometry.columns;
    const QModelIndex current = currentIndex();
    int item = current.isValid() ? current.row() : 0;
    const int rowsPerPage =
        std::max(1, int(viewport()->height() /
                        std::max(1.0, m_geometry.cellHeight(contentWidth()) + m_geometry.gapDown)));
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

void CardGridView::updateGeometries()
{
    const int items = model() ? model()->rowCount(rootIndex()) : 0;
    if (m_mode == Mode::Scrolling) {
        const double content = m_geometry.contentHeight(contentWidth(), items);
        QScrollBar* bar = verticalScrollBar();
        int range = std::max(0, int(std::ceil(content)) - viewport()->height());
        // The bar shows only while there is something to scroll, and takes its width from the
        // cells: near the edge the narrower cells fit, the bar goes, the wider cells no longer
        // fit, the bar comes back, and so on for as long as the screen is shown. The whole
        // width (the bar's included) decides instead: if the cells do not fit at it, the bar
        // stays, with at least a pixel to scroll.
        const double wholeWidth = contentsRect().width();
        if (range == 0 && m_geometry.contentHeight(wholeWidth, items) > viewport()->height())
            range = 1;
        bar->setRange(0, range);
        bar->setPageStep(viewport()->height());
        bar->setSingleStep(std::max(1, int(m_geometry.cellHeight(contentWidth()) / 4)));
    } else if (items != m_wrappedItems) {
        // The height for a width changes with the number of rows only (setGridGeometry covers
        // the rest); asking the window to lay out again for nothing costs a frame's worth.
        m_wrappedItems = items;
        updateGeometry();
    }
    QAbstractItemView::updateGeometries();
}

void CardGridView::paintEvent(QPaintEvent* event)
{
    if (!model())
        return;
    QPainter painter(viewport());
    const int items = model()->rowCount(rootIndex());
    const double width = contentWidth();
    const double pitch = m_geometry.cellHeight(width) + m_geometry.gapDown;
    if (items == 0 || pitch <= 0)
        return;
    // Rows whose card or shadow meets the dirty area; nothing else is touched.
    const QRect dirty = event->rect();
    const double reach = Elevation::extent(m_delegate->style().elevation * 2);
    const double top = dirty.top() + verticalOffset() - m_geometry.insets.top() - reach;
    const double bottom = dirty.bottom() + verticalOffset() - m_geometry.insets.top() + reach;
    const int firstRow = std::max(0, int(std::floor(top / pitch)));
    const int lastRow = std::min(m_geometry.rowCount(items) - 1, int(std::floor(bottom / pitch)));

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    const bool focused = Feedback::showsFocusRing(this);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = 0; column < m_geometry.columns; ++column) {
            const int item = row * m_geometry.columns + column;
            if (item >= items)
                break;
            const QModelIndex index = model()->index(item, 0, rootIndex());
            option.rect = visualRect(index);
            option.state = QStyle::State_Enabled;
            if (index == m_hovered)
                option.state |= QStyle::State_MouseOver;
            if (index == m_pressed && m_pressed == m_hovered)
                option.state |= QStyle::State_Sunken;
            if (focused && index == current)
                option.state |= QStyle::State_HasFocus;
            m_delegate->paint(&painter, option, index);
        }
    }
}

void CardGridView::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

void CardGridView::showEvent(QShowEvent* event)
{
    QAbstractItemView::showEvent(event);
    if (m_mode == Mode::ShrinkWrap)
        QTimer::singleShot(0, this, &CardGridView::prefetchAll);
}

void CardGridView::prefetchAll()
{
    if (!model())
        return;
    const int items = model()->rowCount(rootIndex());
    for (int item = 0; item < items; ++item) {
        const QModelIndex index = model()->index(item, 0, rootIndex());
        m_delegate->prefetch(index, m_geometry.cellRect(contentWidth(), item), devicePixelRatioF());
    }
}

void CardGridView::repaintPhoto(const QUrl& url)
{
    if (!model())
        return;
    // Repaint only the visible cards that show url.
    const int items = model()->rowCount(rootIndex());
    const QRect view = viewport()->rect();
    const QModelIndex first = indexAt(QPoint(0, 0));
    const int start = first.isValid() ? first.row() - first.row() % m_geometry.columns : 0;
    for (int item = start; item < items; ++item) {
        const QModelIndex index = model()->index(item, 0, rootIndex());
        const QRect cell = visualRect(index);
        if (cell.top() > view.bottom())
            break;
        if (cell.intersects(view) && index.data(EntryListModel::ImageUrlRole).toUrl() == url)
            viewport()->update(cell);
    }
}

QAbstractScrollArea* CardGridView::enclosingScrollArea() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            return area;
    }
    return nullptr;
}

void CardGridView::mousePressEvent(QMouseEvent* event)
{
    if (m_mode == Mode::ShrinkWrap) {
        // Not a control: a drag here moves the page.
        if (QAbstractScrollArea* area = enclosingScrollArea();
            area && event->button() == Qt::LeftButton) {
            m_dragging = true;
            m_dragStartY = event->globalPosition().toPoint().y();
            m_dragStartValue = area->verticalScrollBar()->value();
            viewport()->setCursor(Qt::ClosedHandCursor);
        }
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = indexAt(event->position().toPoint());
    if (m_pressed.isValid()) {
        setCurrentIndex(m_pressed);
        viewport()->update(visualRect(m_pressed));
    }
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void CardGridView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_mode == Mode::ShrinkWrap) {
        if (QAbstractScrollArea* area = enclosingScrollArea(); area && m_dragging) {
            const int moved = event->globalPosition().toPoint().y() - m_dragStartY;
            area->verticalScrollBar()->setValue(m_dragStartValue - moved);
        }
        event->accept();
        return;
    }
    QAbstractItemView::mouseMoveEvent(event);
}

void CardGridView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_mode == Mode::ShrinkWrap) {
        m_dragging = false;
        viewport()->unsetCursor();
        event->accept();
        return;
    }
    const QModelIndex released = indexAt(event->position().toPoint());
    const QPersistentModelIndex pressed = m_pressed;
    m_pressed = QPersistentModelIndex();
    if (pressed.isValid())
        viewport()->update(visualRect(pressed));
    if (event->button() == Qt::LeftButton && pressed.isValid() && released == pressed)
        Q_EMIT cardActivated(pressed);
    event->accept();
}

void CardGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A second click is a second press, not a second activation.
    mousePressEvent(event);
}

void CardGridView::leaveEvent(QEvent* event)
{
    if (m_hovered.isValid())
        viewport()->update(visualRect(m_hovered));
    m_hovered = QPersistentModelIndex();
    QAbstractItemView::leaveEvent(event);
}

bool CardGridView::viewportEvent(QEvent* event)
{
    if (m_mode == Mode::Scrolling) {
        switch (event->type()) {
        case QEvent::HoverMove:
        case QEvent::HoverEnter: {
            const QModelIndex hovered =
                indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
            if (hovered != m_hovered) {
                if (m_hovered.isValid())
                    viewport()->update(visualRect(m_hovered).adjusted(-16, -16, 16, 16));
                m_hovered = hovered;
                if (m_hovered.isValid())
                    viewport()->update(visualRect(m_hovered).adjusted(-16, -16, 16, 16));
                viewport()->setCursor(hovered.isValid() ? Qt::PointingHandCursor : Qt::ArrowCursor);
            }
            break;
        }
        case QEvent::HoverLeave:
            if (m_hovered.isValid())
                viewport()->update(visualRect(m_hovered).adjusted(-16, -16, 16, 16));
            m_hovered = QPersistentModelIndex();
            break;
        default:
            break;
        }
    }
    return QAbstractItemView::viewportEvent(event);
}

void CardGridView::wheelEvent(QWheelEvent* event)
{
    if (m_mode == Mode::ShrinkWrap) {
        // The page scrolls, whatever the wheel is over.
        if (QAbstractScrollArea* area = enclosingScrollArea()) {
            QScrollBar* bar = event->angleDelta().x() != 0 && event->angleDelta().y() == 0
                                  ? area->horizontalScrollBar()
                                  : area->verticalScrollBar();
            QCoreApplication::sendEvent(bar, event);
            return;
        }
        event->ignore();
        return;
    }
    QAbstractItemView::wheelEvent(event);
}

bool CardGridView::activatesCards() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&CardGridView::cardActivated));
}

void CardGridView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_mode == Mode::Scrolling && currentIndex().isValid()) {
            Q_EMIT cardActivated(currentIndex());
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QAbstractItemView::keyPressEvent(event);
}

void CardGridView::focusInEvent(QFocusEvent* event)
{
    if (!currentIndex().isValid() && model() && model()->rowCount(rootIndex()) > 0) {
        const QModelIndex first =
            indexAt(QPoint(int(m_geometry.insets.left()) + 1, int(m_geometry.insets.top()) + 1));
        selectionModel()->setCurrentIndex(first.isValid() ? first
                                                          : model()->index(0, 0, rootIndex()),
                                          QItemSelectionModel::NoUpdate);
    }
    QAbstractItemView::focusInEvent(event);
    viewport()->update();
}

void CardGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    if (previous.isValid())
        viewport()->update(visualRect(previous).adjusted(-4, -4, 4, 4));
    if (current.isValid()) {
        viewport()->update(visualRect(current).adjusted(-4, -4, 4, 4));
        if (QAccessible::isActive() && hasFocus()) {
            QAccessibleEvent event(this, QAccessible::Focus);
            event.setChild(current.row());
            QAccessible::updateAccessibility(&event);
        }
    }
}
