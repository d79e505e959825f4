#include "support/fixtures.h"

#include "toolkit/image_loader.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

namespace {
quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= static_cast<quint8>(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian(value, out.data());
    return out;
}
} // namespace

void Fixtures::useBuiltDecoder()
{
#ifdef TARVELO_DECODER_PROGRAM
    DecoderHelpers::Settings settings = ImageLoader::instance().decoderHelpers();
    settings.program = QStringLiteral(TARVELO_DECODER_PROGRAM);
    ImageLoader::instance().setDecoderHelpers(settings);
#endif
}

QByteArray Fixtures::solidGif(QSize size, QColor colour)
{
    const auto little16 = [](int value) {
        QByteArray out;
        out += char(value & 0xff);
        out += char((value >> 8) & 0xff);
        return out;
    };
    QByteArray out = "GIF89a";
    out += little16(size.width()) + little16(size.height());
    out += char(0x80); // a global colour table of two entries
    out += QByteArray(2, '\0');
    out += char(colour.red());
    out += char(colour.green());
    out += char(colour.blue());
    out += QByteArray(3, '\0'); // the second entry, unused
    out += ',';
    out += QByteArray(4, '\0') + little16(size.width()) + little16(size.height());
    out += '\0';
    // LZW with no compression to speak of: codes of three bits, a clear code before every two
    // pixels keeps the table (and so the code width) from growing.
    constexpr int kMinCodeSize = 2, kClear = 4, kEnd = 5;
    out += char(kMinCodeSize);
    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += 3;
        while (count >= 8) {
            data += char(bits & 0xff);
            bits >>= 8;
            count -= 8;
        }
    };
    const int pixels = size.width() * size.height();
    for (int i = 0; i < pixels; ++i) {
        if (i % 2 == 0)
            put(kClear);
        put(0);
    }
    put(kEnd);
    if (count > 0)
        data += char(bits & 0xff);
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out += char(block.size());
        out += block;
    }
    out += '\0';
    out += ';';
    return out;
}

QImage Fixtures::pattern(QSize size, QColor tint)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, tint);
    gradient.setColorAt(1, tint.darker(300));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, std::max(1, size.width() / 50)));
    painter.drawLine(0, 0, size.width(), size.height());
    return image;
}

QByteArray Fixtures::encodedImage(QSize size, const char* format, QColor tint)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(80);
    if (!writer.write(pattern(size, tint)))
        qWarning("cannot encode a %s fixture: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

QByteArray Fixtures::topDownBmp(QSize size)
{
    QByteArray bmp = encodedImage(size, "BMP");
    const quint32 pixels = qFromLittleEndian<quint32>(bmp.constData() + 10);
    const qint32 height = qFromLittleEndian<qint32>(bmp.constData() + 22);
    const int stride = int((bmp.size() - pixels) / quint32(height));
    QByteArray rows;
    for (int row = height - 1; row >= 0; --row)
        rows += bmp.mid(int(pixels) + row * stride, stride);
    qToLittleEndian<qint32>(-height, bmp.data() + 22);
    return bmp.left(int(pixels)) + rows;
}

QByteArray Fixtures::pngHeader(quint32 width, quint32 height)
{
    const QByteArray ihdr = bigEndian32(width) + bigEndian32(height) +
                            QByteArray::fromHex("0802000000"); // 8-bit RGB, no interlace
    return QByteArray::fromHex("89504e470d0a1a0a") + pngChunk("IHDR", ihdr) +
           pngChunk("IDAT", QByteArray(64, '\x01'));
}

QByteArray Fixtures::pngChunk(const QByteArray& type, const QByteArray& data, qint64 announced)
{
    const quint32 length = announced < 0 ? quint32(data.size()) : quint32(announced);
    return bigEndian32(length) + type + data + bigEndian32(crc32(type + data));
}

QByteArray Fixtures::jpegWithOrientation(QSize stored, int orientation)
{
    const QByteArray jpeg = encodedImage(stored, "JPG");
    // An APP1 segment holding a little TIFF with one IFD entry: Orientation (0x0112).
    QByteArray tiff = QByteArray::fromHex("4d4d002a00000008"); // big endian, IFD at 8
    tiff += QByteArray::fromHex("0001");                       // one entry
    tiff += QByteArray::fromHex("011200030000000100");         // SHORT, count 1, value:
    tiff += char(orientation);
    tiff += QByteArray::fromHex("0000");     // padding
    tiff += QByteArray::fromHex("00000000"); // no next IFD
    QByteArray app1 = "Exif" + QByteArray(2, '\0') + tiff;
    QByteArray segment = QByteArray::fromHex("ffe1");
    const quint16 length = quint16(app1.size() + 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += app1;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

bool Fixtures::writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QImage Fixtures::canvas(QSize size, double ratio)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0xfa, 0xfa, 0xfa));
    return image;
}

int Fixtures::largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest =
                std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}
