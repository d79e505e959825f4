#pragma once

#include <QWidget>

#include <optional>

// One screen of the navigation stack. A screen builds its widgets once and sizes them from
// ScreenMetrics in applyMetrics(), which the navigator calls when the screen is pushed and
// whenever the window's metrics change.
class Screen : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Screen)

public:
    // What a pushed screen's top bar shows: its title, and how.
    struct Heading {
        QString title;
        double titleSize = 20; // nominal, for scaledTextSize
        bool centeredTitle = false;
    };

    explicit Screen(QWidget* parent = nullptr);

    // A screen with a heading is shown under a top bar with its title and a back control.
    virtual std::optional<Heading> heading() const { return std::nullopt; }
    virtual void applyMetrics() = 0;

protected:
    // Fills the screen with a vertically scrolling page and returns the widget to build the
    // page's content in; the page itself is scrollArea().
    QWidget* makeScrollingBody();
    class QScrollArea* scrollArea() const { return m_scrollArea; }

private:
    class QScrollArea* m_scrollArea = nullptr;
};
