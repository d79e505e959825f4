/*
 * Turns window events into metrics. A resize, a show, a change of screen and a change of DPI all
 * end in updateMetrics, which writes the shared ScreenMetrics and then creates, resizes or hides
 * the navigator. The navigator is created at the first size with an area, so the first screen is
 * built with usable metrics already in place.
 */
#include "app/my_app.h"

#include "app/splash_screen.h"
#include "toolkit/navigator.h"
#include "toolkit/theme.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

MyApp::MyApp(QWidget* parent)
    : QWidget(parent)
{
    // paintEvent fills the whole exposed rectangle, so Qt can skip erasing the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool MyApp::isFrameShown() const
{
    // isHidden reads the navigator's own flag, so the answer does not depend on the window being
    // visible.
    return m_navigator && !m_navigator->isHidden();
}

void MyApp::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateMetrics();
}

void MyApp::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The native window may not exist before the first show, so the connection waits until here.
    // The flag keeps later shows from connecting again, and watchScreen updates the metrics
    // itself, hence the early return.
    if (!m_watchingScreen && windowHandle()) {
        // A move to a screen with another pixel ratio or DPI changes the metrics, not the size.
        connect(windowHandle(), &QWindow::screenChanged, this, &MyApp::watchScreen);
        m_watchingScreen = true;
        watchScreen(windowHandle()->screen());
        return;
    }
    updateMetrics();
}

void MyApp::watchScreen(QScreen* screen)
{
    // Without this, the screen left behind would go on triggering updates. On the first call the
    // connection is empty and nothing is disconnected.
    disconnect(m_screenDpi);
    if (screen)
        m_screenDpi =
            connect(screen, &QScreen::logicalDotsPerInchChanged, this, &MyApp::updateMetrics);
    updateMetrics();
}

void MyApp::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Theme::window);
}

void MyApp::updateMetrics()
{
    ScreenMetrics metrics;
    metrics.width = width();
    metrics.height = height();
    metrics.aspectRatio = metrics.height > 0 ? metrics.width / metrics.height : 0;
    metrics.pixelRatio = devicePixelRatioF();
    if (const QScreen* shownOn = screen())
        metrics.logicalDpi = shownOn->logicalDotsPerInchY();
    metrics.orientation = ScreenMetrics::orientationFor(metrics.width, metrics.height);
    // Written before the test below: the metrics hold the latest values even while nothing
    // is shown.
    ScreenMetrics::write(metrics);
    m_layoutClass = classifyLayout(metrics.width, metrics.height, metrics.orientation);

    if (metrics.width <= 0 || metrics.height <= 0) {
        if (m_navigator)
            m_navigator->hide();
        return;
    }
    if (!m_navigator) {
        m_navigator = new Navigator(this);
        m_navigator->setBackControlText({tr("Atrás"), tr("Atrás (Alt+Izquierda)")});
        m_navigator->setGeometry(rect());
        m_navigator->setRoot(new SplashScreen);
        m_navigator->show();
        return;
    }
    m_navigator->setGeometry(rect());
    m_navigator->show();
    m_navigator->applyMetrics();
}
