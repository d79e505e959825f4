#pragma once

#include "decoder/image_decoder.h"
#include "toolkit/photo.h"

#include <QImage>
#include <QObject>
#include <QTimer>
#include <QUrl>

// One picture to show, from an https address or from a local file (a file: URL), loaded
// through the image loader at the size it is shown. It keeps the picture's state and the best
// picture held, and asks for a sharper one when the picture is shown larger than it was read,
// once the size settles (a window being resized sends sizes in bursts). The photograph view and
// the sell form's picture area show their pictures through it.
class ImageSource : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageSource)

public:
    explicit ImageSource(QObject* parent = nullptr);

    // Another picture: the one held is dropped. An empty URL shows nothing.
    void setUrl(const QUrl& url);
    QUrl url() const { return m_url; }
    // The picture is shown fitted into box (device pixels): asks for it at that size, at
    // once the first time and after the size settles when it grows.
    void show(const QSize& box, DecodeTarget::Fit fit);

    PhotoState state() const { return m_state; }
    QImage image() const { return m_image; }

Q_SIGNALS:
    void changed();

private:
    void request();
    void take(const QImage& image);
    void failed();

    QUrl m_url;
    QSize m_box;
    DecodeTarget::Fit m_fit = DecodeTarget::Fit::Contain;
    PhotoState m_state = PhotoState::Loading;
    QImage m_image;
    quint64 m_generation = 0; // of the file read under way
    QTimer m_settle;
};
