/*
 * Builds the card style from the metrics of the moment, so a screen must ask for it again after
 * they change.
 */
#include "app/card_look.h"

#include "toolkit/screen_metrics.h"
#include "toolkit/theme.h"

CardStyle CardLook::style(double titleSize)
{
    CardStyle style;
    style.radius = 15;
    style.elevation = 4;
    style.textInset = widthPercent(2);
    style.gap = heightPercent(1);
    style.titleFont = Theme::font(scaledTextSize(titleSize), 700);
    style.subtitleFont = Theme::font(scaledTextSize(10));
    return style;
}
