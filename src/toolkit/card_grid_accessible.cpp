/*
 * Presents a grid to assistive technologies as a list of pressable items. The list makes an item
 * when its row is first asked for, registers it with Qt and keeps its id by row number until the
 * list itself goes. An item stores no content: it asks the view and the model at each query, so it
 * tells what the row holds at that moment. Since an item can outlast its row or its view, its
 * text, place, state and action all depend on isValid.
 */
#include "toolkit/card_grid_accessible.h"

#include "toolkit/card_grid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace {
// One card of a grid, as assistive technologies see it: a list item named after its title,
// described by its other texts, and pressed as a click or Enter would press it.
class CardItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CardItemAccessible(CardGridView* view, int row)
        : m_view(view)
        , m_row(row)
    {
    }
    bool isValid() const override
    {
        // The pointer to the view turns null when the view is destroyed. If the model shrinks to 5
        // rows, the item for row 7 turns invalid; should the rows come back, it is valid again and
        // speaks for whatever is there.
        return m_view && m_view->model() && m_row < m_view->model()->rowCount();
    }
    // A card is no QObject, so Qt cannot find its interface through one; that is why child()
    // registers it by hand.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_view);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const QModelIndex index = m_view->model()->index(m_row, 0);
        if (t == QAccessible::Name)
            return index.data(Qt::AccessibleTextRole).toString();
        if (t == QAccessible::Description)
            return index.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = m_view->visualRect(m_view->model()->index(m_row, 0));
        // The view answers in viewport coordinates, while accessibility wants screen ones; moving
        // the corner is enough, as the size stays the same.
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast is needed: the action interface is the second base, at another address than the
        // object's start, and a void pointer loses the type that would correct it.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override
    {
        return isValid() && m_view->activatesCards() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        // Checked again here, because the row may have gone since the client read the action
        // names.
        if (name == pressAction() && isValid() && m_view->activatesCards())
            m_view->activateCard(m_view->model()->index(m_row, 0));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.focusable = m_view->focusPolicy() != Qt::NoFocus;
        // The keyboard focus belongs to the grid widget; the card that has it is the view's
        // current one.
        state.focused = m_view->hasFocus() && m_view->currentIndex().row() == m_row;
        // Both rectangles are in screen coordinates. A card that shows even in part counts as
        // visible; one scrolled out altogether does not.
        state.invisible = !rect().intersects(
            QRect(m_view->viewport()->mapToGlobal(QPoint()), m_view->viewport()->size()));
        return state;
    }

private:
    QPointer<CardGridView> m_view;
    int m_row;
};

// The grid: a list whose children are its cards.
class CardGridAccessible : public QAccessibleWidget {
public:
    explicit CardGridAccessible(CardGridView* view)
        : QAccessibleWidget(view, QAccessible::List)
    {
    }
    ~CardGridAccessible() override
    {
        // Registered interfaces are held by Qt's accessibility cache, so they are given up by id
        // and not with delete.
        for (QAccessible::Id id : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // A row must give the same object each time it is asked for, since indexOfChild knows an
        // item by its pointer.
        auto it = m_items.constFind(index);
        if (it != m_items.cend())
            return QAccessible::accessibleInterface(*it);
        QAccessibleInterface* item = new CardItemAccessible(view(), index);
        m_items.insert(index, QAccessible::registerAccessibleInterface(item));
        return item;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Searches just the items made so far, which is enough: any other interface did not come
        // from child() and gets -1.
        for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
            if (QAccessible::accessibleInterface(*it) == child)
                return it.key();
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(local);
        // A point in a gap or an inset meets no card and gives null.
        return index.isValid() ? child(index.row()) : nullptr;
    }

private:
    CardGridView* view() const { return static_cast<CardGridView*>(object()); }
    mutable QHash<int, QAccessible::Id> m_items;
};

} // namespace

QAccessibleInterface* cardGridAccessible(const QString& className, QObject* object)
{
    // Qt tries an object's own class name first, then those of its base classes, so this one name
    // serves the subclasses of CardGridView too. The match is also what makes the static_cast
    // valid.
    if (className == QLatin1String("CardGridView") && object && object->isWidgetType())
        return new CardGridAccessible(static_cast<CardGridView*>(object));
    return nullptr;
}
