#pragma once

#include "toolkit/screen_metrics.h"

#include <QWidget>

class Navigator;
class QScreen;

// The root: keeps ScreenMetrics in step with the window and shows the application frame (the
// navigator, with the welcome screen at the bottom), or nothing while the window has no area.
class MyApp : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyApp)

public:
    explicit MyApp(QWidget* parent = nullptr);

    // Null until the window first has an area.
    Navigator* navigator() const { return m_navigator; }
    bool isFrameShown() const;
    LayoutClass layoutClass() const { return m_layoutClass; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Writes ScreenMetrics from the window, and has the frame follow them: shown and sized,
    // or hidden while the window has no area.
    void updateMetrics();
    // Follows the screen the window is on: its DPI changes the metrics as a move does.
    void watchScreen(QScreen* screen);

    Navigator* m_navigator = nullptr;
    LayoutClass m_layoutClass = LayoutClass::Phone;
    bool m_watchingScreen = false;
    QMetaObject::Connection m_screenDpi;
};
