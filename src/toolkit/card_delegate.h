#pragma once

#include "toolkit/card.h"

#include <QAbstractItemDelegate>
#include <QSet>
#include <QUrl>

// Paints one card per model row: the title, subtitle and detail roles of EntryListModel,
// and the photograph at the image-address role, asked of the image loader at the size the
// card shows it. A photograph that failed for an earlier screen is tried again by this one.
class CardDelegate : public QAbstractItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardDelegate)

public:
    explicit CardDelegate(QObject* parent = nullptr);

    void setStyle(const CardStyle& style) { m_style = style; }
    const CardStyle& style() const { return m_style; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Asks for the photograph of index shown in rect without painting it.
    void prefetch(const QModelIndex& index, const QRectF& rect, double pixelRatio) const;
    PhotoState photoState(const QUrl& url) const;

Q_SIGNALS:
    void photoChanged(const QUrl& url);

private:
    QImage photo(const QModelIndex& index, const QRectF& rect, double pixelRatio,
                 PhotoState* state) const;

    CardStyle m_style;
    mutable QSet<QUrl> m_asked; // addresses this delegate has asked for
};
