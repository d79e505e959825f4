/*
 * Builds a store's page as one scrolling column and sizes it in a separate step. The constructor
 * makes the widgets, the product model and the spacers once; applyMetrics then sets margins,
 * fonts, gaps and grid geometry, and can run again because it overwrites each value instead of
 * adding to it. The store's entry supplies the photograph, name, description and heading, while
 * the grid shows the entries of sampleProducts, the same for whatever store is given.
 */
#include "app/us_perfiles.h"

#include "app/card_look.h"

#include "toolkit/image_view.h"
#include "toolkit/in_page_card_grid.h"
#include "toolkit/raised_button.h"
#include "toolkit/screen_metrics.h"
#include "toolkit/theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
// Square photographs of shoes on the retailer's image host.
const char* const kProductPhotos[] = {
    "https://static.nike.com/a/images/t_PDP_1280_v1/f_auto,q_auto:eco/"
    "efbef650-d3bf-4808-8988-f1212d3dcce4/air-max-90-shoes-kkLZj6.png",
    "https://static.nike.com/a/images/t_PDP_1280_v1/f_auto,q_auto:eco/"
    "503e9eea-02dd-4f8f-91e3-6ad74a9225cc/quest-5-mens-road-running-shoes-1tmPXN.png",
    "https://static.nike.com/a/images/t_PDP_1280_v1/f_auto,q_auto:eco/"
    "5e7687f1-c13e-4bac-8ffa-a6f863ae9157/dunk-high-retro-shoe-1PhQRw.png",
    "https://static.nike.com/a/images/t_PDP_1280_v1/f_auto,q_auto:eco/"
    "skwgyqrbfzhu6uyeh0gg/air-max-270-mens-shoes-KkLcGR.png",
    "https://static.nike.com/a/images/t_PDP_1280_v1/f_auto,q_auto:eco/"
    "99486149-0345-41ef-8b89-4670081d5f2a/air-force-1-07-shoes-Wr0Q1H.png",
};

QLabel* textLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Left to detect the format, QLabel would render a store's name or description as rich text if
    // it looked like HTML.
    label->setTextFormat(Qt::PlainText);
    // Plain, not selectable: a selectable label lays its text out through a whole text
    // document, and a profile has many labels to lay out before its first frame
    // (docs/architecture.md, Painting).
    label->setWordWrap(true);
    return label;
}
} // namespace

QList<SharedEntry> StoreProfileScreen::sampleProducts()
{
    const QStringList prices = {QStringLiteral("$9.99"), QStringLiteral("$19.99"),
                                QStringLiteral("$29.99"), QStringLiteral("$39.99"),
                                QStringLiteral("$49.99")};
    QList<SharedEntry> products;
    // One index reads both prices and kProductPhotos, so a price added without a photograph would
    // read past the array's end. i = 0 gives "Producto 1", $9.99 and the first photograph; i = 4
    // gives "Producto 5", $49.99 and the last.
    for (int i = 0; i < prices.size(); ++i) {
        products.append(std::make_shared<const ProductEntry>(ProductEntry{
            {QStringLiteral("name"), tr("Producto %1").arg(i + 1)},
            {QStringLiteral("description"), tr("Descripción del producto %1").arg(i + 1)},
            {QStringLiteral("price"), prices.at(i)},
            {QStringLiteral("imageUrl"), QString::fromLatin1(kProductPhotos[i])},
        }));
    }
    return products;
}

