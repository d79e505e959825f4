/*
 * Shows a list of shared store entries as cards. The model presents the entries to the grid, and
 * an activated card leads back through the model to its entry, which is handed to a new profile
 * screen. The constructor builds the widgets without sizes; applyMetrics supplies fonts, margins
 * and grid geometry, and can run again whenever the metrics change.
 */
#include "app/catalogo.h"

#include "app/card_look.h"
#include "app/us_perfiles.h"
#include "toolkit/navigator.h"
#include "toolkit/screen_metrics.h"
#include "toolkit/scrolling_card_grid.h"
#include "toolkit/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// Landscape photographs of shops, asked of the photo host as 1260 × 750 compressed renditions.
QString storePhoto(int id)
{
    // One arg call replaces both places marked %1, so 492803 becomes the folder as well as part of
    // the file name.
    return QStringLiteral("https://images.pexels.com/photos/%1/pexels-photo-%1.jpeg"
                          "?auto=compress&cs=tinysrgb&w=1260&h=750&dpr=1")
        .arg(id);
}

// The map is const behind its shared pointer, so holders of the pointer share one entry and cannot
// alter it. Profile 4 gives the address "/perfil_tienda4".
SharedEntry store(const QString& name, const QString& description, int photo, int profile)
{
    return std::make_shared<const StoreEntry>(StoreEntry{
        {QStringLiteral("name"), name},
        {QStringLiteral("description"), description},
        {QStringLiteral("imageUrl"), storePhoto(photo)},
        {QStringLiteral("profileUrl"), QStringLiteral("/perfil_tienda%1").arg(profile)},
    });
}
} // namespace

QList<SharedEntry> CatalogScreen::sampleStores()
{
    return {
        store(tr("Tienda 1"), tr("Descripción de la tienda 1"), 5531541, 1),
        store(tr("Tienda 2"), tr("Descripción de la tienda 2"), 3735183, 2),
        store(tr("Tienda 3"), tr("Descripción de la tienda 3"), 3735216, 3),
        store(tr("MorvaneShoes"), tr("La mejor tienda del mundo"), 2966345, 4),
        store(tr("Tienda 5"), tr("Descripción de la tienda 5"), 492803, 5),
        store(tr("Tienda 6"), tr("Descripción de la tienda 6"), 1591057, 6),
    };
}

CatalogScreen::CatalogScreen(QWidget* parent)
    : CatalogScreen(sampleStores(), parent)
{
}

CatalogScreen::CatalogScreen(QList<SharedEntry> stores, QWidget* parent)
    : Screen(parent)
    , m_stores(std::move(stores))
{
    // The names given here must match the keys that store() writes. The screen is the model's
    // parent and deletes it.
    m_model = new EntryListModel(m_stores,
                                 {QStringLiteral("name"), QStringLiteral("description"), QString(),
                                  QStringLiteral("imageUrl")},
                                 this);

    m_introduction =
        new QLabel(tr("Explora nuestras tiendas locales y apoya a emprendedores."), this);
    m_introduction->setWordWrap(true);
    m_introduction->setTextFormat(Qt::PlainText);

    m_grid = new ScrollingCardGrid(this);
    m_grid->setModel(m_model);
    m_grid->setAccessibleName(tr("Tiendas"));
    connect(m_grid, &ScrollingCardGrid::cardActivated, this, &CatalogScreen::openStore);

    // The introduction is a narrow block: its insets are its holder's margins.
    auto* block = new QWidget(this);
    m_introductionBlock = new QVBoxLayout(block);
    m_introductionBlock->addWidget(m_introduction);

    m_column = new QVBoxLayout(this);
    m_column->setSpacing(0);
    m_column->addWidget(block);
    // The grid alone has a stretch factor, so it takes the height that the introduction leaves.
    m_column->addWidget(m_grid, 1);
    setFocusProxy(m_grid);
}

std::optional<Screen::Heading> CatalogScreen::heading() const
{
    return Heading{tr("Tarvelo"), 20, false};
}

void CatalogScreen::applyMetrics()
{
    const int inset = qRound(widthPercent(2));
    m_column->setContentsMargins(inset, inset, inset, inset);

    m_introduction->setFont(Theme::font(scaledTextSize(14), 600));

    // The margins are added to the column's own insets: at a width of 1000 those take 2 × 20 and
    // these 2 × 250, which leaves 460 for the text.
    m_introductionBlock->setContentsMargins(qRound(widthPercent(25)), qRound(heightPercent(2)),
                                            qRound(widthPercent(25)), qRound(heightPercent(2)));

    GridGeometry geometry;
    geometry.columns = 3;
    geometry.gapAcross = widthPercent(2);
    geometry.gapDown = heightPercent(2);
    geometry.cellAspect = 0.75;
    // All four insets come from the width, so they stay equal whatever the window's shape.
    geometry.insets = QMarginsF(widthPercent(2), widthPercent(2), widthPercent(2), widthPercent(2));
    m_grid->setGridGeometry(geometry);

    m_grid->setCardStyle(CardLook::style(12));
}

void CatalogScreen::openStore(const QModelIndex& index)
{
    // A null entry means there is no store to open. The profile screen is created only once a
    // navigator has been found to take it.
    const SharedEntry entry = m_model->entry(index.row());
    if (!entry)
        return;
    if (Navigator* navigator = Navigator::of(this))
        navigator->push(new StoreProfileScreen(entry));
}
