#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

class QIODevice;

// How a picture is to fill a box of device pixels.
struct DecodeTarget {
    enum class Fit { Cover, Contain };
    QSize box;
    Fit fit = Fit::Cover;

    friend bool operator==(const DecodeTarget&, const DecodeTarget&) = default;
};

struct DecodeLimits {
    int maxSide = 20000;            // pixels, either side, as the header announces
    qint64 maxPixels = 120'000'000; // width × height, as the header announces
};

struct DecodeResult {
    QImage image;     // oriented, at no more than the size the targets need
    QSize sourceSize; // oriented size of the picture in the file
    QString error;    // empty on success
    bool ok() const { return !image.isNull(); }
};

// The process-wide settings of Qt's picture readers, which every decode below relies on:
// QImageReader's ceiling for the memory of one frame, and the codecs' console warnings about
// damaged pictures turned off (the caller hears of each through DecodeResult::error). Once,
// before the first decode: Toolkit::install calls it.
void installDecoderSettings();

// The scale (at most 1: never enlarged) at which source fills target.
double scaleFor(QSize source, const DecodeTarget& target);

// The formats a photograph from the network may be in: JPEG, PNG, WebP and GIF, those of them
// this build has a reader for, in the order a host should prefer them (Qt's format names).
QList<QByteArray> photoFormats();
// The formats a picked file may be in, as the file dialog offers them: JPEG, PNG (animated too),
// BMP, WebP, GIF and TIFF, those this build has a reader for.
QList<QByteArray> pickedFileFormats();
// The Accept header of a photograph's request: the media types of photoFormats(), in their
// order and nothing else, so that a host that picks the format by it sends one we can read.
QByteArray photoAcceptHeader();
// The picture format that bytes begin like, by their signature ("jpeg", "png", "webp", "gif",
// "tiff", "bmp", "avif", ...), or an empty name when they look like none of them.
QByteArray pictureFormatOf(const QByteArray& head);

// Decodes one picture at the smallest size that serves every target, honouring its orientation
// tag. A header that announces dimensions beyond the limits is refused before any pixel is
// decoded. The format is found from the content among all of Qt's readers, unless format names
// the one reader to use. Safe on any thread.
DecodeResult decodeImage(QIODevice* device, const QList<DecodeTarget>& targets,
                         const DecodeLimits& limits = {}, const QByteArray& format = {});
DecodeResult decodeImageData(const QByteArray& data, const QList<DecodeTarget>& targets,
                             const DecodeLimits& limits = {});
// A photograph's body as it came from the network: decoded only by the reader of the one
// photograph format its first bytes tell (photoFormats()); anything else is refused before any
// reader sees it, so a photo host never reaches the readers of other formats.
DecodeResult decodePhoto(const QByteArray& data, const QList<DecodeTarget>& targets,
                         const DecodeLimits& limits = {});
// A picked file's bytes: decoded by the reader of the one format among pickedFileFormats()
// that its first bytes tell, and refused like a photograph otherwise.
DecodeResult decodePickedFile(const QByteArray& data, const QList<DecodeTarget>& targets,
                              const DecodeLimits& limits = {});
// Bytes decoded by the reader of the one format among formats that their first bytes tell;
// anything else is refused ("not a <what> format: ...") before any reader sees it.
DecodeResult decodeAs(const QByteArray& data, const QList<QByteArray>& formats, const QString& what,
                      const QList<DecodeTarget>& targets, const DecodeLimits& limits = {});
DecodeResult decodeImageFile(const QString& path, const QList<DecodeTarget>& targets,
                             const DecodeLimits& limits = {});
