#pragma once

#include "toolkit/card_delegate.h"
#include "toolkit/grid_geometry.h"

#include <QAbstractItemView>

// A grid of cards with a fixed number of columns over a list model. It paints only the cells
// in view, so its cost follows the window, not the list. In ShrinkWrap mode it is as tall as
// all its rows, does not scroll, and passes wheel and drag on to the page that holds it.
//
// Why not QListView: tried in icon mode (left to right, wrapping, uniform item sizes, static
// movement, the grid size set from GridGeometry at each width) with this delegate, it lays out
// every item whenever the width changes. With 100,000 entries its first frame took 9.1 ms and a
// frame after a 10 px resize 7.7 ms, against 0.7 and 0.8 ms here, which stay flat from 10
// entries up (bench_app listview). It also has one spacing for every side, where the grid's
// insets differ from its gaps, and no height-for-width, which the shrink-wrapped product grid
// needs; both would have taken a subclass as large as the layout it replaces.
class CardGridView : public QAbstractItemView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardGridView)

public:
    enum class Mode { Scrolling, ShrinkWrap };

    explicit CardGridView(Mode mode, QWidget* parent = nullptr);

    void setGridGeometry(const GridGeometry& geometry);
    const GridGeometry& gridGeometry() const { return m_geometry; }
    void setCardStyle(const CardStyle& style);
    CardDelegate* cardDelegate() const { return m_delegate; }
    Mode mode() const { return m_mode; }
    // Whether activating a card does anything: something listens to cardActivated.
    bool activatesCards() const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    bool hasHeightForWidth() const override { return m_mode == Mode::ShrinkWrap; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // A card was clicked, or Enter/Space pressed on the current card.
    void cardActivated(const QModelIndex& index);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool viewportEvent(QEvent* event) override;

private:
    double contentWidth() const;
    void repaintPhoto(const QUrl& url);
    void prefetchAll();
    class QAbstractScrollArea* enclosingScrollArea() const;

    Mode m_mode;
    GridGeometry m_geometry;
    int m_wrappedItems = -1; // rows the shrink-wrapped height was last announced for
    CardDelegate* m_delegate = nullptr;
    QPersistentModelIndex m_hovered;
    QPersistentModelIndex m_pressed;
    int m_dragStartY = 0;
    int m_dragStartValue = 0;
    bool m_dragging = false;
};
