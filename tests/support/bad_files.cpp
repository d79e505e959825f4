#include "support/bad_files.h"

#include "support/fixtures.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

QList<BadFile> badFiles()
{
    using Setup = BadFile::Setup;
    const QByteArray jpeg = Fixtures::encodedImage(QSize(640, 480), "JPG");
    QList<BadFile> files = {
        {"empty", "vacia.jpg", {}, Setup::Write, false},
        {"text named .png", "texto.png", "hola, solo unas palabras\n", Setup::Write, false},
        {"garbage", "ruido.webp", QByteArray(4096, '\x5a'), Setup::Write, false},
        {"header claims 60000 x 60000", "enorme.png", Fixtures::pngHeader(60000, 60000),
         Setup::Write, false},
        {"truncated jpeg header", "cortada.jpg", jpeg.left(40), Setup::Write, false},
        // A drawing without width, height or view box, found by the fuzzer: it read as a
        // success with nothing in it and no reason given.
        {"drawing of no size", "dibujo.svg", QByteArray::fromBase64("PHN2Zy8+AABNMD4AMD5N"),
         Setup::Write, false},
        {"missing", "no-existe.jpg", {}, Setup::Missing, false},
        {"a directory", "carpeta.jpg", {}, Setup::Directory, false},
        {"deleted after the choice", "borrada.jpg", jpeg, Setup::DeleteAfterChoice, false},
        {"replaced after the choice", "cambiada.jpg", jpeg, Setup::ReplaceAfterChoice, false},
        {"1 GB with an image name", "gigante.jpg", {}, Setup::Huge, false},
#ifdef Q_OS_UNIX
        // Not on Windows, where QFile::link makes shell shortcuts and reading is ruled by
        // ACLs that QFile::setPermissions does not set.
        {"symlink loop", "bucle.jpg", {}, Setup::SymlinkLoop, false},
        {"no read permission", "privada.jpg", jpeg, Setup::Unreadable, false},
#endif
        {"spaces, accents, outside the basic plane, a capital extension",
         QStringLiteral("mi foto de la tienda ñandú \U0001F4F7.JPG"), jpeg, Setup::Write, true},
    };
    return files;
}

QString BadFile::make(const QString& folder) const
{
    const QString path = QDir(folder).filePath(file);
    switch (setup) {
    case Setup::Missing:
        return QFile::exists(path) ? QString() : path;
    case Setup::Directory:
        return QDir(folder).mkpath(file) ? path : QString();
    case Setup::Huge: {
        QFile huge(path); // sparse: a gigabyte of zeros that takes no disk
        return huge.open(QIODevice::WriteOnly) && huge.resize(qint64(1) << 30) ? path : QString();
    }
    case Setup::SymlinkLoop: {
        const QString other = path + QStringLiteral(".otra");
        QFile::remove(path);
        QFile::remove(other);
        return QFile::link(other, path) && QFile::link(path, other) ? path : QString();
    }
    case Setup::Unreadable:
        // Its folder stays open to others: the file's own permissions are what stop the read.
        return Fixtures::writeFile(path, bytes) &&
                       QFile::setPermissions(path, QFileDevice::Permissions()) &&
                       QFile::setPermissions(folder,
                                             QFile::permissions(folder) | QFileDevice::ExeOther)
                   ? path
                   : QString();
    default:
        return Fixtures::writeFile(path, bytes) ? path : QString();
    }
}

bool BadFile::afterChoice(const QString& path) const
{
    if (setup == Setup::DeleteAfterChoice)
        return QFile::remove(path);
    if (setup == Setup::ReplaceAfterChoice)
        return Fixtures::writeFile(path, QByteArray(5000, '\x13'));
    return true;
}

void BadFile::release(const QString& path) const
{
    if (setup == Setup::Unreadable)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

WithoutRoot::WithoutRoot(bool wanted)
{
#ifdef Q_OS_UNIX
    if (wanted && ::geteuid() == 0) {
        constexpr uid_t kNobody = 65534;
        m_given = ::seteuid(kNobody) == 0;
        m_ok = m_given;
    }
#else
    Q_UNUSED(wanted);
#endif
}

WithoutRoot::~WithoutRoot()
{
#ifdef Q_OS_UNIX
    if (m_given && ::seteuid(0) != 0)
        qFatal("cannot take root back");
#endif
}
