/*
 * Builds a centred column of icon, title, subtitle and two buttons once, in the constructor, and
 * leaves whatever depends on the window's size or pixel ratio to applyMetrics, which can run any
 * number of times. Each button pushes a newly created screen onto the navigator that holds this
 * one, so a catalog or form does not carry over what an earlier one held.
 */
#include "app/splash_screen.h"

#include "app/catalogo.h"
#include "app/vender.h"
#include "toolkit/icons.h"
#include "toolkit/navigator.h"
#include "toolkit/raised_button.h"
#include "toolkit/screen_metrics.h"
#include "toolkit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr double kIconSize = 120;
constexpr double kButtonRadius = 30;
constexpr double kButtonElevation = 8;

QLabel* centredLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    // Wrapping lets a long text fold in a narrow window, where it would otherwise force the column
    // wider.
    label->setWordWrap(true);
    return label;
}
} // namespace

SplashScreen::SplashScreen(QWidget* parent)
    : Screen(parent)
{
    // A small window scrolls rather than crushes the column.
    QWidget* content = makeScrollingBody();

    m_icon = new QLabel(content);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setAccessibleName(tr("Tarvelo"));
    m_title = centredLabel(tr("Bienvenido a Tarvelo"), content);
    m_subtitle = centredLabel(tr("Apoya Emprendedores Locales"), content);
    // palette() gives read-only access, so a copy is changed and set back. A label draws its text
    // in the WindowText colour.
    QPalette lighter = m_subtitle->palette();
    lighter.setColor(QPalette::WindowText, Theme::secondaryText);
    m_subtitle->setPalette(lighter);

    m_buy = new RaisedButton(
        tr("Comprar"), {Theme::dark, Theme::onDark, kButtonRadius, kButtonElevation}, content);
    m_sell = new RaisedButton(
        tr("Vender"), {Theme::muted, Theme::text, kButtonRadius, kButtonElevation}, content);
    connect(m_buy, &QAbstractButton::clicked, this, &SplashScreen::openCatalog);
    connect(m_sell, &QAbstractButton::clicked, this, &SplashScreen::openSellForm);

    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    // Equal stretches at both ends keep the pair of buttons in the middle; the column below does
    // the same from top to bottom.
    m_row->addStretch(1);
    m_row->addWidget(m_buy);
    m_row->addWidget(m_sell);
    m_row->addStretch(1);

    m_column = new QVBoxLayout(content);
    m_column->addStretch(1);
    m_column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_column->addWidget(m_title);
    m_column->addWidget(m_subtitle);
    m_column->addLayout(m_row);
    m_column->addStretch(1);

    // Focus given to the screen lands on the buy button, so the keyboard can be used straight
    // away.
    setFocusProxy(m_buy);
}

void SplashScreen::applyMetrics()
{
    // Drawn again on each call, because the pixel ratio can differ after a move to another screen.
    // The icon stays 120 logical pixels wide whatever the window's size.
    m_icon->setPixmap(
        Icons::pixmap(Icons::Glyph::Storefront, kIconSize, devicePixelRatioF(), Theme::dark));
    m_icon->setFixedSize(int(kIconSize), int(kIconSize));
    m_title->setFont(Theme::font(scaledTextSize(24), 700));
    m_subtitle->setFont(Theme::font(scaledTextSize(14), 500));

    const QFont buttonFont = Theme::font(scaledTextSize(20), 400);
    // The padding gives the buttons most of their height: in a window 800 high, 8.5 percent puts
    // 68 above the label and 68 below it.
    const QMarginsF padding(0, heightPercent(8.5), 0, heightPercent(8.5));
    for (RaisedButton* button : {m_buy, m_sell}) {
        button->setFont(buttonFont);
        button->setPadding(padding);
        // One width for both labels keeps the buttons equal although their words differ. At a
        // width of 1000, two labels of 400 and the gap of 50 take 850.
        button->setFixedLabelWidth(widthPercent(40));
    }

    // The gaps between the elements, top to bottom. The bottom margin keeps room for the
    // buttons' shadows; the top one matches it, so that the column sits in the middle.
    m_column->setSpacing(0);
    m_column->setContentsMargins(0, 24, 0, 24);
    const int iconGap = qRound(heightPercent(3));
    const int titleGap = qRound(heightPercent(1));
    const int buttonsGap = qRound(heightPercent(5));
    // A layout has a single spacing for all its items, so these unequal gaps are margins of the
    // labels instead. At a height of 800 they are 24 above the title, 8 below it and 40 under the
    // subtitle.
    m_title->setContentsMargins(0, iconGap, 0, titleGap);
    m_subtitle->setContentsMargins(0, 0, 0, buttonsGap);
    m_row->setSpacing(qRound(widthPercent(5)));
}

// The catalog is created only after a navigator has been found; it would have no owner otherwise.
// openSellForm follows the same rule.
void SplashScreen::openCatalog()
{
    if (Navigator* navigator = Navigator::of(this))
        navigator->push(new CatalogScreen);
}

void SplashScreen::openSellForm()
{
    if (Navigator* navigator = Navigator::of(this))
        navigator->push(new SellScreen);
}
