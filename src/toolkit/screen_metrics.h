#pragma once

#include <QtGlobal>

// The window's metrics as the root last saw them, and the three relative units that every
// size on screen is expressed in. Written only by the root (MyApp), on the UI thread.
struct ScreenMetrics {
    enum class Orientation { Portrait, Landscape };

    double width = 0;       // logical pixels
    double height = 0;      // logical pixels
    double aspectRatio = 0; // width / height
    double pixelRatio = 1;  // device pixels per logical pixel
    double logicalDpi = 96; // of the screen the window is on: turns text sizes into points
    Orientation orientation = Orientation::Portrait;

    // Aborts with a clear message when nothing has been written yet: a zero would silently
    // collapse every size on screen.
    static const ScreenMetrics& current();
    static void write(const ScreenMetrics& metrics);
    static void clear();

    static Orientation orientationFor(double width, double height)
    {
        return width > height ? Orientation::Landscape : Orientation::Portrait;
    }
};

// Phone- or tablet-sized, decided by the shorter side that the orientation implies.
enum class LayoutClass { Phone, Tablet };
inline constexpr double kMobileBoundary = 599;
LayoutClass classifyLayout(double width, double height, ScreenMetrics::Orientation orientation,
                           double mobileBoundary = kMobileBoundary);

double widthPercent(double percent);
double heightPercent(double percent);
// Text grows roughly with the square of its nominal size: s enters both as the factor and
// inside the two percentages.
double scaledTextSize(double nominal);
