#pragma once

#include "app/my_app.h"
#include "toolkit/navigator.h"
#include "toolkit/top_bar.h"

#include <QTest>
#include <QToolButton>

#include <memory>

// The app's root in a window of its own, shown and active, as the tests drive it. A test checks
// isActive() first: a window that never became active has taken no keyboard input, and may
// not have laid out its page stack. (The navigator is taken either way: a window that has a
// size has one once shown, so a test that forgot the check fails on what it checks instead of
// crashing.)
struct AppWindow {
    std::unique_ptr<MyApp> app;
    Navigator* navigator = nullptr;
    bool active = false;

    explicit AppWindow(QSize size = QSize(1000, 500))
        : app(std::make_unique<MyApp>())
    {
        app->resize(size);
        app->show();
        app->activateWindow();
        active = QTest::qWaitForWindowActive(app.get());
        navigator = app->navigator();
    }
    bool isActive() const { return active; }
    template <typename T> T* top() const { return qobject_cast<T*>(navigator->top()); }
    // Waits for the page transition to end.
    void settle() const
    {
        if (!QTest::qWaitFor([this] { return !navigator->isAnimating(); }, 2000))
            qWarning("the page transition did not end");
    }
    void back() const
    {
        QTest::mouseClick(navigator->topBar()->backButton(), Qt::LeftButton);
        settle();
    }
};

inline void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// A rectangle of widget (all of it by default) in its window's coordinates.
inline QRect inWindow(const QWidget* widget, const QRect& rect = {})
{
    const QRect r = rect.isNull() ? widget->rect() : rect;
    return QRect(widget->mapTo(widget->window(), r.topLeft()), r.size());
}
