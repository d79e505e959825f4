#include "support/toolkit_test.h"

#include "support/fixtures.h"
#include "toolkit/toolkit.h"

#include <QApplication>

ScreenMetrics ToolkitTest::metricsFor(double width, double height, double pixelRatio)
{
    ScreenMetrics m;
    m.width = width;
    m.height = height;
    m.aspectRatio = width / height;
    m.pixelRatio = pixelRatio;
    m.orientation = ScreenMetrics::orientationFor(width, height);
    return m;
}

void ToolkitTest::initTestCase()
{
    Toolkit::install(*qApp);
    Fixtures::useBuiltDecoder();
}

void ToolkitTest::init()
{
    ScreenMetrics::write(metricsFor(1000, 500));
}
