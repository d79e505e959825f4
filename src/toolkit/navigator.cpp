#include "toolkit/navigator.h"

#include "toolkit/screen.h"
#include "toolkit/theme.h"
#include "toolkit/top_bar.h"

#include <QApplication>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>

#include <utility>

// Paints the outgoing and incoming pages while they slide, and swallows input meanwhile.
class TransitionOverlay : public QWidget {
public:
    using QWidget::QWidget;

    void start(const QPixmap& from, const QPixmap& to, bool forward)
    {
        m_from = from;
        m_to = to;
        m_forward = forward;
        m_progress = 0;
        setGeometry(parentWidget()->rect());
        raise();
        QWidget::show();
    }
    void stop()
    {
        hide();
        m_from = QPixmap();
        m_to = QPixmap();
    }
    void setProgress(double progress)
    {
        m_progress = progress;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const double w = width();
        // The page that lies above slides; the one beneath drifts a little and dims.
        const QPixmap& under = m_forward ? m_from : m_to;
        const QPixmap& over = m_forward ? m_to : m_from;
        const double overShown = m_forward ? m_progress : 1.0 - m_progress;
        // Between them the two pages always cover the whole overlay; the one beneath is drawn
        // only where the one above leaves it visible.
        const int edge = qCeil(w * (1.0 - overShown));
        if (edge > 0) {
            const QRect visible(0, 0, edge, height());
            painter.save();
            painter.setClipRect(visible);
            painter.drawPixmap(QPointF(-0.3 * w * overShown, 0), under);
            if (const int dim = static_cast<int>(40 * overShown); dim > 0)
                painter.fillRect(visible, QColor(0, 0, 0, dim));
            painter.restore();
        }
        painter.drawPixmap(QPointF(w * (1.0 - overShown), 0), over);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    QPixmap m_from;
    QPixmap m_to;
    bool m_forward = true;
    double m_progress = 0;
};

Navigator::Navigator(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QStackedLayout(this))
    , m_overlay(new TransitionOverlay(this))
    , m_animation(new QVariantAnimation(this))
{
    // One background for every page and for the slide between them: pages and scrolling
    // bodies fill with the Window role (a scroll area turns its content's fill on). One text
    // colour for labels and fields, the one the painted texts (cards, buttons) use.
    QPalette look = palette();
    look.setColor(QPalette::Window, Theme::window);
    look.setColor(QPalette::WindowText, Theme::text);
    look.setColor(QPalette::Text, Theme::text);
    setPalette(look);

    // The overlay covers the whole stack with its own pixels: nothing beneath it is painted
    // while it shows.
    m_overlay->setAttribute(Qt::WA_OpaquePaintEvent);
    m_overlay->hide();
    m_animation->setDuration(kTransitionMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_overlay->setProgress(value.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, &Navigator::finishAnimation);

    // Alt+Left on every platform, not QKeySequence::Back: on Windows that includes Backspace,
    // which would close a form while its user corrects a typo with focus just off a field.
    auto* back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    back->setContext(Qt::WindowShortcut);
    connect(back, &QShortcut::activated, this, &Navigator::pop);
}

Navigator::~Navigator() = default;

void Navigator::setRoot(Screen* root)
{
    Q_ASSERT(m_pages.isEmpty());
    const Page page = wrap(root);
    m_pages.append(page);
    root->applyMetrics();
    makeCurrent(page);
    Q_EMIT stackChanged();
}

void Navigator::push(Screen* screen)
{
    Q_ASSERT(!m_pages.isEmpty());
    finishAnimation();
    const QPixmap from = snapshot(this);
    const Page page = wrap(screen);
    m_pages.append(page);
    if (page.bar)
        page.bar->applyMetrics();
    screen->applyMetrics();
    makeCurrent(page);
    animate(from, snapshot(page.container), Direction::Forward);
    Q_EMIT stackChanged();
}

bool Navigator::pop()
{
    if (m_pages.size() <= 1)
        return false;
    finishAnimation();
    const QPixmap from = snapshot(this);
    const Page popped = m_pages.takeLast();
    makeCurrent(m_pages.last());
    m_layout->removeWidget(popped.container);
    popped.container->hide();
    release(popped.container);
    animate(from, snapshot(m_pages.last().container), Direction::Backward);
    Q_EMIT stackChanged();
    return true;
}

Screen* Navigator::top() const
{
    return m_pages.isEmpty() ? nullptr : m_pages.last().screen;
}

TopBar* Navigator::topBar() const
{
    return m_pages.isEmpty() ? nullptr : m_pages.last().bar;
}

bool Navigator::isAnimating() const
{
    return m_overlay->isVisible();
}

void Navigator::applyMetrics()
{
    for (const Page& page : std::as_const(m_pages)) {
        if (page.bar)
            page.bar->applyMetrics();
        page.screen->applyMetrics();
    }
}

Navigator* Navigator::of(const QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w))
            return navigator;
    }
    return nullptr;
}

