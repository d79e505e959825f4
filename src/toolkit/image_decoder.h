#pragma once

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

// Decodes one picture at the smallest size that serves every target, honouring its orientation
// tag. A header that announces dimensions beyond the limits is refused before any pixel is
// decoded. Safe on any thread.
DecodeResult decodeImage(QIODevice* device, const QList<DecodeTarget>& targets,
                         const DecodeLimits& limits = {});
DecodeResult decodeImageData(const QByteArray& data, const QList<DecodeTarget>& targets,
                             const DecodeLimits& limits = {});
DecodeResult decodeImageFile(const QString& path, const QList<DecodeTarget>& targets,
                             const DecodeLimits& limits = {});
