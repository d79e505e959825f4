#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Pictures made on the spot, so the tests ship no binary files.
namespace Fixtures {
// A picture with a gradient and a diagonal, encoded as format ("JPG", "PNG", "WEBP", ...).
QByteArray encodedImage(QSize size, const char* format, QColor tint = QColor(0x3a, 0x7b, 0xd5));
QImage pattern(QSize size, QColor tint);
// A GIF of one colour (Qt reads GIFs but cannot write them).
QByteArray solidGif(QSize size, QColor colour = QColor(0x3a, 0x7b, 0xd5));
// A valid PNG signature and header announcing width × height, and nothing decodable after.
QByteArray pngHeader(quint32 width, quint32 height);
// One PNG chunk: its length, type, data and checksum; announced, where given, is the length its
// header claims in place of the data's own.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data, qint64 announced = -1);
// A JPEG with an EXIF orientation tag (6: the camera was turned a quarter clockwise).
QByteArray jpegWithOrientation(QSize stored, int orientation);
bool writeFile(const QString& path, const QByteArray& bytes);
// A canvas of logical size at a pixel ratio, filled with the page colour.
QImage canvas(QSize size, double ratio);
// The largest difference of any channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b);
// pattern(size) as a top-down BMP: the header's height negative, the first row first (Qt writes
// bottom-up ones only).
QByteArray topDownBmp(QSize size);
// The loader decodes with this build's decoder helper (the tests and benchmarks do not run
// beside the app, where the loader looks for it).
void useBuiltDecoder();
} // namespace Fixtures
