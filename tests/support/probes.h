#pragma once

#include "support/process_memory.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

// The longest stretch in which the event loop did not turn, probed with a timer.
class LoopWatch : public QObject {
public:
    explicit LoopWatch(int intervalMs = 5)
    {
        m_timer.setInterval(intervalMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this,
                [this] { m_longest = std::max(m_longest, m_clock.restart()); });
        m_clock.start();
        m_timer.start();
    }
    qint64 longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

// Counts the paint events delivered to one widget, or to every widget when it watches the
// application object.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QObject* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The edge where a screen's content stops fitting: the first window height, going up from 400
// px in steps of 8, at which `bar` has nothing to scroll; 0 if there is none up to 2400.
// layOut(height) gives the window that height and lets it lay out and paint.
template <typename LayOut> int heightWhereContentFits(const QScrollBar& bar, LayOut layOut)
{
    for (int height = 400; height <= 2400; height += 8) {
        layOut(height);
        if (bar.maximum() == 0)
            return height;
    }
    return 0;
}
