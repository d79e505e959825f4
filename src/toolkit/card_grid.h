#pragma once

#include "toolkit/card_delegate.h"
#include "toolkit/grid_geometry.h"

#include <QAbstractItemView>

// What the two card grids share: cards over a list model in a fixed number of columns, laid out
// by a GridGeometry and painted by a CardDelegate. It paints only the cells in view, so its cost
// follows the window, not the list. ScrollingCardGrid scrolls and activates its cards;
// InPageCardGrid is as tall as its rows inside a page that scrolls.
//
// Why not QListView: tried in icon mode (left to right, wrapping, uniform item sizes, static
// movement, the grid size set from GridGeometry at each width) with this delegate, it lays out
// every item whenever the width changes, so its frames grow with the list where this grid's stay
// flat (docs/benchmarks.md, `bench_app listview`). It also has one spacing for every side, where
// the grid's insets differ from its gaps, and no height-for-width, which the in-page grid needs;
// both would have taken a subclass as large as the layout it replaces.
class CardGridView : public QAbstractItemView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardGridView)

public:
    void setGridGeometry(const GridGeometry& geometry);
    const GridGeometry& gridGeometry() const { return m_geometry; }
    void setCardStyle(const CardStyle& style);
    CardDelegate* cardDelegate() const { return m_delegate; }

    // Whether a card can be activated (clicked, or Enter on it); see activateCard.
    virtual bool activatesCards() const { return false; }
    // Activates the card at index as a click would; does nothing where cards do not activate.
    virtual void activateCard(const QModelIndex&) {}

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex&, ScrollHint = EnsureVisible) override {}
    QModelIndex indexAt(const QPoint& point) const override;

protected:
    explicit CardGridView(QWidget* parent);

    int itemCount() const;
    double contentWidth() const { return viewport()->width(); }
    // The area a card paints in any of its states: its cell and its shadow at its highest.
    QRect paintedArea(const QModelIndex& index) const;
    // What the card at index shows besides its content; nothing by default.
    virtual QStyle::State cardState(const QModelIndex&) const { return {}; }
    virtual void layOutContent(int items) = 0;

    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override { return 0; }
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void repaintPhoto(const QUrl& url);
    // How far a card's shadow reaches beyond its cell at its highest.
    int shadowReach() const;

    GridGeometry m_geometry;
    CardDelegate* m_delegate = nullptr;
};
