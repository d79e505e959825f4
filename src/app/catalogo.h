#pragma once

#include "toolkit/entry_model.h"
#include "toolkit/screen.h"

class ScrollingCardGrid;
class QLabel;
class QVBoxLayout;

// One store of the catalog: "name", "description", "imageUrl", "profileUrl".
using StoreEntry = StringMap;

// The store catalog: an introduction and a three-column grid of store cards; a card opens
// the store's profile.
class CatalogScreen : public Screen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CatalogScreen)

public:
    explicit CatalogScreen(QWidget* parent = nullptr);
    // A catalog over other stores (for measuring the grid with many entries).
    explicit CatalogScreen(QList<SharedEntry> stores, QWidget* parent = nullptr);

    std::optional<Heading> heading() const override;
    void applyMetrics() override;

    const QList<SharedEntry>& stores() const { return m_stores; }
    ScrollingCardGrid* grid() const { return m_grid; }
    QLabel* introduction() const { return m_introduction; }

    static QList<SharedEntry> sampleStores();

private:
    void openStore(const QModelIndex& index);

    QList<SharedEntry> m_stores;
    EntryListModel* m_model = nullptr;
    QLabel* m_introduction = nullptr;
    ScrollingCardGrid* m_grid = nullptr;
    QVBoxLayout* m_column = nullptr;
    QVBoxLayout* m_introductionBlock = nullptr;
};
