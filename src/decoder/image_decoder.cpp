#include "decoder/image_decoder.h"

#include "decoder/quiet_warnings.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {
// In the order a photo host should prefer them: WebP is the smallest for the same picture.
const QByteArray kPhotoFormats[] = {"webp", "png", "jpeg", "gif"};
// What the file dialog offers (an animated PNG is a PNG).
const QByteArray kPickedFileFormats[] = {"jpeg", "png", "bmp", "webp", "gif", "tiff"};

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

// How a picture file begins: bytes at offset (and, for the RIFF and ISO media containers, what
// follows at byte 8).
struct Signature {
    QByteArray format;
    int offset = 0;
    QByteArray bytes;
    QByteArray also = {};
};
const Signature kSignatures[] = {
    {"jpeg", 0, QByteArray("\xff\xd8\xff", 3)},
    {"png", 0, kPngSignature},
    {"gif", 0, "GIF87a"},
    {"gif", 0, "GIF89a"},
    {"webp", 0, "RIFF", "WEBP"},
    {"avif", 4, "ftyp", "avif"},
    {"avif", 4, "ftyp", "avis"},
    {"heif", 4, "ftyp", "heic"},
    {"tiff", 0, QByteArray("II*\0", 4)},
    {"tiff", 0, QByteArray("MM\0*", 4)},
    {"bmp", 0, "BM"},
    {"xpm", 0, "/* XPM */"},
    {"xbm", 0, "#define"},
    {"ico", 0, QByteArray("\0\0\1\0", 4)},
    {"svg", 0, "<"},
};

// libpng takes a chunk's length from the chunk's header and, for the text chunks and the others
// it keeps, allocates and clears that many bytes before it reads them: four bytes of a file of
// a few hundred can cost 2 GiB of memory. No chunk is longer than what is left of its file, so a
// PNG that announces one is damaged: it is refused here, before a reader sees it. The reason, or
// empty when every chunk fits (or when the device cannot be walked: it must be random-access).
QString pngChunkPastTheEnd(QIODevice* device)
{
    if (device->isSequential())
        return {};
    const qint64 start = device->pos();
    const qint64 end = device->size();
    QString reason;
    char header[8];
    // Each chunk: length (4 bytes, big-endian), type (4), data, checksum (4). The walk ends at
    // the last chunk: what may follow it is no reader's business (Qt reads a last chunk whose
    // checksum is missing).
    for (qint64 at = start + kPngSignature.size(); at + 8 <= end;) {
        if (!device->seek(at) || device->read(header, 8) != 8)
            break;
        const quint32 length = qFromBigEndian<quint32>(header);
        const qint64 left = end - (at + 8);
        if (length > left) {
            reason = QStringLiteral("a PNG chunk of %1 bytes runs past the end of the file (%2 "
                                    "bytes left)")
                         .arg(length)
                         .arg(left);
            break;
        }
        if (QByteArrayView(header + 4, 4) == "IEND")
            break;
        at += 12 + qint64(length);
    }
    device->seek(start);
    return reason;
}

// Those of formats this build has a reader for, in their order.
template <size_t N> QList<QByteArray> readableAmong(const QByteArray (&formats)[N])
{
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    QList<QByteArray> present;
    for (const QByteArray& format : formats) {
        if (readable.contains(format))
            present.append(format);
    }
    return present;
}

bool swapsSides(QImageIOHandler::Transformations transformation)
{
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}
} // namespace

void installDecoderSettings()
{
    static const bool installed = [] {
        QImageReader::setAllocationLimit(256); // MiB for one frame
        // Damaged pictures are ordinary input here (any file a user picks, any body a server
        // sends), and the caller hears of each one through DecodeResult::error: the codecs'
        // own console lines about them ("Corrupt JPEG data", ...) are noise.
        quietWarnings({"qt.gui.imageio"});
        return true;
    }();
    Q_UNUSED(installed);
}

double scaleFor(QSize source, const DecodeTarget& target)
{
    if (source.isEmpty() || target.box.isEmpty())
        return 1.0;
    const double sx = double(target.box.width()) / source.width();
    const double sy = double(target.box.height()) / source.height();
    const double scale =
        target.fit == DecodeTarget::Fit::Cover ? std::max(sx, sy) : std::min(sx, sy);
    return std::min(1.0, scale);
}

QList<QByteArray> photoFormats()
{
    static const QList<QByteArray> formats = readableAmong(kPhotoFormats);
    return formats;
}

QList<QByteArray> pickedFileFormats()
{
    static const QList<QByteArray> formats = readableAmong(kPickedFileFormats);
    return formats;
}

QByteArray photoAcceptHeader()
{
    QByteArrayList types;
    for (const QByteArray& format : photoFormats())
        types.append("image/" + format);
    return types.join(',');
}

QByteArray pictureFormatOf(const QByteArray& head)
{
    for (const Signature& signature : kSignatures) {
        if (head.size() >= signature.offset + signature.bytes.size() &&
            head.mid(signature.offset, signature.bytes.size()) == signature.bytes &&
            (signature.also.isEmpty() || head.mid(8, 4) == signature.also))
            return signature.format;
    }
    return {};
}

