#include "toolkit/top_bar.h"

#include "toolkit/icons.h"
#include "toolkit/key_activation.h"
#include "toolkit/screen_metrics.h"
#include "toolkit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace {
constexpr int kBarHeight = 56;  // at the least; more when the title needs it
constexpr int kTitleMargin = 8; // above and below the title's line
constexpr int kBackIconSize = 24;
constexpr int kLeftMargin = 4; // before the back control
constexpr int kRightMargin = 16;
} // namespace

TopBar::TopBar(const Screen::Heading& heading, const BackControlText& back, QWidget* parent)
    : QWidget(parent)
    , m_heading(heading)
    , m_back(new QToolButton(this))
    , m_title(new QLabel(heading.title, this))
{
    setFixedHeight(kBarHeight);
    setAutoFillBackground(false);

    m_back->setAutoRaise(true);
    m_back->setFocusPolicy(Qt::StrongFocus);
    pressWithEnterToo(m_back);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setAccessibleName(back.name);
    m_back->setToolTip(back.toolTip);
    m_back->setIconSize(QSize(kBackIconSize, kBackIconSize));
    m_back->setFixedSize(kBarHeight - 8, kBarHeight - 8);
    connect(m_back, &QToolButton::clicked, this, &TopBar::backRequested);

    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(heading.centeredTitle ? Qt::AlignCenter
                                                : Qt::AlignLeft | Qt::AlignVCenter);
    m_title->setAccessibleName(heading.title);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kLeftMargin, 0, kRightMargin, 0);
    layout->setSpacing(8);
    layout->addWidget(m_back);
    layout->addWidget(m_title, 1);
    // A centred title is centred on the bar, not on what the back control leaves: the space
    // after it matches the margin, the back control and the spacing before it (a layout puts
    // no spacing next to a spacer).
    if (heading.centeredTitle)
        layout->addSpacing(kLeftMargin + m_back->width() + layout->spacing() - kRightMargin);
}

void TopBar::applyMetrics()
{
    m_title->setFont(Theme::font(scaledTextSize(m_heading.titleSize), 500));
    // The title grows with the window; the bar grows with it (the back control, a fixed size,
    // stays centred in it).
    setFixedHeight(std::max(kBarHeight, m_title->fontMetrics().height() + 2 * kTitleMargin));
    const double ratio = devicePixelRatioF();
    m_back->setIcon(
        QIcon(Icons::pixmap(Icons::Glyph::ArrowBack, kBackIconSize, ratio, Theme::text)));
}

QString TopBar::title() const
{
    return m_title->text();
}

void TopBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::surface);
    painter.fillRect(QRect(0, height() - 1, width(), 1), Theme::divider);
}
