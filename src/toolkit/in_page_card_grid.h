#pragma once

#include "toolkit/card_grid.h"

class QAbstractScrollArea;

// A card grid inside a page that scrolls: as tall as all its rows for its width, it never
// scrolls itself, and a wheel or a drag over it moves the page. Its cards are not controls:
// they take no focus and do not activate. All their photographs are asked for when it is
// shown, since the page may bring any row into view.
class InPageCardGrid : public CardGridView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InPageCardGrid)

public:
    explicit InPageCardGrid(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void layOutContent(int items) override;
    QModelIndex moveCursor(CursorAction, Qt::KeyboardModifiers) override { return {}; }
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void prefetchAll();
    QAbstractScrollArea* page() const;

    int m_laidOutItems = -1; // the item count the height was last announced for
    int m_dragStartY = 0;
    int m_dragStartValue = 0;
    bool m_dragging = false;
};
