#include "toolkit/image_view.h"

#include "toolkit/image_source.h"

#include <QPainter>

NetworkImageView::NetworkImageView(const QUrl& url, double likelyAspect, QWidget* parent)
    : QWidget(parent)
    , m_source(new ImageSource(this))
    , m_aspect(likelyAspect)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_source->setUrl(url);
    connect(m_source, &ImageSource::changed, this, [this] {
        const QImage image = m_source->image();
        if (!image.isNull()) {
            const double aspect = double(image.width()) / std::max(1, image.height());
            if (std::abs(aspect - m_aspect) > 0.001) {
                m_aspect = aspect;
                updateGeometry();
            }
        }
        update();
    });
}

PhotoState NetworkImageView::state() const
{
    return m_source->state();
}

QUrl NetworkImageView::url() const
{
    return m_source->url();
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
    // Fit the height; the width is the photograph's to decide.
    const double ratio = devicePixelRatioF();
    m_source->show(QSize(qRound(m_height * ratio * 10), qRound(m_height * ratio)),
                   DecodeTarget::Fit::Contain);
}

void NetworkImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintPhoto(painter, QRectF(rect()), m_source->image(), m_source->state(), {}, false);
}
