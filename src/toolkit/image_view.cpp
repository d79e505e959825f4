#include "toolkit/image_view.h"

#include "toolkit/image_loader.h"

#include <QPainter>

NetworkImageView::NetworkImageView(const QUrl& url, double likelyAspect, QWidget* parent)
    : QWidget(parent)
    , m_url(url)
    , m_aspect(likelyAspect)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ImageLoader& loader = ImageLoader::instance();
    connect(&loader, &ImageLoader::imageReady, this, [this](const QUrl& url) {
        if (url == m_url && m_state != PhotoState::Failed)
            request();
    });
    connect(&loader, &ImageLoader::imageFailed, this, [this](const QUrl& url) {
        if (url != m_url || !m_image.isNull())
            return;
        m_state = PhotoState::Failed;
        update();
    });
}

void NetworkImageView::setDisplayHeight(double height)
{
    m_height = height;
    updateGeometry();
    if (isVisible())
        request();
}

QSize NetworkImageView::sizeHint() const
{
    return QSize(qRound(m_height * m_aspect), qRound(m_height));
}

void NetworkImageView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    request();
}

void NetworkImageView::request()
{
    if (m_state == PhotoState::Failed)
        return;
    // Fit the height; the width is the photograph's to decide.
    const double ratio = devicePixelRatioF();
    const QSize box(qRound(m_height * ratio * 10), qRound(m_height * ratio));
    const QImage image = ImageLoader::instance().image(m_url, {box, DecodeTarget::Fit::Contain});
    if (image.isNull() || image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    m_state = PhotoState::Ready;
    const double aspect = double(image.width()) / std::max(1, image.height());
    if (std::abs(aspect - m_aspect) > 0.001) {
        m_aspect = aspect;
        updateGeometry();
    }
    update();
}

void NetworkImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintPhoto(painter, QRectF(rect()), m_image, m_state, {}, false);
}
