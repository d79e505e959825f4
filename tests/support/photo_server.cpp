// A stand-in for photo hosts that fail, for runs of the real binary in a network namespace
// where their names lead to 127.0.0.1 (photographs as the hosts serve them come from the photo
// CDN stand-in, tests/lib/photo_cdn.sh): answers every request as --mode says and prints
// each requested path on its own line, so a script can tell that a download has begun.
//
//   tarvelo_photo_server --port 443 --cert cert.pem --key key.pem --mode trickle|silent
//   tarvelo_photo_server ... --mode faults --pictures DIR
//
// faults answers every other new address with the next way a photo host can fail (the suites'
// catalogue, in turn) and the rest with the files of DIR, one file per address in the order
// asked: landscape-*.jpg for the store photographs, square-*.png for the products' (whose
// addresses end in .png), every third of them slowly.

#include "support/https_server.h"
#include "support/photo_faults.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QUrl>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port"),
                                  QStringLiteral("port"), QStringLiteral("443"));
    const QCommandLineOption cert(QStringLiteral("cert"), QStringLiteral("PEM certificate"),
                                  QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("PEM EC key"),
                                 QStringLiteral("file"));
    const QCommandLineOption mode(QStringLiteral("mode"),
                                  QStringLiteral("trickle: a byte of body every 200 ms; "
                                                 "silent: never answers"),
                                  QStringLiteral("mode"), QStringLiteral("trickle"));
    const QCommandLineOption pictures(QStringLiteral("pictures"),
                                      QStringLiteral("Folder of pictures to serve"),
                                      QStringLiteral("dir"));
    parser.addOptions({port, cert, key, mode, pictures});
    parser.process(app);

    const auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const TestCertificate certificate{QSslCertificate(read(parser.value(cert)), QSsl::Pem),
                                      QSslKey(read(parser.value(key)), QSsl::Ec)};
    if (certificate.isNull()) {
        std::fprintf(stderr, "cannot read the certificate or its key\n");
        return 2;
    }

    TestHttpsServer::Response response;
    // faults: each address gets the next fault, or the next picture of its kind, and keeps it.
    QHash<QString, TestHttpsServer::Response> served;
    QStringList landscapes, squares;
    const bool withFaults = parser.value(mode) == QLatin1String("faults");
    QList<PhotoFault> faults;
    if (withFaults) {
        for (const PhotoFault& fault : photoFaults())
            if (fault.peer == PhotoPeer::Trusted && !fault.shown)
                faults.append(fault);
    }
    if (withFaults) {
        const QDir dir(parser.value(pictures));
        for (const QString& name : dir.entryList({QStringLiteral("landscape-*.jpg")}, QDir::Files))
            landscapes << dir.filePath(name);
        for (const QString& name : dir.entryList({QStringLiteral("square-*.png")}, QDir::Files))
            squares << dir.filePath(name);
        if (landscapes.isEmpty() || squares.isEmpty()) {
            std::fprintf(stderr, "no landscape-*.jpg or square-*.png in --pictures\n");
            return 2;
        }
    } else if (parser.value(mode) == QLatin1String("silent")) {
        response.kind = TestHttpsServer::Response::Kind::Silent;
    } else if (parser.value(mode) == QLatin1String("trickle")) {
        response.kind = TestHttpsServer::Response::Kind::Trickle;
        response.contentType = "image/jpeg";
        response.body = QByteArray(100'000, '\xff');
        response.trickleMs = 200;
    } else {
        std::fprintf(stderr, "unknown mode\n");
        return 2;
    }

    TestHttpsServer server(certificate);
    addPhotoFaultRoutes(server);
    int addresses = 0; // new addresses asked for so far
    server.setFallback([&](const QString& path) {
        if (landscapes.isEmpty()) {
            std::printf("%s\n", qPrintable(path));
            std::fflush(stdout);
            return response;
        }
        auto it = served.find(path);
        if (it == served.end()) {
            const int n = addresses++;
            if (n % 2 == 0) {
                const PhotoFault& fault = faults.at((n / 2) % faults.size());
                std::printf("%s fault: %s\n", qPrintable(path), qPrintable(fault.key));
                it = served.insert(path, fault.response);
            } else {
                const bool square = QUrl(path).path().endsWith(QLatin1String(".png"));
                QStringList& files = square ? squares : landscapes;
                TestHttpsServer::Response picture;
                picture.contentType = square ? "image/png" : "image/jpeg";
                picture.body = read(files.first());
                if (n % 3 == 1)
                    picture.delayMs = 2500;
                files.append(files.takeFirst());
                it = served.insert(path, picture);
                std::printf("%s\n", qPrintable(path));
            }
        } else {
            std::printf("%s\n", qPrintable(path));
        }
        std::fflush(stdout);
        return *it;
    });
    if (!server.listen(parser.value(port).toUShort())) {
        std::fprintf(stderr, "cannot listen on port %s\n", qPrintable(parser.value(port)));
        return 2;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
