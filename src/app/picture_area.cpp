#include "app/picture_area.h"

#include "services/image_picker.h"
#include "toolkit/feedback.h"
#include "toolkit/icons.h"
#include "toolkit/image_source.h"
#include "toolkit/key_activation.h"
#include "toolkit/photo.h"
#include "toolkit/theme.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace {
constexpr double kRadius = 25;
} // namespace

PictureArea::PictureArea(QWidget* parent)
    : QAbstractButton(parent)
    , m_source(new ImageSource(this))
    , m_spinner(new QVariantAnimation(this))
{
    setFocusPolicy(Qt::StrongFocus);
    pressWithEnterToo(this);
    setCursor(Qt::PointingHandCursor);
    setAcceptDrops(true);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(placeholderText());
    setAccessibleDescription(tr("Abre el selector de imágenes; también acepta soltar una imagen"));
    setToolTip(tr("Elegir una imagen (o soltarla aquí)"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_spinner->setStartValue(0.0);
    m_spinner->setEndValue(360.0);
    m_spinner->setDuration(900);
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_source, &ImageSource::changed, this, [this] {
        if (state() == State::Loading)
            m_spinner->start();
        else
            m_spinner->stop();
        update();
    });
}

QString PictureArea::placeholderText()
{
    return tr("Agregar Imagen");
}
QString PictureArea::brokenText()
{
    return tr("No se puede mostrar esta imagen");
}
QString PictureArea::loadingText()
{
    return tr("Cargando imagen…");
}

void PictureArea::setPicture(const QString& path)
{
    setAccessibleName(tr("Imagen del producto: %1").arg(QFileInfo(path).fileName()));
    m_source->setUrl(QUrl::fromLocalFile(path));
    requestPicture();
}

PictureArea::State PictureArea::state() const
{
    if (m_source->url().isEmpty())
        return State::Empty;
    switch (m_source->state()) {
    case PhotoState::Loading:
        return State::Loading;
    case PhotoState::Ready:
        return State::Shown;
    case PhotoState::Failed:
        return State::Broken;
    }
    Q_UNREACHABLE();
}

QImage PictureArea::shownImage() const
{
    return m_source->image();
}

void PictureArea::setPlaceholderMetrics(double iconSize, double gap, const QFont& font)
{
    m_iconSize = iconSize;
    m_gap = gap;
    m_textFont = font;
    update();
}

void PictureArea::requestPicture()
{
    // The picture fitted inside the area, read at the area's size in device pixels.
    if (!m_source->url().isEmpty())
        m_source->show((QSizeF(size()) * devicePixelRatioF()).toSize(), DecodeTarget::Fit::Contain);
}

void PictureArea::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    requestPicture();
}

QString PictureArea::droppableFile(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1)
        return {};
    const QUrl url = mime->urls().constFirst();
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    return ImagePicker::hasImageExtension(path) ? path : QString();
}

void PictureArea::dragEnterEvent(QDragEnterEvent* event)
{
    if (droppableFile(event->mimeData()).isEmpty()) {
        event->ignore(); // the platform shows its no-drop cursor
        return;
    }
    event->acceptProposedAction();
    m_dragOver = true;
    update();
}

void PictureArea::dragMoveEvent(QDragMoveEvent* event)
{
    if (droppableFile(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void PictureArea::dropEvent(QDropEvent* event)
{
    m_dragOver = false;
    const QString path = droppableFile(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        update();
        return;
    }
    event->acceptProposedAction();
    Q_EMIT fileDropped(path);
}

void PictureArea::leaveEvent(QEvent* event)
{
    m_dragOver = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PictureArea::paintMessage(QPainter& painter, Icons::Glyph glyph, const QString& text) const
{
    const QFontMetricsF metrics(m_textFont);
    const double total = m_iconSize + m_gap + metrics.height();
    double y = (height() - total) / 2.0;
    Icons::paint(painter, glyph, QRectF((width() - m_iconSize) / 2.0, y, m_iconSize, m_iconSize),
                 Theme::greyText);
    y += m_iconSize + m_gap;
    painter.setFont(m_textFont);
    painter.setPen(Theme::greyText);
    painter.drawText(QRectF(8, y, width() - 16, metrics.height()), Qt::AlignCenter,
                     metrics.elidedText(text, Qt::ElideRight, width() - 16));
}

void PictureArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(shape, Theme::fieldFill);
    Feedback::Interaction interaction = Feedback::of(this, isDown());
    if (m_dragOver && interaction == Feedback::Interaction::None)
        interaction = Feedback::Interaction::Hovered; // a picture held over the area
    Feedback::paintVeil(painter, shape, interaction, Theme::dark);

    switch (state()) {
    case State::Empty:
        paintMessage(painter, Icons::Glyph::AddAPhoto, placeholderText());
        break;
    case State::Shown:
        paintPhoto(painter, box, m_source->image(), PhotoState::Ready, {kRadius}, false);
        break;
    case State::Broken:
        paintMessage(painter, Icons::Glyph::BrokenImage, brokenText());
        break;
    case State::Loading: {
        const double side = std::min(m_iconSize, height() / 3.0);
        const QRectF ring((width() - side) / 2.0, (height() - side) / 2.0 - m_gap, side, side);
        painter.setPen(
            QPen(Theme::greyText, std::max(2.0, side / 10), Qt::SolidLine, Qt::RoundCap));
        const int start = int(-m_spinner->currentValue().toDouble() * 16);
        painter.drawArc(ring, start, 270 * 16);
        painter.setFont(m_textFont);
        painter.setPen(Theme::greyText);
        painter.drawText(
            QRectF(0, ring.bottom() + m_gap, width(), QFontMetricsF(m_textFont).height()),
            Qt::AlignCenter, loadingText());
        break;
    }
    }

    // The thin dark border; the focus ring in its place while the keyboard is in use or a
    // picture is held over the area (it will land here).
    if (m_dragOver || Feedback::showsFocusRing(this)) {
        Feedback::paintFocusRing(painter, QRectF(rect()), kRadius);
    } else {
        painter.setPen(QPen(Theme::dark, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
}