void Navigator::resizeEvent(QResizeEvent* event)
{
    finishAnimation(); // the snapshots no longer fit
    QWidget::resizeEvent(event);
}

namespace {
class BackButtonRouter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType() ||
            static_cast<QMouseEvent*>(event)->button() != Qt::BackButton)
            return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        QList<Navigator*> navigators = window->findChildren<Navigator*>();
        if (auto* itself = qobject_cast<Navigator*>(window))
            navigators.prepend(itself);
        for (Navigator* navigator : navigators) {
            if (navigator->isVisible()) {
                navigator->pop();
                return true;
            }
        }
        return false;
    }
};
} // namespace

void Navigator::routeBackButton(QCoreApplication& app)
{
    app.installEventFilter(new BackButtonRouter(&app));
}

namespace {
// Follows the widget a drag from another program is over, as its window hands it the drag's
// events, and holds the pages that went meanwhile with that widget in them until the drag
// has left it or dropped.
class DragTargetKeeper : public QObject {
public:
    using QObject::QObject;

    bool holds(const QWidget* container) const
    {
        return m_target && (m_target == container || container->isAncestorOf(m_target));
    }
    void keep(QWidget* container) { m_kept.append(container); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
            // The first widget told is the window's target; an enter it ignores goes on to
            // the parents that take drops.
            if (!m_target && watched->isWidgetType())
                m_target = static_cast<QWidget*>(watched);
            return false;
        case QEvent::DragLeave:
        case QEvent::Drop:
            if (watched == m_target) {
                m_target = nullptr;
                for (const QPointer<QWidget>& kept : std::exchange(m_kept, {})) {
                    if (kept)
                        kept->deleteLater();
                }
            }
            if (event->type() == QEvent::Drop && watched->isWidgetType() &&
                !static_cast<QWidget*>(watched)->isVisible()) {
                event->ignore(); // onto a page that has gone
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> m_target;
    QList<QPointer<QWidget>> m_kept;
};

QPointer<DragTargetKeeper>& dragTargetKeeper()
{
    static QPointer<DragTargetKeeper> keeper;
    return keeper;
}
} // namespace

void Navigator::keepDragTargets(QCoreApplication& app)
{
    dragTargetKeeper() = new DragTargetKeeper(&app);
    app.installEventFilter(dragTargetKeeper());
}

void Navigator::release(QWidget* container)
{
    DragTargetKeeper* keeper = dragTargetKeeper();
    if (keeper && keeper->holds(container))
        keeper->keep(container);
    else
        container->deleteLater(); // the pop may come from a click inside the page that goes
}

Navigator::Page Navigator::wrap(Screen* screen)
{
    Page page;
    page.screen = screen;
    const auto bar = screen->heading();
    if (!bar) {
        page.container = screen;
    } else {
        page.container = new QWidget(this);
        page.bar = new TopBar(*bar, m_backText, page.container);
        auto* column = new QVBoxLayout(page.container);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(page.bar);
        column->addWidget(screen, 1);
        connect(page.bar, &TopBar::backRequested, this, &Navigator::pop);
    }
    m_layout->addWidget(page.container);
    return page;
}

void Navigator::makeCurrent(const Page& page)
{
    m_layout->setCurrentWidget(page.container);
    page.screen->setFocus(Qt::OtherFocusReason);
}

void Navigator::animate(const QPixmap& from, const QPixmap& to, Direction direction)
{
    if (!isVisible() || from.isNull() || to.isNull())
        return;
    m_overlay->start(from, to, direction == Direction::Forward);
    m_animation->start();
}

void Navigator::finishAnimation()
{
    if (m_animation->state() == QAbstractAnimation::Running)
        m_animation->stop();
    m_overlay->stop();
}

namespace {
// Lays a page out now, parents before children, so a snapshot shows (and a lazy view asks
// for) exactly what the first real frame will.
void settleLayouts(QWidget* widget)
{
    if (QLayout* layout = widget->layout())
        layout->activate();
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && !child->isHidden())
            settleLayouts(child);
    }
}
} // namespace

QPixmap Navigator::snapshot(QWidget* widget)
{
    if (!isVisible())
        return {};
    // Lay the page out at its final size before it is drawn into the snapshot.
    if (widget != this)
        widget->setGeometry(rect());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    settleLayouts(widget);
    const bool overlayShown = m_overlay->isVisible();
    m_overlay->hide();
    // An opaque snapshot: drawing it on every frame of the slide is then a plain copy, with no
    // blending.
    const double ratio = devicePixelRatioF();
    QPixmap pixmap(widget->size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Theme::window);
    widget->render(&pixmap, {}, {}, QWidget::DrawChildren);
    m_overlay->setVisible(overlayShown);
    return pixmap;
}
