#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

// A plain string map with literal keys: the shape of every sample entry the screens show.
using StringMap = QMap<QString, QString>;
using SharedEntry = std::shared_ptr<const StringMap>;

// A list of string maps seen as cards: which key gives a card its title, subtitle, detail and
// photograph is the screen's choice.
class EntryListModel : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntryListModel)

public:
    enum Role {
        TitleRole = Qt::DisplayRole,
        SubtitleRole = Qt::UserRole + 1,
        DetailRole,
        ImageUrlRole,
    };
    struct Keys {
        QString title;
        QString subtitle;
        QString detail; // empty: the cards have no detail line
        QString imageUrl;
    };

    EntryListModel(QList<SharedEntry> entries, Keys keys, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    SharedEntry entry(int row) const { return m_entries.value(row); }

private:
    QList<SharedEntry> m_entries;
    Keys m_keys;
};
