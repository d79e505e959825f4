// A stand-in for the photo hosts, for runs of the real binary in a network namespace where
// their names lead to 127.0.0.1: answers every request as --mode says and prints each
// requested path on its own line, so a script can tell that a download has begun.
//
//   tarvelo_photo_server --port 443 --cert cert.pem --key key.pem --mode trickle|silent

#include "support/https_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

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
    parser.addOptions({port, cert, key, mode});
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
    if (parser.value(mode) == QLatin1String("silent")) {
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
    server.setFallback([response](const QString& path) {
        std::printf("%s\n", qPrintable(path));
        std::fflush(stdout);
        return response;
    });
    if (!server.listen(parser.value(port).toUShort())) {
        std::fprintf(stderr, "cannot listen on port %s\n", qPrintable(parser.value(port)));
        return 2;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
