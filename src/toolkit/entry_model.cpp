/*
 * Serves a list of shared, read-only string maps to Qt views, finding each role's text through the
 * keys given at construction. No method changes the list afterwards, so the model emits no change
 * signals.
 */
#include "toolkit/entry_model.h"

#include <QUrl>

EntryListModel::EntryListModel(QList<SharedEntry> entries, Keys keys, QObject* parent)
    : QAbstractListModel(parent)
    , m_entries(std::move(entries))
    , m_keys(std::move(keys))
{
}

int EntryListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is an entry, and entries in a flat list have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const
{
    // Rejects foreign and out-of-range indexes, so at() below gets a row that exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const StringMap& entry = *m_entries.at(index.row());
    switch (role) {
    case TitleRole:
    case Qt::AccessibleTextRole:
        return entry.value(m_keys.title);
    case SubtitleRole:
        return entry.value(m_keys.subtitle);
    case Qt::AccessibleDescriptionRole: // every text the card shows under its title
        return m_keys.detail.isEmpty() ? entry.value(m_keys.subtitle)
                                       : entry.value(m_keys.subtitle) + QLatin1String(", ") +
                                             entry.value(m_keys.detail);
    case DetailRole:
        // Without a detail key the answer is an invalid QVariant, not an empty string.
        return m_keys.detail.isEmpty() ? QVariant() : QVariant(entry.value(m_keys.detail));
    case ImageUrlRole:
        return QUrl(entry.value(m_keys.imageUrl));
    default:
        return {};
    }
}
