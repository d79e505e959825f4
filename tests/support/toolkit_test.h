#pragma once

#include "toolkit/screen_metrics.h"

#include <QObject>

// The base of the toolkit's suites: the toolkit installed, as main has it, and before each test
// the metrics of a 1000 x 500 window at pixel ratio 1 written, as the app's root would. Its
// slots are the suites' fixture: each suite adds test functions.
class ToolkitTest : public QObject {
    Q_OBJECT

public:
    // The metrics the root writes for a window of that size.
    static ScreenMetrics metricsFor(double width, double height, double pixelRatio = 1);

protected Q_SLOTS:
    void initTestCase();
    void init();
};
