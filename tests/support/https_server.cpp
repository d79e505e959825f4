/*
 * Runs an HTTPS server on localhost whose answers, faults included, the test lays down by path.
 * Certificates come from the openssl program or from a folder made beforehand. TestHttpsServer
 * accepts connections, over its own TLS or in plain TCP behind a relay that does the TLS, and
 * passes each to an HTTP/1.1 or HTTP/2 reader; both ask responseFor for the response, which also
 * counts the request. ThreadedHttpsServer keeps such a server on a thread of its own and reaches
 * it by blocking calls.
 */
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

// nullopt means that no pool is in use and openssl should be run. With a pool set, an unreadable
// file gives a null certificate instead, and the callers do not fall back to openssl.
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

bool http2ReachesTestServers()
{
    return !throughRelay();
}

// Must run with the pool variable unset, since the two make functions would otherwise read from
// that pool instead of making anything. Stops at the first certificate that cannot be made or
// written, leaving the files written so far.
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
            // The days are part of the file name, so a test that asks a pool for a lifetime other
            // than two days finds no file and gets a null certificate.
            if (!write(kindOf(san, 2), i, makeCertificate(san, 2)))
                return false;
        }
        if (!write(kExpired, i, makeExpiredCertificate()))
            return false;
    }
    return true;
}

// Makes a self-signed certificate with a P-256 key, left unencrypted so that it can be read back
// without a passphrase. The files are read into memory before the temporary folder goes away on
// return. A run that fails or exceeds 30 seconds warns and gives a null pair.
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
    // openssl ca keeps its records in files: an empty index, the next serial number and a
    // configuration. Their paths are relative, so run() sets the folder as the working directory.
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
    // The request comes first, as it leaves the key.pem and req.pem that the second run needs; ||
    // skips that run if the first fails. -batch keeps ca from asking questions. The validity is a
    // single day long past.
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

// Asks the relay to forward to this server, so the server must be listening already. The request
// is one line: relay, the port, the certificate and the key, with the PEM texts in base64 because
// their own line breaks would end it early. The answer is the port for the clients; anything that
// is not a port number counts as failure.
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
    // The path is filled in last, so that a %20 in it is not taken for a place marker.
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path));
}

// HTTP/1.1 requests are matched on the percent-encoded path without its query: the route "/a%20b"
// serves "/a%20b?w=5". Setting a path again replaces its response.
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

// Finds the client connections as direct children, where serve() puts them. The relay's control
// socket is a child too and is spared.
void TestHttpsServer::hangUp()
{
    for (QTcpSocket* socket : findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) {
        if (socket != m_relay)
            socket->abort();
    }
}

// Takes effect for handshakes that come after it, so call it before the client connects. Requests
// over HTTP/2 are all answered as path, because their headers are never decoded. A client that
// does not offer HTTP/2 can settle on HTTP/1.1.
void TestHttpsServer::offerHttp2(const QString& path)
{
    m_http2Path = path;
    if (auto* tls = qobject_cast<QSslServer*>(m_server)) {
        QSslConfiguration config = tls->sslConfiguration();
        config.setAllowedNextProtocols(
            {QSslConfiguration::ALPNProtocolHTTP2, QSslConfiguration::NextProtocolHttp1_1});
        tls->setSslConfiguration(config);
    }
}

void TestHttpsServer::serve(QTcpSocket* socket)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // QSslServer hands a connection over once its handshake is done: the protocol is chosen.
    if (auto* tls = qobject_cast<QSslSocket*>(socket);
        tls &&
        tls->sslConfiguration().nextNegotiatedProtocol() == QSslConfiguration::ALPNProtocolHTTP2) {
        serveHttp2(socket);
        return;
    }
    // Shared by the calls of the handler, since a request may arrive in pieces and is answered
    // only once its blank line is there.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // "GET /a.jpg?w=5 HTTP/1.1" gives the target "/a.jpg?w=5" and the path "/a.jpg". The other
        // header lines are dropped unread.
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

// Counts the request before it looks for a response, so that unknown paths are counted as well. A
// route goes before the fallback, and without either the answer is 404.
TestHttpsServer::Response TestHttpsServer::responseFor(const QString& path)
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
    return response;
}

