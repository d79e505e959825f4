#pragma once

#include "toolkit/card_grid.h"

// A card grid that fills its place and scrolls: the cards are controls, hovered, pressed and
// focused, moved between with the arrow keys, and activated by a click, Enter or Space.
class ScrollingCardGrid : public CardGridView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScrollingCardGrid)

public:
    explicit ScrollingCardGrid(QWidget* parent = nullptr);

    bool activatesCards() const override { return true; }
    void activateCard(const QModelIndex& index) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

Q_SIGNALS:
    void cardActivated(const QModelIndex& index);

protected:
    QStyle::State cardState(const QModelIndex& index) const override;
    void layOutContent(int items) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int verticalOffset() const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool viewportEvent(QEvent* event) override;

private:
    void setHovered(const QModelIndex& index);

    QPersistentModelIndex m_hovered;
    QPersistentModelIndex m_pressed;
};
