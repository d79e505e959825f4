#pragma once

#include <QResizeEvent>
#include <QSize>
#include <QWidget>

#include <utility>

// A plain top-level window holding one widget that fills it, as the app's root holds its
// frame. The widget's size constraints stay inside the window: a window whose minimum size
// changes once shown makes the offscreen platform warn that it takes no size hints.
template <typename Widget> class Hosted : public QWidget {
public:
    template <typename... Args>
    explicit Hosted(QSize size, Args&&... args)
        : widget(new Widget(std::forward<Args>(args)..., this))
    {
        resize(size);
        show();
    }

    Widget* const widget;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        widget->setGeometry(rect());
    }
};
