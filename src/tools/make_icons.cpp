// Writes the app's icon, as the window shows it, into the files that ship with the app:
// tarvelo.svg, tarvelo-<side>.png for each side, and tarvelo.ico (all sides, PNG-compressed).
// Run at build time:   tarvelo_icons OUTDIR SIDE...

#include "app/app_icon.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QtEndian>

#include <cstdio>

namespace {
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An .ico file is a directory of images; since Windows Vista each may be a whole PNG file.
QByteArray ico(const QList<QByteArray>& pngs, const QList<int>& sides)
{
    QByteArray out;
    const auto put16 = [&out](quint16 value) {
        value = qToLittleEndian(value);
        out.append(reinterpret_cast<const char*>(&value), 2);
    };
    const auto put32 = [&out](quint32 value) {
        value = qToLittleEndian(value);
        out.append(reinterpret_cast<const char*>(&value), 4);
    };
    put16(0); // reserved
    put16(1); // icon
    put16(quint16(pngs.size()));
    quint32 offset = 6 + 16 * quint32(pngs.size());
    for (qsizetype i = 0; i < pngs.size(); ++i) {
        const char side = char(sides[i] >= 256 ? 0 : sides[i]); // 0 means 256
        out.append(side).append(side).append('\0').append('\0');
        put16(1);  // colour planes
        put16(32); // bits per pixel
        put32(quint32(pngs[i].size()));
        put32(offset);
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray& bytes : pngs)
        out += bytes;
    return out;
}

bool write(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}
} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: tarvelo_icons OUTDIR SIDE...\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral(".")))
        return 1;

    QList<QByteArray> pngs;
    QList<int> sides;
    for (int i = 2; i < argc; ++i) {
        const int side = QByteArray(argv[i]).toInt();
        if (side <= 0 || side > 256)
            return 2;
        pngs << png(AppIcon::image(side));
        sides << side;
        if (!write(dir.filePath(QStringLiteral("tarvelo-%1.png").arg(side)), pngs.last()))
            return 1;
    }
    if (!write(dir.filePath(QStringLiteral("tarvelo.ico")), ico(pngs, sides)))
        return 1;

    QByteArray svg;
    QBuffer buffer(&svg);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(256, 256));
    generator.setViewBox(QRect(0, 0, 256, 256));
    generator.setTitle(QStringLiteral("Tarvelo"));
    QPainter painter(&generator);
    AppIcon::paint(painter, 256);
    painter.end();
    return write(dir.filePath(QStringLiteral("tarvelo.svg")), svg) ? 0 : 1;
}
