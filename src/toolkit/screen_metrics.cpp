#include "toolkit/screen_metrics.h"

#include <optional>

namespace {
std::optional<ScreenMetrics>& storage()
{
    static std::optional<ScreenMetrics> metrics;
    return metrics;
}
} // namespace

const ScreenMetrics& ScreenMetrics::current()
{
    const auto& metrics = storage();
    if (!metrics)
        qFatal("ScreenMetrics read before the root wrote them: a screen was built outside the "
               "application frame");
    return *metrics;
}

void ScreenMetrics::write(const ScreenMetrics& metrics)
{
    storage() = metrics;
}

void ScreenMetrics::clear()
{
    storage().reset();
}

LayoutClass classifyLayout(double width, double height, ScreenMetrics::Orientation orientation,
                           double mobileBoundary)
{
    const double shortSide = orientation == ScreenMetrics::Orientation::Portrait ? width : height;
    return shortSide <= mobileBoundary ? LayoutClass::Phone : LayoutClass::Tablet;
}

double widthPercent(double percent)
{
    return percent * ScreenMetrics::current().width / 100.0;
}

double heightPercent(double percent)
{
    return percent * ScreenMetrics::current().height / 100.0;
}

double scaledTextSize(double nominal)
{
    const auto& metrics = ScreenMetrics::current();
    return nominal *
           (heightPercent(nominal) + widthPercent(nominal) +
            metrics.pixelRatio * metrics.aspectRatio) /
           2.08 / 100.0;
}
