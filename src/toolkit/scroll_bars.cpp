#include "toolkit/scroll_bars.h"

#include "toolkit/theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <algorithm>

namespace {
constexpr int kExtent = 10;   // logical pixels across
constexpr int kMinThumb = 32; // logical pixels along
constexpr double kThumbInset = 2;

// Only the scroll bar differs from the platform's style; everything else passes through.
class SlimScrollBarStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        switch (metric) {
        case PM_ScrollBarExtent:
            return kExtent;
        case PM_ScrollBarSliderMin:
            return kMinThumb;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar)
            return QProxyStyle::subControlRect(control, option, part, widget);
        return visualRect(bar->direction, bar->rect, scrollBarPart(*bar, part));
    }

    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& point, const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar)
            return QProxyStyle::hitTestComplexControl(control, option, point, widget);
        for (const SubControl part :
             {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
            if (subControlRect(control, option, part, widget).contains(point))
                return part;
        }
        return SC_None;
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // The track is the page itself: only the thumb is drawn.
        if (bar->maximum == bar->minimum)
            return;
        const QRectF thumb = QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget))
                                 .adjusted(kThumbInset, kThumbInset, -kThumbInset, -kThumbInset);
        if (thumb.isEmpty())
            return;
        int alpha = 0x60;
        if (bar->activeSubControls.testFlag(SC_ScrollBarSlider))
            alpha = bar->state.testFlag(State_Sunken) ? 0xb0 : 0x88;
        QColor color = Theme::text;
        color.setAlpha(alpha);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        const double radius = std::min(thumb.width(), thumb.height()) / 2;
        painter->drawRoundedRect(thumb, radius, radius);
        painter->restore();
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // A click on the track jumps there, as on most desktops today.
        if (hint == SH_ScrollBar_LeftClickAbsolutePosition)
            return true;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    static QRect scrollBarPart(const QStyleOptionSlider& bar, SubControl part)
    {
        const bool horizontal = bar.orientation == Qt::Horizontal;
        const QRect groove = bar.rect;
        const int length = horizontal ? groove.width() : groove.height();
        const qint64 range = qint64(bar.maximum) - bar.minimum;
        int thumbLength = length;
        if (range > 0) {
            thumbLength = int(qint64(length) * bar.pageStep / (range + bar.pageStep));
            thumbLength = std::clamp(thumbLength, std::min(kMinThumb, length), length);
        }
        const int start = sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition,
                                                  length - thumbLength, bar.upsideDown);
        const auto along = [&](int from, int size) {
            return horizontal ? QRect(groove.x() + from, groove.y(), size, groove.height())
                              : QRect(groove.x(), groove.y() + from, groove.width(), size);
        };
        switch (part) {
        case SC_ScrollBarGroove:
            return groove;
        case SC_ScrollBarSlider:
            return along(start, thumbLength);
        case SC_ScrollBarSubPage:
            return along(0, start);
        case SC_ScrollBarAddPage:
            return along(start + thumbLength, length - start - thumbLength);
        default: // no arrow buttons
            return {};
        }
    }
};

QStyle* slimStyle()
{
    // One instance for the whole app, gone with the application object.
    static QPointer<SlimScrollBarStyle> style;
    if (!style) {
        style = new SlimScrollBarStyle;
        style->setParent(qApp);
    }
    return style;
}
} // namespace

void ScrollBars::makeSlim(QAbstractScrollArea* area)
{
    area->verticalScrollBar()->setStyle(slimStyle());
    area->horizontalScrollBar()->setStyle(slimStyle());
}
