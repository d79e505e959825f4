#include "support/https_server.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>

TestCertificate makeCertificate(const QString& subjectAltName, int days) {
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    QStringList args = {QStringLiteral("req"),
                        QStringLiteral("-x509"),
                        QStringLiteral("-newkey"),
                        QStringLiteral("ec"),
                        QStringLiteral("-pkeyopt"),
                        QStringLiteral("ec_paramgen_curve:prime256v1"),
                        QStringLiteral("-nodes"),
                        QStringLiteral("-keyout"),
                        key,
                        QStringLiteral("-out"),
                        cert,
                        QStringLiteral("-subj"),
                        QStringLiteral("/CN=tarvelo-test"),
                        QStringLiteral("-addext"),
                        QStringLiteral("subjectAltName=") + subjectAltName};
    args << QStringLiteral("-days") << QString::number(days);
    QProcess openssl;
    openssl.start(QStringLiteral(TARVELO_OPENSSL), args);
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        qWarning("openssl failed: %s", openssl.readAllStandardError().constData());
        return TestCertificate{QSslCertificate(), QSslKey()};
    }
    QFile keyFile(key);
    QFile certFile(cert);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
        return TestCertificate{QSslCertificate(), QSslKey()};
    return {QSslCertificate(certFile.readAll(), QSsl::Pem), QSslKey(keyFile.readAll(), QSsl::Ec)};
}

TestHttpsServer::TestHttpsServer(const TestCertificate& certificate, QObject* parent)
    : QObject(parent) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate.certificate);
    config.setPrivateKey(certificate.key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone); // clients need no certificate
    m_server.setSslConfiguration(config);
    m_server.setHandshakeTimeout(5000);
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            serve(static_cast<QSslSocket*>(socket));
    });
}

TestHttpsServer::~TestHttpsServer() {
    m_server.close();
}

bool TestHttpsServer::listen() {
    return m_server.listen(QHostAddress::LocalHost);
}

quint16 TestHttpsServer::port() const {
    return m_server.serverPort();
}

QUrl TestHttpsServer::url(const QString& path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path));
}

void TestHttpsServer::setRoute(const QString& path, const Response& response) {
    m_routes.insert(path, response);
}

void TestHttpsServer::setFallback(std::function<Response(const QString&)> fallback) {
    m_fallback = std::move(fallback);
}

void TestHttpsServer::resetCounts() {
    m_counts.clear();
    m_order.clear();
    m_total = 0;
}

void TestHttpsServer::serve(QSslSocket* socket) {
    socket->setParent(this);
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
        buffer->remove(0, end + 4);
        if (requestLine.size() < 2) {
            socket->disconnectFromHost();
            return;
        }
        const QString target = QString::fromLatin1(requestLine.at(1));
        answer(socket, QUrl(target).path(QUrl::FullyEncoded));
    });
}

void TestHttpsServer::answer(QSslSocket* socket, const QString& path) {
    ++m_total;
    ++m_counts[path];
    m_order << path;
    Response response;
    if (m_routes.contains(path))
        response = m_routes.value(path);
    else if (m_fallback)
        response = m_fallback(path);
    else
        response.status = 404;

    auto head = [&](qint64 length) {
        QByteArray reason = response.status == 200 ? "OK" : "Status";
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason + "\r\n";
        out += "Content-Type: " + response.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(length) + "\r\n";
        if (!response.location.isEmpty())
            out += "Location: " + response.location + "\r\n";
        out += "Connection: keep-alive\r\n\r\n";
        return out;
    };

    switch (response.kind) {
    case Response::Kind::Body:
        socket->write(head(response.body.size()) + response.body);
        break;
    case Response::Kind::Hang:
        socket->write(head(200'000) + response.body.left(16)); // well under any size cap
        break;
    case Response::Kind::Truncated:
        socket->write(head(response.body.size()) + response.body.left(response.body.size() / 2));
        socket->flush();
        QTimer::singleShot(50, socket, [socket] { socket->disconnectFromHost(); });
        break;
    case Response::Kind::Redirect:
        response.status = 302;
        socket->write(head(0));
        break;
    case Response::Kind::Trickle: {
        socket->write(head(response.body.size()));
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        const QByteArray body = response.body;
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body] {
            if (*sent >= body.size()) {
                timer->stop();
                return;
            }
            socket->write(body.mid((*sent)++, 1));
        });
        timer->start(response.trickleMs);
        break;
    }
    }
}
