/*
 * Keeps one picture for a view, asking the shared loader for it at the size of the view's box and
 * emitting changed() when the picture or its state changes. Nothing is requested until both an
 * address and a box are set, in either order. Network pictures come from the loader's photo(),
 * asked again at each imageReady; local files arrive through a callback.
 */
#include "toolkit/image_source.h"

#include "toolkit/image_loader.h"

ImageSource::ImageSource(QObject* parent)
    : QObject(parent)
{
    // Each start() restarts the wait, so a box that keeps growing leads to one request, 150 ms
    // after the last change.
    m_settle.setSingleShot(true);
    m_settle.setInterval(150);
    connect(&m_settle, &QTimer::timeout, this, &ImageSource::request);
    ImageLoader& loader = ImageLoader::instance();
    connect(&loader, &ImageLoader::imageReady, this, [this](const QUrl& url) {
        if (url == m_url && !m_url.isLocalFile() && m_state != PhotoState::Failed)
            request();
    });
    // A failed attempt at a larger size leaves the smaller picture in place.
    connect(&loader, &ImageLoader::imageFailed, this, [this](const QUrl& url) {
        if (url == m_url && !m_url.isLocalFile() && m_image.isNull())
            failed();
    });
}

void ImageSource::setUrl(const QUrl& url)
{
    m_url = url;
    m_image = QImage();
    m_state = PhotoState::Loading;
    ++m_generation; // a file read under way for the last picture is not this one's
    m_settle.stop();
    // A failure seen by an earlier view is tried again, once, by this one.
    if (!m_url.isLocalFile())
        ImageLoader::instance().retry(m_url);
    if (!m_box.isEmpty())
        request();
    Q_EMIT changed();
}

void ImageSource::show(const QSize& box, DecodeTarget::Fit fit)
{
    const bool first = m_box.isEmpty();
    // Never empty from here on, so an empty m_box means show() has not run yet: 0×40 becomes 1×40.
    m_box = box.expandedTo(QSize(1, 1));
    m_fit = fit;
    if (m_url.isEmpty() || m_state == PhotoState::Failed)
        return;
    if (first || m_image.isNull()) {
        request();
        return;
    }
    // Both sides must fall short, since a Contain picture may touch the box on one side only:
    // 400×200 in a 400×400 box is enough, as 400 is not below 380.
    const bool tooSmall =
        m_image.width() < m_box.width() * 0.95 && m_image.height() < m_box.height() * 0.95;
    if (tooSmall)
        m_settle.start();
}

void ImageSource::request()
{
    if (m_url.isEmpty() || m_box.isEmpty() || m_state == PhotoState::Failed)
        return;
    const DecodeTarget target{m_box, m_fit};
    if (!m_url.isLocalFile()) {
        const ImageLoader::Photo photo = ImageLoader::instance().photo(m_url, target);
        if (photo.state == PhotoState::Failed)
            failed();
        else
            take(photo.image);
        return;
    }
    const quint64 generation = ++m_generation;
    ImageLoader::instance().loadFile(m_url.toLocalFile(), target, this,
                                     [this, generation](const DecodeResult& result) {
                                         if (generation != m_generation)
                                             return; // another picture, or a later size
                                         if (result.ok())
                                             take(result.image);
                                         else
                                             failed();
                                     });
}

void ImageSource::take(const QImage& image)
{
    // Null means still loading; an equal key means the loader returned the picture already held,
    // so no changed() is emitted.
    if (image.isNull() || image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    m_state = PhotoState::Ready;
    Q_EMIT changed();
}

void ImageSource::failed()
{
    m_image = QImage();
    m_state = PhotoState::Failed;
    Q_EMIT changed();
}
