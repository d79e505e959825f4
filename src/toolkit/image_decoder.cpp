#include "toolkit/image_decoder.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

namespace {
QLoggingCategory::CategoryFilter previousFilter = nullptr;

// Damaged pictures are ordinary input here (any file a user picks, any body a server sends),
// and the caller hears of each one through DecodeResult::error: the codecs' own console lines
// about them ("Corrupt JPEG data", ...) are noise, so their warnings are turned off.
void quietCodecs(QLoggingCategory* category)
{
    if (previousFilter)
        previousFilter(category);
    if (qstrncmp(category->categoryName(), "qt.gui.imageio", 14) == 0)
        category->setEnabled(QtWarningMsg, false);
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
        previousFilter = QLoggingCategory::installFilter(quietCodecs);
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

DecodeResult decodeImage(QIODevice* device, const QList<DecodeTarget>& targets,
                         const DecodeLimits& limits)
{
    DecodeResult result;
    QImageReader reader(device);
    reader.setAutoTransform(true);

    const QSize stored = reader.size(); // from the header; nothing decoded yet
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
