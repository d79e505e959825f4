#pragma once

#include "toolkit/entry_model.h"
#include "toolkit/in_page_card_grid.h"
#include "toolkit/scrolling_card_grid.h"

#include <QPointer>

#include <memory>

// count entries named "Card i" and described "About i", whose photo addresses follow
// urlPattern (%1: the entry's number); by default "local:" addresses, which the loader refuses
// without a request.
inline QList<SharedEntry> cardEntries(int count,
                                      const QString& urlPattern = QStringLiteral("local:/%1.jpg"))
{
    QList<SharedEntry> list;
    for (int i = 0; i < count; ++i) {
        list.append(std::make_shared<const StringMap>(StringMap{
            {QStringLiteral("name"), QStringLiteral("Card %1").arg(i)},
            {QStringLiteral("description"), QStringLiteral("About %1").arg(i)},
            {QStringLiteral("imageUrl"), urlPattern.arg(i)},
        }));
    }
    return list;
}

inline GridGeometry gridGeometry(int columns, double aspect, double gapAcross = 0,
                                 double gapDown = 0, double inset = 0)
{
    GridGeometry g;
    g.columns = columns;
    g.cellAspect = aspect;
    g.gapAcross = gapAcross;
    g.gapDown = gapDown;
    g.insets = QMarginsF(inset, inset, inset, inset);
    return g;
}

// A card grid (ScrollingCardGrid or InPageCardGrid) over a model of entries (name,
// description, photo), laid out by geometry. The view is a window of its own until a test puts
// it somewhere else.
template <class Grid> struct GridFixture {
    EntryListModel model;
    QPointer<Grid> view;

    GridFixture(const QList<SharedEntry>& entries, const GridGeometry& geometry)
        : model(entries, {QStringLiteral("name"),
                          QStringLiteral("description"),
                          {},
                          QStringLiteral("imageUrl")})
        , view(new Grid)
    {
        view->setModel(&model);
        view->setGridGeometry(geometry);
    }
    ~GridFixture()
    {
        if (view && !view->parent())
            delete view;
    }
    GridFixture(const GridFixture&) = delete;
    GridFixture& operator=(const GridFixture&) = delete;
};