StoreProfileScreen::StoreProfileScreen(SharedEntry store, QWidget* parent)
    : Screen(parent)
    , m_store(std::move(store))
    , m_products(sampleProducts())
{
    // The store parameter has been moved from by now, so the entry is read through m_store, which
    // must not be null.
    const StringMap& entry = *m_store;
    QWidget* content = makeScrollingBody();

    m_photo = new NetworkImageView(QUrl(entry.value(QStringLiteral("imageUrl"))),
                                   CardLook::kStorePhotoAspect, content);
    m_photo->setAccessibleName(entry.value(QStringLiteral("name")));
    m_name = textLabel(entry.value(QStringLiteral("name")), content);
    m_description = textLabel(entry.value(QStringLiteral("description")), content);
    QPalette grey = m_description->palette();
    grey.setColor(QPalette::WindowText, Theme::greyText);
    m_description->setPalette(grey);
    m_contact = new RaisedButton(tr("Contactar"), {}, content);
    m_heading = textLabel(tr("Productos Disponibles"), content);

    auto* model = new EntryListModel(m_products,
                                     {QStringLiteral("name"), QStringLiteral("description"),
                                      QStringLiteral("price"), QStringLiteral("imageUrl")},
                                     this);
    m_grid = new InPageCardGrid(content);
    m_grid->setModel(model);
    m_grid->setAccessibleName(tr("Productos Disponibles"));

    // One spacer for each gap between the column's six widgets, at zero height until applyMetrics
    // sizes it. The layout owns the spacers once they are added; m_gaps only points at them.
    for (int i = 0; i < 5; ++i)
        m_gaps.append(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed));

    m_column = new QVBoxLayout(content);
    m_column->setSpacing(0);
    // With an alignment the photograph keeps its own width at the left edge; without one the
    // column could stretch it across the page.
    m_column->addWidget(m_photo, 0, Qt::AlignLeft);
    m_column->addItem(m_gaps[0]);
    m_column->addWidget(m_name);
    m_column->addItem(m_gaps[1]);
    m_column->addWidget(m_description);
    m_column->addItem(m_gaps[2]);
    m_column->addWidget(m_contact, 0, Qt::AlignLeft);
    m_column->addItem(m_gaps[3]);
    m_column->addWidget(m_heading);
    m_column->addItem(m_gaps[4]);
    m_column->addWidget(m_grid);
    m_column->addStretch(1);
    setFocusProxy(m_contact);
}

// Defined here because the header only forward-declares RaisedButton, which is not enough to
// convert it to its base.
QAbstractButton* StoreProfileScreen::contactButton() const
{
    return m_contact;
}

std::optional<Screen::Heading> StoreProfileScreen::heading() const
{
    return Heading{m_store->value(QStringLiteral("name")), 20, false};
}

void StoreProfileScreen::applyMetrics()
{
    const int inset = qRound(widthPercent(0.8));
    m_column->setContentsMargins(inset, inset, inset, inset);

    m_photo->setDisplayHeight(heightPercent(25));
    m_name->setFont(Theme::font(scaledTextSize(22), 700));
    m_description->setFont(Theme::font(scaledTextSize(14)));
    m_contact->setFont(Theme::font(scaledTextSize(16)));
    m_heading->setFont(Theme::font(scaledTextSize(18), 700));

    // gaps[i] is the height of m_gaps[i]. The loop runs over m_gaps, so a spacer added in the
    // constructor needs a value here too, at the same position.
    const double gaps[] = {heightPercent(2), heightPercent(1), heightPercent(5), heightPercent(5),
                           heightPercent(2)};
    for (int i = 0; i < m_gaps.size(); ++i)
        m_gaps[i]->changeSize(0, qRound(gaps[i]), QSizePolicy::Minimum, QSizePolicy::Fixed);
    // A layout does not notice changeSize on a spacer it already holds; without this it could go
    // on using the old gaps.
    m_column->invalidate();

    GridGeometry geometry;
    geometry.columns = 3;
    geometry.gapAcross = widthPercent(5);
    geometry.gapDown = heightPercent(5);
    geometry.cellAspect = 0.9;
    // Taken from the width on all four sides, so the border is as deep above and below the cards
    // as beside them, while gapDown follows the height.
    const double gridInset = widthPercent(5);
    geometry.insets = QMarginsF(gridInset, gridInset, gridInset, gridInset);
    m_grid->setGridGeometry(geometry);

    CardStyle style = CardLook::style(14);
    style.detailFont = Theme::font(scaledTextSize(12), 700); // the price
    m_grid->setCardStyle(style);
}
