#include "support/fixtures.h"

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

QByteArray Fixtures::pngHeader(quint32 width, quint32 height)
{
    QByteArray ihdr = "IHDR" + bigEndian32(width) + bigEndian32(height);
    ihdr += QByteArray::fromHex("0802000000"); // 8-bit RGB, no interlace
    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a");
    png += bigEndian32(13) + ihdr + bigEndian32(crc32(ihdr));
    QByteArray idat = "IDAT" + QByteArray(64, '\x01');
    png += bigEndian32(64) + idat + bigEndian32(crc32(idat));
    return png;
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