void TestHttpsServer::answer(QTcpSocket* socket, const QString& path)
{
    Response response = responseFor(path);

    const auto send = [this, socket](const QByteArray& bytes) {
        m_bytesSent += bytes.size();
        socket->write(bytes);
    };
    // Reads response when called, so a status changed beforehand shows in the head. A negative
    // length means that none is announced; closing the connection then marks the end of the body.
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
        // abort() throws away what is still unsent, so it waits 50 ms for the half body to leave.
        // With the socket as context the timer does nothing if the socket has gone.
        QTimer::singleShot(50, socket, [socket] { socket->abort(); });
        break;
    case Response::Kind::Stream: {
        // Chunks follow the socket's pace, so the server never holds the whole body.
        socket->write(head(response.announceLength ? response.streamBytes : -1));
        // On the heap because the connected copy of pump and the local one must count down the
        // same number.
        auto left = std::make_shared<qint64>(response.streamBytes);
        const QByteArray chunk(64 * 1024, '\xab');
        // Sends one chunk per call unless more than 256 KiB is still queued. A body of 150,000
        // bytes goes as 65,536, 65,536 and 18,928; the socket is then closed, which first lets the
        // queued bytes out.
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
        // On a TLS socket bytesWritten tells of plain bytes passed on to encryption;
        // encryptedBytesWritten follows what reaches the network, which is the pace wanted.
        if (auto* tls = qobject_cast<QSslSocket*>(socket))
            connect(tls, &QSslSocket::encryptedBytesWritten, socket, pump);
        else
            connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        pump();
        break;
    }
    case Response::Kind::Body:
        if (response.delayMs > 0) {
            // Put together now, because head refers to locals that are gone when the timer fires.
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
    case Response::Kind::GoAway:
        // HTTP/1.1 has no GOAWAY, so that kind ends here like Truncated: half the body, then an
        // orderly close.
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
        // One byte goes out per tick: 100 bytes at 20 ms take about two seconds. The timer is the
        // socket's child and ends with it.
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        const QByteArray body = response.body;
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body] {
            // Done, or the client has gone (it gives up on so slow a body): nothing more.
            if (*sent >= body.size() || socket->state() != QAbstractSocket::ConnectedState) {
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

namespace {
// HTTP/2's frames (RFC 9113), as far as this server uses them.
enum FrameType : quint8 {
    kData = 0,
    kHeaders = 1,
    kResetStream = 3,
    kSettings = 4,
    kPing = 6,
    kGoAway = 7,
    kContinuation = 9,
};
// Bit 0x1 is shared: it means the end of the stream on DATA and HEADERS, an acknowledgement on
// SETTINGS and PING.
enum FrameFlag : quint8 { kEndStream = 0x1, kAck = 0x1, kEndHeaders = 0x4 };
constexpr int kMaxFrame = 16384; // the frame size every peer takes
constexpr quint32 kInternalError = 2;

QByteArray quad(quint32 value)
{
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

// Nine bytes of header go before the payload: a 24-bit length, type, flags and a stream number
// whose top bit is reserved and kept zero. An empty SETTINGS frame is 00 00 00 04 00 00 00 00 00.
QByteArray frame(quint8 type, quint8 flags, quint32 stream, const QByteArray& payload = {})
{
    const auto length = quint32(payload.size());
    QByteArray out;
    out += char(length >> 16);
    out += char(length >> 8);
    out += char(length);
    out += char(type);
    out += char(flags);
    return out + quad(stream & 0x7fffffff) + payload;
}

// One header field for HPACK (RFC 7541), as a literal never added to the table, its name
// given by its index in the static table; short values only.
QByteArray field(quint8 nameIndex, const QByteArray& value)
{
    QByteArray out;
    // The index has four bits, of which 15 means that the rest follows in the next byte: 8 is 08,
    // while 28 is 0f 0d. A status of 200 comes out as 08 03 32 30 30.
    if (nameIndex < 15) {
        out += char(nameIndex);
    } else {
        out += char(0x0f);
        out += char(nameIndex - 15);
    }
    out += char(value.size()); // under 127 bytes, not Huffman-coded
    return out + value;
}
constexpr quint8 kStatusName = 8, kContentLengthName = 28, kContentTypeName = 31;
} // namespace

// Reads just enough of HTTP/2 to answer: checks the client's preface, cuts the input into frames,
// acknowledges SETTINGS and PING, and answers a stream when its header block is complete. State
// lives in a shared Connection, as preface and frames can arrive in pieces.
void TestHttpsServer::serveHttp2(QTcpSocket* socket)
{
    static const QByteArray preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
    struct Connection {
        QByteArray in;
        bool prefaceRead = false;
        quint32 headersOf = 0; // a stream whose headers go on in CONTINUATION frames
    };
    auto connection = std::make_shared<Connection>();
    socket->write(frame(kSettings, 0, 0)); // no settings of ours: the defaults
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, connection] {
        connection->in += socket->readAll();
        if (!connection->prefaceRead) {
            if (connection->in.size() < preface.size())
                return;
            if (!connection->in.startsWith(preface)) {
                socket->abort();
                return;
            }
            connection->in.remove(0, preface.size());
            connection->prefaceRead = true;
        }
        QByteArray& in = connection->in;
        while (in.size() >= 9) {
            const auto byte = [&in](int i) { return quint32(quint8(in.at(i))); };
            const quint32 length = byte(0) << 16 | byte(1) << 8 | byte(2);
            // A frame is taken only when whole: with a length of 5, fourteen bytes must be there.
            // Until then the input stays for the next read.
            if (in.size() < 9 + qsizetype(length))
                return;
            const quint8 type = quint8(in.at(3));
            const quint8 flags = quint8(in.at(4));
            const quint32 stream = (byte(5) & 0x7f) << 24 | byte(6) << 16 | byte(7) << 8 | byte(8);
            const QByteArray payload = in.mid(9, length);
            in.remove(0, 9 + length);
            switch (type) {
            case kSettings:
                if (!(flags & kAck))
                    socket->write(frame(kSettings, kAck, 0));
                break;
            case kPing:
                if (!(flags & kAck))
                    socket->write(frame(kPing, kAck, 0, payload));
                break;
            case kHeaders:
            case kContinuation:
                // The header block may run over into CONTINUATION frames, and only its last frame
                // has this flag.
                if (flags & kEndHeaders)
                    answerHttp2(socket, stream);
                break;
            default: // window updates, priorities, the client's own resets: nothing to do
                break;
            }
        }
    });
}

// Reset, GoAway and Hang announce a full length but leave END_STREAM off their data; any other
// kind is sent whole and at once, like Body. The client's flow-control window is not looked at, so
// a body has to fit in it.
void TestHttpsServer::answerHttp2(QTcpSocket* socket, quint32 stream)
{
    ++m_http2Streams;
    const Response response = responseFor(m_http2Path);
    const bool partial = response.kind == Response::Kind::Reset ||
                         response.kind == Response::Kind::GoAway ||
                         response.kind == Response::Kind::Hang;
    const QByteArray body = response.kind == Response::Kind::Hang ? response.body.left(16)
                            : partial ? response.body.left(response.body.size() / 2)
                                      : response.body;
    const qint64 announced = response.kind == Response::Kind::Hang ? 200'000 : response.body.size();

    QByteArray headers = field(kStatusName, QByteArray::number(response.status));
    headers += field(kContentTypeName, response.contentType);
    headers += field(kContentLengthName, QByteArray::number(announced));
    // With nothing announced there is no DATA frame to end the stream, so the headers do.
    QByteArray out =
        frame(kHeaders, kEndHeaders | (announced == 0 ? kEndStream : 0), stream, headers);
    // 40,000 bytes go as frames of 16,384, 16,384 and 7,232.
    for (qsizetype at = 0; at < body.size(); at += kMaxFrame) {
        const bool last = at + kMaxFrame >= body.size();
        out += frame(kData, last && !partial ? kEndStream : 0, stream, body.mid(at, kMaxFrame));
    }
    m_bytesSent += out.size();
    socket->write(out);

    if (response.kind == Response::Kind::Reset) {
        QTimer::singleShot(50, socket, [socket, stream] {
            socket->write(frame(kResetStream, 0, stream, quad(kInternalError)));
        });
    } else if (response.kind == Response::Kind::GoAway) {
        QTimer::singleShot(50, socket, [socket, stream] {
            // GOAWAY concerns the whole connection and so goes on stream 0. It names this stream
            // as the last one handled, so the client cannot take it for untouched.
            socket->write(frame(kGoAway, 0, 0, quad(stream) + quad(kInternalError)));
            socket->disconnectFromHost();
        });
    }
}

// Builds the server inside the new thread, so that its sockets belong there. setup runs before
// listening, so routes are in place before the first client. The call blocks until this is done,
// which is why the lambda may hold references to the arguments. m_port is set only if listening
// succeeds.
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

// The server is deleted in its own thread while the event loop still runs, as its sockets and
// timers live there. Only when the loop has ended do the anchor and the thread object go.
ThreadedHttpsServer::~ThreadedHttpsServer()
{
    QMetaObject::invokeMethod(
        m_anchor, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_anchor;
    delete m_thread;
}

// Runs call in the server's thread and waits for it, so it may use the server without locks.
// Calling this from that same thread would deadlock.
void ThreadedHttpsServer::run(const std::function<void(TestHttpsServer&)>& call)
{
    QMetaObject::invokeMethod(
        m_anchor, [&] { call(*m_server); }, Qt::BlockingQueuedConnection);
}
