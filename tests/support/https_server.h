#pragma once

#include <QHash>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QUrl>

#include <QMetaType>

#include <functional>

// A throw-away key and self-signed certificate made with openssl for a test run.
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
    bool isNull() const { return certificate.isNull() || key.isNull(); }
};
// subjectAltName is openssl's syntax, e.g. "IP:127.0.0.1".
TestCertificate makeCertificate(const QString& subjectAltName = QStringLiteral("IP:127.0.0.1"),
                                int days = 2);
// A certificate for 127.0.0.1 that expired long ago.
TestCertificate makeExpiredCertificate();

// Where the tests cannot run openssl themselves (under Wine), the two functions above read
// certificates made beforehand into the folder TARVELO_TEST_CERTIFICATES names, by
// writeCertificatePool: kPoolSize different ones for each subjectAltName the tests use (two
// days valid), and as many expired ones.
inline constexpr int kPoolSize = 4;
inline const QStringList kPoolSubjectAltNames = {QStringLiteral("IP:127.0.0.1"),
                                                 QStringLiteral("DNS:photos.other.invalid")};
bool writeCertificatePool(const QString& folder);

// Whether a TestHttpsServer can serve here: not under Wine, whose Schannel cannot take the
// server side of a TLS handshake (GnuTLS answers "The requested data were not available"),
// unless TARVELO_TLS_RELAY names a Linux relay (host:port of tarvelo_tls_relay's control). Where
// it is set, on any system, the server answers in plain HTTP and the relay holds the TLS port
// in front of it.
bool tlsServerWorksHere();
// Whether a client's protocol choice (ALPN) reaches a TestHttpsServer: not through the relay.
bool http2ReachesTestServers();
// At the top of a test that needs a TestHttpsServer to answer.
#define TARVELO_NEEDS_TLS_SERVER()                                                                 \
    do {                                                                                           \
        if (!tlsServerWorksHere())                                                                 \
            QSKIP("Wine's Schannel cannot serve TLS and no TARVELO_TLS_RELAY is set, so the "      \
                  "local photo server cannot run here");                                           \
    } while (false)

// A small HTTPS/1.1 server on 127.0.0.1 that answers each path as its route says. It counts
// the requests it receives per path. (Through the relay, port() is the relay's TLS port.) It can
// offer HTTP/2 as well, as real photo hosts do (offerHttp2).
class TestHttpsServer : public QObject {
    Q_OBJECT

public:
    struct Response {
        enum class Kind {
            Body,      // status, headers and body
            Hang,      // headers announcing a body that never comes (HTTP/2: the stream stays
                       // open, pings are answered)
            Truncated, // announces the body's length, sends half, closes
            Redirect,  // 302 to location
            Trickle,   // one byte of body every trickleMs
            Silent,    // reads the request, never answers
            Stream,    // streamBytes of body in chunks, announced or not (then closes)
            Reset,     // announces the body, sends half, resets the connection
                       // (HTTP/2: resets the stream, RST_STREAM)
            GoAway,    // announces the body, sends half, then HTTP/2's GOAWAY and closes
                       // (HTTP/1.1: closes)
        };
        Kind kind = Kind::Body;
        int status = 200;
        QByteArray contentType = "application/octet-stream";
        QByteArray body;
        QByteArray location;
        int trickleMs = 1000;
        qint64 streamBytes = 0;
        bool announceLength = true;
        int delayMs = 0; // Body: answered this much later
    };

    explicit TestHttpsServer(const TestCertificate& certificate, QObject* parent = nullptr);
    ~TestHttpsServer() override;

    bool listen(quint16 port = 0); // 0: any free port (through the relay: always any)
    quint16 port() const;
    QUrl url(const QString& path) const;

    void setRoute(const QString& path, const Response& response);
    // Offers HTTP/2 in the TLS handshake beside HTTP/1.1. A client that takes it has each of its
    // streams answered as path's route: the request's headers are not read over HTTP/2 (their
    // compression is not implemented here). Bodies stay within the client's first flow-control
    // window (64 KiB). Through the relay, which passes no protocol choice on, the client gets
    // HTTP/1.1.
    void offerHttp2(const QString& path);
    // The HTTP/2 streams answered so far.
    int http2Streams() const { return m_http2Streams; }
    // Answers every path without a route of its own.
    void setFallback(std::function<Response(const QString& path)> fallback);
    int requestCount(const QString& path) const { return m_counts.value(path); }
    int totalRequests() const { return m_total; }
    qint64 bytesSent() const { return m_bytesSent; }
    QStringList requestedPaths() const { return m_order; }
    void resetCounts();
    // Closes every connection open now, unanswered: a request an earlier test sent before
    // its network manager went is then neither answered nor counted in the next one.
    void hangUp();

private:
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QString& path);
    void serveHttp2(QTcpSocket* socket);
    void answerHttp2(QTcpSocket* socket, quint32 stream);
    Response responseFor(const QString& path);
    bool openRelay();

    TestCertificate m_certificate;
    QTcpServer* m_server;          // a QSslServer, or a plain one behind the relay
    QTcpSocket* m_relay = nullptr; // the relay's TLS port lives as long as this connection
    quint16 m_relayPort = 0;
    QHash<QString, Response> m_routes;
    std::function<Response(const QString&)> m_fallback;
    QHash<QString, int> m_counts;
    QStringList m_order;
    int m_total = 0;
    qint64 m_bytesSent = 0;
    QString m_http2Path;
    int m_http2Streams = 0;
};

Q_DECLARE_METATYPE(TestHttpsServer::Response)

// A TestHttpsServer on a thread of its own, so that its TLS work is not counted against the
// thread that asks it for pictures. setup runs on that thread before the server listens.
class ThreadedHttpsServer {
public:
    ThreadedHttpsServer(const TestCertificate& certificate,
                        const std::function<void(TestHttpsServer&)>& setup);
    ~ThreadedHttpsServer();
    Q_DISABLE_COPY_MOVE(ThreadedHttpsServer)

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // Runs call on the server's thread and waits for it.
    void run(const std::function<void(TestHttpsServer&)>& call);

private:
    class QThread* m_thread;
    QObject* m_anchor; // lives on the server's thread
    TestHttpsServer* m_server = nullptr;
    quint16 m_port = 0;
};
