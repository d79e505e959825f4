#include "decoder/decode_protocol.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DecoderWire {
namespace {
// The formats Qt's readers give photographs and picked pictures, less those with a colour table
// (the table would be one more thing to cross and to check).
constexpr QImage::Format kShipped[] = {
    QImage::Format_RGB32,  QImage::Format_ARGB32,     QImage::Format_ARGB32_Premultiplied,
    QImage::Format_RGB888, QImage::Format_Grayscale8, QImage::Format_Grayscale16,
    QImage::Format_RGBX64, QImage::Format_RGBA64,     QImage::Format_RGBA64_Premultiplied,
};

// As a number: a value outside the enumeration must not be made one (undefined behaviour).
bool shipped(std::uint32_t format)
{
    return std::any_of(std::begin(kShipped), std::end(kShipped),
                       [format](QImage::Format f) { return std::uint32_t(f) == format; });
}

// QImage's own stride: each line padded to 32 bits.
std::int64_t lineBytes(std::int64_t width, QImage::Format format)
{
    const std::int64_t depth = QImage::toPixelFormat(format).bitsPerPixel();
    return (width * depth + 31) / 32 * 4;
}

bool withinLimits(std::int32_t width, std::int32_t height, const DecodeLimits& limits)
{
    return width > 0 && height > 0 && width <= limits.maxSide && height <= limits.maxSide &&
           std::int64_t(width) * height <= limits.maxPixels;
}
} // namespace

Request makeRequest(Source source, const QList<DecodeTarget>& targets, const DecodeLimits& limits,
                    std::int64_t encodedBytes)
{
    Request request;
    request.source = source;
    request.targetCount = int(std::min<qsizetype>(targets.size(), kMaxTargets));
    for (int i = 0; i < request.targetCount; ++i) {
        request.targets[i] = {targets[i].box.width(), targets[i].box.height(),
                              targets[i].fit == DecodeTarget::Fit::Contain ? 1u : 0u};
    }
    request.maxSide = limits.maxSide;
    request.maxPixels = limits.maxPixels;
    request.encodedBytes = encodedBytes;
    return request;
}

QString readRequest(const Request& request, QList<DecodeTarget>* targets, DecodeLimits* limits)
{
    if (request.magic != kRequestMagic)
        return QStringLiteral("not a request");
    if (request.source != Source::Photograph && request.source != Source::PickedFile)
        return QStringLiteral("no such source");
    if (request.targetCount < 0 || request.targetCount > kMaxTargets)
        return QStringLiteral("%1 targets").arg(request.targetCount);
    if (request.maxSide <= 0 || request.maxPixels <= 0 || request.encodedBytes < 0)
        return QStringLiteral("limits out of range");
    targets->clear();
    for (int i = 0; i < request.targetCount; ++i) {
        const Request::Target& target = request.targets[i];
        if (target.width < 0 || target.height < 0 || target.contain > 1)
            return QStringLiteral("a target out of range");
        targets->append({QSize(target.width, target.height),
                         target.contain ? DecodeTarget::Fit::Contain : DecodeTarget::Fit::Cover});
    }
    *limits = {request.maxSide, request.maxPixels};
    return {};
}

QImage shippedFormat(const QImage& image)
{
    if (image.isNull() || shipped(std::uint32_t(image.format())))
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

Outcome describe(const DecodeResult& result)
{
    Outcome outcome;
    outcome.sourceWidth = result.sourceSize.width();
    outcome.sourceHeight = result.sourceSize.height();
    if (result.ok()) {
        outcome.decoded = 1;
        outcome.width = result.image.width();
        outcome.height = result.image.height();
        outcome.bytesPerLine = int(result.image.bytesPerLine());
        outcome.format = result.image.format();
        return outcome;
    }
    outcome.errorBytes = putError(result.error, outcome.error);
    return outcome;
}

std::int32_t putError(const QString& text, char (&error)[kMaxErrorBytes])
{
    const QByteArray bytes = text.toUtf8();
    int length = int(std::min<qsizetype>(bytes.size(), kMaxErrorBytes));
    while (length > 0 && length < bytes.size() && (uchar(bytes[length]) & 0xc0) == 0x80)
        --length;
    std::memcpy(error, bytes.constData(), size_t(length));
    return length;
}

QString errorOf(const char (&error)[kMaxErrorBytes], std::int32_t bytes)
{
    return QString::fromUtf8(error, std::clamp(bytes, 0, kMaxErrorBytes));
}

QString checkOutcome(const Outcome& outcome, const Request& request, std::int64_t* pixelBytes)
{
    if (outcome.magic != kOutcomeMagic)
        return QStringLiteral("not an outcome");
    if (outcome.decoded > 1)
        return QStringLiteral("neither decoded nor failed");
    if (!outcome.decoded) {
        if (outcome.errorBytes < 0 || outcome.errorBytes > kMaxErrorBytes)
            return QStringLiteral("an error of %1 bytes").arg(outcome.errorBytes);
        return {};
    }
    QList<DecodeTarget> targets;
    DecodeLimits limits;
    if (const QString error = readRequest(request, &targets, &limits); !error.isEmpty())
        return QStringLiteral("an answer to a bad request (%1)").arg(error);
    if (!withinLimits(outcome.sourceWidth, outcome.sourceHeight, limits)) {
        return QStringLiteral("a source of %1 x %2 pixels")
            .arg(outcome.sourceWidth)
            .arg(outcome.sourceHeight);
    }
    if (!withinLimits(outcome.width, outcome.height, limits))
        return QStringLiteral("a picture of %1 x %2 pixels").arg(outcome.width).arg(outcome.height);
    // Never larger than the targets need of a source of that size, as decodeImage scales it.
    const QSize source(outcome.sourceWidth, outcome.sourceHeight);
    double scale = 0;
    for (const DecodeTarget& target : std::as_const(targets))
        scale = std::max(scale, scaleFor(source, target));
    if (targets.isEmpty() || scale <= 0)
        scale = 1.0;
    const long widest = std::lround(source.width() * scale) + 1;
    const long tallest = std::lround(source.height() * scale) + 1;
    if (outcome.width > widest || outcome.height > tallest) {
        return QStringLiteral("a picture of %1 x %2 pixels where at most %3 x %4 are needed")
            .arg(outcome.width)
            .arg(outcome.height)
            .arg(widest)
            .arg(tallest);
    }
    if (!shipped(outcome.format))
        return QStringLiteral("pixel format %1").arg(outcome.format);
    const std::int64_t stride = lineBytes(outcome.width, QImage::Format(outcome.format));
    if (outcome.bytesPerLine != stride) {
        return QStringLiteral("%1 bytes per line where the format has %2")
            .arg(outcome.bytesPerLine)
            .arg(stride);
    }
    const std::int64_t bytes = stride * outcome.height;
    if (bytes > kMaxPixelBytes)
        return QStringLiteral("%1 bytes of pixels").arg(bytes);
    *pixelBytes = bytes;
    return {};
}

QImage imageFrom(const Outcome& outcome, const uchar* pixels)
{
    QImage image(outcome.width, outcome.height, QImage::Format(outcome.format));
    if (image.isNull() || image.bytesPerLine() != outcome.bytesPerLine)
        return {};
    std::memcpy(image.bits(), pixels, size_t(image.sizeInBytes()));
    return image;
}

} // namespace DecoderWire
