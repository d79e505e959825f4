#pragma once

#include "toolkit/entry_model.h"
#include "toolkit/screen.h"

class InPageCardGrid;
class NetworkImageView;
class QLabel;
class QAbstractButton;
class RaisedButton;
class QScrollArea;
class QVBoxLayout;

// One product of a store: "name", "description", "price", "imageUrl".
using ProductEntry = StringMap;

// One store's profile: its photograph, name and description, a contact button and the grid
// of its products. The whole page scrolls.
class StoreProfileScreen : public Screen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreProfileScreen)

public:
    explicit StoreProfileScreen(SharedEntry store, QWidget* parent = nullptr);

    std::optional<Heading> heading() const override;
    void applyMetrics() override;

    const SharedEntry& store() const { return m_store; }
    const QList<SharedEntry>& products() const { return m_products; }
    QScrollArea* page() const { return scrollArea(); }
    InPageCardGrid* productGrid() const { return m_grid; }
    NetworkImageView* photo() const { return m_photo; }
    QAbstractButton* contactButton() const;
    QLabel* nameLabel() const { return m_name; }
    QLabel* descriptionLabel() const { return m_description; }

    static QList<SharedEntry> sampleProducts();

private:
    SharedEntry m_store;
    QList<SharedEntry> m_products;
    QVBoxLayout* m_column = nullptr;
    NetworkImageView* m_photo = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_description = nullptr;
    RaisedButton* m_contact = nullptr;
    QLabel* m_heading = nullptr;
    InPageCardGrid* m_grid = nullptr;
    QList<class QSpacerItem*> m_gaps; // after the photo, name, description, button, heading
};
