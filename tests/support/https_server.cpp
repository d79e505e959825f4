#include "support/https_server.h"

#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
// Under Wine a test cannot wait for the Linux openssl program to finish, so the runner makes
// the certificates beforehand (tarvelo_make_certificates) into the folder this variable
// names: kPoolSize different ones of each kind, handed out in turn.
constexpr auto kPoolVariable = "TARVELO_TEST_CERTIFICATES";

QString poolName(const QString& kind, int index)
{
    QString name = kind;
    for (QChar& c : name) {
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    }
    return name + QLatin1Char('-') + QString::number(index);
}

TestCertificate readCertificate(const QString& certPath, const QString& keyPath)
{
    QFile keyFile(keyPath);
    QFile certFile(certPath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
        return TestCertificate{QSslCertificate(), QSslKey()};
    return {QSslCertificate(certFile.readAll(), QSsl::Pem), QSslKey(keyFile.readAll(), QSsl::Ec)};
}

std::optional<TestCertificate> fromPool(const QString& kind)
{
    const QString pool = qEnvironmentVariable(kPoolVariable);
    if (pool.isEmpty())
        return std::nullopt;
    static QHash<QString, int> handedOut;
    const QString base = QDir(pool).filePath(poolName(kind, handedOut[kind]++ % kPoolSize));
    return readCertificate(base + QStringLiteral(".crt"), base + QStringLiteral(".key"));
}

QString kindOf(const QString& subjectAltName, int days)
{
    return subjectAltName + QLatin1Char('-') + QString::number(days);
}
const QString kExpired = QStringLiteral("expired");

bool underWine()
{
#ifdef Q_OS_WIN
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}
constexpr auto kRelayVariable = "TARVELO_TLS_RELAY";
bool throughRelay()
{
    return qEnvironmentVariableIsSet(kRelayVariable);
}
} // namespace

bool tlsServerWorksHere()
{
    return throughRelay() || !underWine();
}

bool writeCertificatePool(const QString& folder)
{
    const auto write = [&](const QString& kind, int index, const TestCertificate& certificate) {
        const QString base = QDir(folder).filePath(poolName(kind, index));
        return !certificate.isNull() &&
               Fixtures::writeFile(base + QStringLiteral(".crt"),
                                   certificate.certificate.toPem()) &&
               Fixtures::writeFile(base + QStringLiteral(".key"), certificate.key.toPem());
    };
    for (int i = 0; i < kPoolSize; ++i) {
        for (const QString& san : kPoolSubjectAltNames) {
            if (!write(kindOf(san, 2), i, makeCertificate(san, 2)))
                return false;
        }
        if (!write(kExpired, i, makeExpiredCertificate()))
            return false;
    }
    return true;
}

TestCertificate makeCertificate(const QString& subjectAltName, int days)
{
    if (const auto pooled = fromPool(kindOf(subjectAltName, days)))
        return *pooled;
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
    return readCertificate(cert, key);
}

TestCertificate makeExpiredCertificate()
{
    if (const auto pooled = fromPool(kExpired))
        return *pooled;
    // "openssl req" cannot date a certificate in the past; "openssl ca" can.
    QTemporaryDir dir;
    const auto write = [&](const char* name, const QByteArray& text) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    write("index.txt", "");
    write("serial", "01\n");
    write("ca.cnf", "[ca]\ndefault_ca = own\n[own]\ndir = .\ndatabase = ./index.txt\n"
                    "new_certs_dir = .\nserial = ./serial\ndefault_md = sha256\n"
                    "policy = any\n[any]\ncommonName = supplied\n"
                    "[ext]\nsubjectAltName = IP:127.0.0.1\nbasicConstraints = CA:TRUE\n");
    const auto run = [&](const QStringList& args) {
        QProcess openssl;
        openssl.setWorkingDirectory(dir.path());
        openssl.start(QStringLiteral(TARVELO_OPENSSL), args);
        const bool ok = openssl.waitForFinished(30000) && openssl.exitCode() == 0;
        if (!ok)
            qWarning("openssl failed: %s", openssl.readAllStandardError().constData());
        return ok;
    };
    if (!run({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-newkey"),
              QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
              QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
              QStringLiteral("-keyout"), QStringLiteral("key.pem"), QStringLiteral("-out"),
              QStringLiteral("req.pem"), QStringLiteral("-subj"),
              QStringLiteral("/CN=tarvelo-expired")}) ||
        !run({QStringLiteral("ca"), QStringLiteral("-batch"), QStringLiteral("-selfsign"),
              QStringLiteral("-notext"), QStringLiteral("-config"), QStringLiteral("ca.cnf"),
              QStringLiteral("-extensions"), QStringLiteral("ext"), QStringLiteral("-keyfile"),
              QStringLiteral("key.pem"), QStringLiteral("-in"), QStringLiteral("req.pem"),
              QStringLiteral("-out"), QStringLiteral("cert.pem"), QStringLiteral("-startdate"),
              QStringLiteral("20000101000000Z"), QStringLiteral("-enddate"),
              QStringLiteral("20000102000000Z")}))
        return TestCertificate{QSslCertificate(), QSslKey()};
    return readCertificate(dir.filePath(QStringLiteral("cert.pem")),
                           dir.filePath(QStringLiteral("key.pem")));
}

TestHttpsServer::TestHttpsServer(const TestCertificate& certificate, QObject* parent)
    : QObject(parent)
    , m_certificate(certificate)
{
    // Children, so that they move to the server's thread with it.
    if (throughRelay()) {
        m_server = new QTcpServer(this);
    } else {
        auto* server = new QSslServer(this);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(certificate.certificate);
        config.setPrivateKey(certificate.key);
        config.setPeerVerifyMode(QSslSocket::VerifyNone); // clients need no certificate
        server->setSslConfiguration(config);
        server->setHandshakeTimeout(5000);
        m_server = server;
    }
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection())
            serve(socket);
    });
}

