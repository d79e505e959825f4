/*
 * Turns a model row into a card: reads the texts by role, asks the shared image loader for the
 * photograph in device pixels, and hands both to paintCard. Painting and prefetching go through
 * the same photo(), so for the same rectangle and ratio they ask for the same size. When the
 * loader reports an image ready or failed, photoChanged passes its address on for the view to
 * repaint.
 */
#include "toolkit/card_delegate.h"

#include "toolkit/entry_model.h"
#include "toolkit/feedback.h"
#include "toolkit/image_loader.h"

#include <QPainter>

CardDelegate::CardDelegate(QObject* parent)
    : QAbstractItemDelegate(parent)
{
    // The loader is shared, so this delegate also hears of addresses that others asked for;
    // CardGridView::repaintPhoto picks out the cards that show them.
    ImageLoader& loader = ImageLoader::instance();
    connect(&loader, &ImageLoader::imageReady, this, &CardDelegate::photoChanged);
    connect(&loader, &ImageLoader::imageFailed, this, &CardDelegate::photoChanged);
}

PhotoState CardDelegate::photoState(const QUrl& url) const
{
    return ImageLoader::instance().state(url);
}

QImage CardDelegate::photo(const QModelIndex& index, const QRectF& rect, double pixelRatio,
                           PhotoState* state) const
{
    const QUrl url = index.data(EntryListModel::ImageUrlRole).toUrl();
    ImageLoader& loader = ImageLoader::instance();
    // A failure seen by an earlier screen is tried again, once, by this one.
    if (!m_asked.contains(url)) {
        m_asked.insert(url);
        loader.retry(url);
    }
    const bool hasDetail = index.data(EntryListModel::DetailRole).isValid();
    const QRectF area = cardPhotoRect(rect, m_style, hasDetail);
    // The area is in logical pixels, the image in device pixels: 200 x 120 at a ratio of 1.5 asks
    // for 300 x 180. An area without height still asks for one pixel, so the box is never empty.
    const QSize box = (area.size() * pixelRatio).toSize().expandedTo(QSize(1, 1));
    const ImageLoader::Photo photo = loader.photo(url, {box, DecodeTarget::Fit::Cover});
    *state = photo.state;
    return photo.image;
}

void CardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const
{
    CardContent content;
    content.title = index.data(EntryListModel::TitleRole).toString();
    content.subtitle = index.data(EntryListModel::SubtitleRole).toString();
    content.detail = index.data(EntryListModel::DetailRole).toString();
    const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    content.photo = photo(index, option.rect, ratio, &content.photoState);

    Feedback::Interaction interaction = Feedback::Interaction::None;
    // Pressed is tested first, since a card being pressed usually has the pointer over it as well.
    if (option.state.testFlag(QStyle::State_Sunken))
        interaction = Feedback::Interaction::Pressed;
    else if (option.state.testFlag(QStyle::State_MouseOver))
        interaction = Feedback::Interaction::Hovered;
    paintCard(*painter, QRectF(option.rect), m_style, content, interaction,
              option.state.testFlag(QStyle::State_HasFocus));
}

QSize CardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The grid decides how large a card is; the delegate just hands that size back.
    return option.rect.size();
}

void CardDelegate::prefetch(const QModelIndex& index, const QRectF& rect, double pixelRatio) const
{
    PhotoState state;
    photo(index, rect, pixelRatio, &state);
}
