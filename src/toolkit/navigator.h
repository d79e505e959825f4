#pragma once

#include "toolkit/top_bar.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QCoreApplication;
class QStackedLayout;
class QVariantAnimation;
class Screen;

// The page stack. The bottom screen (the root) is never popped; every pushed screen sits in a
// page with a top bar whose back control pops it. The stack changes at once on push and pop;
// the slide between pages is drawn from two snapshots on an overlay, so an animation never
// holds the stack in a half state: a new push or pop, or a resize, just ends it.
class Navigator : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Navigator)

public:
    static constexpr int kTransitionMs = 250;

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The back control's texts on every top bar from now on.
    void setBackControlText(const BackControlText& text) { m_backText = text; }
    // Takes ownership of root, which becomes the bottom of the stack.
    void setRoot(Screen* root);
    // Takes ownership of screen; it is destroyed when popped.
    void push(Screen* screen);
    // Pops the top screen; returns false (and does nothing) at the root.
    bool pop();

    int depth() const { return static_cast<int>(m_pages.size()); }
    Screen* top() const;
    Screen* bottom() const { return m_pages.isEmpty() ? nullptr : m_pages.first().screen; }
    TopBar* topBar() const; // the top page's bar, or null at the root
    bool isAnimating() const;

    void applyMetrics();

    // The navigator that holds widget, found from its place in the tree.
    static Navigator* of(const QWidget* widget);
    // From now on the mouse's back button, wherever in a window it is pressed, pops that
    // window's visible navigator (Toolkit::install calls it).
    static void routeBackButton(QCoreApplication& app);
    // From now on a page popped while a drag from another program is over it stays, hidden,
    // until that drag leaves it or drops (a drop there is refused): the window sends the drop
    // to the widget the drag entered, and has nothing to send it to once that is gone.
    // Toolkit::install calls it.
    static void keepDragTargets(QCoreApplication& app);

Q_SIGNALS:
    void stackChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Page {
        QWidget* container = nullptr; // owns screen and bar
        Screen* screen = nullptr;
        TopBar* bar = nullptr;
    };
    enum class Direction { Forward, Backward };

    Page wrap(Screen* screen);
    void makeCurrent(const Page& page);
    void animate(const QPixmap& from, const QPixmap& to, Direction direction);
    void finishAnimation();
    QPixmap snapshot(QWidget* widget);
    static void release(QWidget* container);

    QStackedLayout* m_layout = nullptr;
    QList<Page> m_pages;
    BackControlText m_backText;
    class TransitionOverlay* m_overlay = nullptr;
    QVariantAnimation* m_animation = nullptr;
};