TestHttpsServer::~TestHttpsServer()
{
    m_server->close();
}

bool TestHttpsServer::listen(quint16 port)
{
    if (!m_server->listen(QHostAddress::LocalHost, port))
        return false;
    return !throughRelay() || openRelay();
}

bool TestHttpsServer::openRelay()
{
    const QStringList relay = qEnvironmentVariable(kRelayVariable).split(QLatin1Char(':'));
    if (relay.size() != 2) {
        qWarning("%s is not host:port", kRelayVariable);
        return false;
    }
    m_relay = new QTcpSocket(this);
    m_relay->connectToHost(relay.at(0), relay.at(1).toUShort());
    m_relay->write("relay " + QByteArray::number(m_server->serverPort()) + ' ' +
                   m_certificate.certificate.toPem().toBase64() + ' ' +
                   m_certificate.key.toPem().toBase64() + '\n');
    while (!m_relay->canReadLine() && m_relay->waitForReadyRead(10000)) {
    }
    const QByteArray answer = m_relay->readLine().trimmed();
    bool ok = false;
    m_relayPort = answer.toUShort(&ok);
    if (!ok)
        qWarning("the TLS relay answered \"%s\" (%s)", answer.constData(),
                 qPrintable(m_relay->errorString()));
    return ok;
}

quint16 TestHttpsServer::port() const
{
    return m_relay ? m_relayPort : m_server->serverPort();
}

QUrl TestHttpsServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path));
}

void TestHttpsServer::setRoute(const QString& path, const Response& response)
{
    m_routes.insert(path, response);
}

void TestHttpsServer::setFallback(std::function<Response(const QString&)> fallback)
{
    m_fallback = std::move(fallback);
}

void TestHttpsServer::resetCounts()
{
    m_counts.clear();
    m_order.clear();
    m_total = 0;
}

void TestHttpsServer::hangUp()
{
    for (QTcpSocket* socket : findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) {
        if (socket != m_relay)
            socket->abort();
    }
}

void TestHttpsServer::serve(QTcpSocket* socket)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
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

void TestHttpsServer::answer(QTcpSocket* socket, const QString& path)
{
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

    const auto send = [this, socket](const QByteArray& bytes) {
        m_bytesSent += bytes.size();
        socket->write(bytes);
    };
    auto head = [&](qint64 length) {
        QByteArray reason = response.status == 200 ? "OK" : "Status";
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason + "\r\n";
        out += "Content-Type: " + response.contentType + "\r\n";
        if (length >= 0)
            out += "Content-Length: " + QByteArray::number(length) + "\r\n";
        if (!response.location.isEmpty())
            out += "Location: " + response.location + "\r\n";
        out += length >= 0 ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        return out;
    };

    switch (response.kind) {
    case Response::Kind::Silent:
        break;
    case Response::Kind::Reset:
        send(head(response.body.size()) + response.body.left(response.body.size() / 2));
        socket->flush();
        QTimer::singleShot(50, socket, [socket] { socket->abort(); });
        break;
    case Response::Kind::Stream: {
        // Chunks follow the socket's pace, so the server never holds the whole body.
        socket->write(head(response.announceLength ? response.streamBytes : -1));
        auto left = std::make_shared<qint64>(response.streamBytes);
        const QByteArray chunk(64 * 1024, '\xab');
        auto pump = [this, socket, left, chunk] {
            // The client may have gone between the last chunk and this call (a write
            // finishing as the connection closes): nothing more is sent then.
            if (*left <= 0 || !socket->isWritable() ||
                socket->state() != QAbstractSocket::ConnectedState ||
                socket->bytesToWrite() > 4 * chunk.size())
                return;
            const QByteArray piece = chunk.left(int(std::min<qint64>(*left, chunk.size())));
            *left -= piece.size();
            m_bytesSent += piece.size();
            socket->write(piece);
            if (*left <= 0)
                socket->disconnectFromHost();
        };
        if (auto* tls = qobject_cast<QSslSocket*>(socket))
            connect(tls, &QSslSocket::encryptedBytesWritten, socket, pump);
        else
            connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        pump();
        break;
    }
    case Response::Kind::Body:
        if (response.delayMs > 0) {
            const QByteArray reply = head(response.body.size()) + response.body;
            QTimer::singleShot(response.delayMs, socket, [this, socket, reply] {
                m_bytesSent += reply.size();
                socket->write(reply);
            });
            break;
        }
        send(head(response.body.size()) + response.body);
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

ThreadedHttpsServer::ThreadedHttpsServer(const TestCertificate& certificate,
                                         const std::function<void(TestHttpsServer&)>& setup)
    : m_thread(new QThread)
    , m_anchor(new QObject)
{
    m_thread->setObjectName(QStringLiteral("test https server"));
    m_anchor->moveToThread(m_thread);
    // The server stands for a machine far away: on a test machine with few cores it must not
    // take the processor from the threads it serves.
    m_thread->start(QThread::IdlePriority);
    QMetaObject::invokeMethod(
        m_anchor,
        [&] {
            m_server = new TestHttpsServer(certificate);
            setup(*m_server);
            if (m_server->listen())
                m_port = m_server->port();
        },
        Qt::BlockingQueuedConnection);
}

ThreadedHttpsServer::~ThreadedHttpsServer()
{
    QMetaObject::invokeMethod(
        m_anchor, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_anchor;
    delete m_thread;
}

void ThreadedHttpsServer::run(const std::function<void(TestHttpsServer&)>& call)
{
    QMetaObject::invokeMethod(
        m_anchor, [&] { call(*m_server); }, Qt::BlockingQueuedConnection);
}