DecodeResult decodeImage(QIODevice* device, const QList<DecodeTarget>& targets,
                         const DecodeLimits& limits, const QByteArray& format)
{
    DecodeResult result;
    const bool png =
        format.isEmpty() ? device->peek(kPngSignature.size()) == kPngSignature : format == "png";
    if (png) {
        result.error = pngChunkPastTheEnd(device);
        if (!result.error.isEmpty())
            return result;
    }
    QImageReader reader(device);
    reader.setAutoTransform(true);
    if (!format.isEmpty()) {
        // That reader or none: no other reader is asked whether it knows the bytes.
        reader.setFormat(format);
        reader.setAutoDetectImageFormat(false);
    }

    QSize stored = reader.size(); // from the header; nothing decoded yet
    // A top-down BMP: Qt's reader gives its header's height as it is there, negative, and reads
    // the picture all the same.
    if (reader.format() == "bmp" && stored.width() > 0 && stored.height() < 0)
        stored.setHeight(-stored.height());
    if (!stored.isValid()) {
        result.error = reader.canRead()
                           ? QStringLiteral("unknown image size")
                           : QStringLiteral("not an image: %1").arg(reader.errorString());
        return result;
    }
    if (stored.isEmpty()) {
        // A drawing of no size (an SVG without width, height or view box) "decodes" to nothing.
        result.error =
            QStringLiteral("image of no size (%1 x %2)").arg(stored.width()).arg(stored.height());
        return result;
    }
    if (stored.width() > limits.maxSide || stored.height() > limits.maxSide ||
        qint64(stored.width()) * stored.height() > limits.maxPixels) {
        result.error = QStringLiteral("image dimensions %1 x %2 exceed the limits")
                           .arg(stored.width())
                           .arg(stored.height());
        return result;
    }

    const bool swap = swapsSides(reader.transformation());
    const QSize oriented = swap ? stored.transposed() : stored;
    double scale = 0;
    for (const DecodeTarget& target : targets)
        scale = std::max(scale, scaleFor(oriented, target));
    if (targets.isEmpty() || scale <= 0)
        scale = 1.0;
    QSize expected = oriented;
    if (scale < 1.0) {
        const QSize scaled(std::max(1, int(std::lround(stored.width() * scale))),
                           std::max(1, int(std::lround(stored.height() * scale))));
        reader.setScaledSize(scaled);
        expected = swap ? scaled.transposed() : scaled;
    }

    result.sourceSize = oriented;
    if (!reader.read(&result.image) || result.image.isNull()) {
        result.image = QImage();
        result.error = QStringLiteral("cannot decode: %1").arg(reader.errorString());
    } else if (result.image.width() > expected.width() ||
               result.image.height() > expected.height()) {
        // The limits above were checked against the size the header announced; a picture whose
        // data decodes larger (a GIF's frame and screen sizes can disagree) is refused.
        result.error = QStringLiteral("image data %1 x %2 larger than its header's %3 x %4")
                           .arg(result.image.width())
                           .arg(result.image.height())
                           .arg(expected.width())
                           .arg(expected.height());
        result.image = QImage();
    }
    return result;
}

DecodeResult decodeImageData(const QByteArray& data, const QList<DecodeTarget>& targets,
                             const DecodeLimits& limits)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return decodeImage(&buffer, targets, limits);
}

DecodeResult decodeAs(const QByteArray& data, const QList<QByteArray>& formats, const QString& what,
                      const QList<DecodeTarget>& targets, const DecodeLimits& limits)
{
    const QByteArray format = pictureFormatOf(data.left(16));
    if (format.isEmpty() || !formats.contains(format)) {
        const QString found = format.isEmpty() ? QStringLiteral("an unknown format")
                                               : QString::fromLatin1(format).toUpper();
        return {QImage(), QSize(), QStringLiteral("not a %1 format: %2").arg(what, found)};
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return decodeImage(&buffer, targets, limits, format);
}

DecodeResult decodePhoto(const QByteArray& data, const QList<DecodeTarget>& targets,
                         const DecodeLimits& limits)
{
    return decodeAs(data, photoFormats(), QStringLiteral("photograph"), targets, limits);
}

DecodeResult decodePickedFile(const QByteArray& data, const QList<DecodeTarget>& targets,
                              const DecodeLimits& limits)
{
    return decodeAs(data, pickedFileFormats(), QStringLiteral("picture"), targets, limits);
}

DecodeResult decodeImageFile(const QString& path, const QList<DecodeTarget>& targets,
                             const DecodeLimits& limits)
{
    // Only regular files: a directory, a pipe or a device would fail or block the reader.
    const QFileInfo info(path);
    if (!info.exists())
        return {QImage(), QSize(), QStringLiteral("file not found")};
    if (!info.isFile())
        return {QImage(), QSize(), QStringLiteral("not a regular file")};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QImage(), QSize(), QStringLiteral("cannot open: %1").arg(file.errorString())};
    return decodeImage(&file, targets, limits);
}
