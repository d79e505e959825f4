// The TLS side of the suites' photo server, for test programs that cannot serve TLS themselves
// (Windows programs under Wine, whose Schannel has no server side). Such a program serves plain
// HTTP on a local port and asks this relay, over a control connection, for a TLS port in front
// of it with a given certificate; every connection to that port is decrypted here and carried
// byte for byte to the program's port, and each side's end is passed on to the other.
// The TLS port lives as long as the control connection that asked for it.
//
//   tarvelo_tls_relay             prints its control port on the first line of stdout
//
// Control, one line each way: "relay BACKEND_PORT CERT_BASE64 KEY_BASE64\n" (PEM, base64 on one
// line) is answered "TLS_PORT\n", or "error WHY\n".
#include <QCoreApplication>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>

#include <cstdio>

namespace {

// What one side has read and the other has not yet sent stays under this: a slow client keeps
// the program's sends waiting, as it would without the relay between them.
constexpr qint64 kInFlight = 256 * 1024;

// One connection, client to program: each side's bytes go to the other; an end goes too.
void carry(QSslSocket* front, quint16 backendPort)
{
    auto* back = new QTcpSocket(front);
    back->setReadBufferSize(kInFlight);
    front->setReadBufferSize(kInFlight);
    // A TLS socket encrypts what it is given at once: what waits to go out is then counted
    // as encrypted bytes, not as bytes to write.
    const auto pending = [](QAbstractSocket* socket) {
        const auto* tls = qobject_cast<QSslSocket*>(socket);
        return socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
    };
    const auto pass = [pending](QAbstractSocket* from, QAbstractSocket* to) {
        const qint64 room = kInFlight - pending(to);
        if (to->state() == QAbstractSocket::ConnectedState && room > 0)
            to->write(from->read(room));
    };
    const auto frontToBack = [=] { pass(front, back); };
    const auto backToFront = [=] { pass(back, front); };
    QObject::connect(front, &QIODevice::readyRead, back, frontToBack);
    QObject::connect(back, &QAbstractSocket::connected, back, frontToBack);
    QObject::connect(back, &QIODevice::bytesWritten, back, frontToBack);
    QObject::connect(back, &QIODevice::readyRead, front, backToFront);
    QObject::connect(front, &QSslSocket::encryptedBytesWritten, front, backToFront);

    // A side that ends ends the other, once what it sent has gone on. (A program that cuts
    // its connection off reaches the client as one that closed it: the client sees the same
    // short answer.) A program that is not there cuts the client off.
    const auto ended = [](QAbstractSocket* from, QAbstractSocket* to) {
        if (to->state() != QAbstractSocket::ConnectedState)
            return;
        to->write(from->readAll());
        to->disconnectFromHost();
    };
    QObject::connect(back, &QAbstractSocket::disconnected, front, [=] { ended(back, front); });
    QObject::connect(back, &QAbstractSocket::errorOccurred, front, [=] {
        if (back->error() == QAbstractSocket::ConnectionRefusedError)
            front->abort();
    });
    QObject::connect(front, &QAbstractSocket::disconnected, back, [=] {
        ended(front, back);
        front->deleteLater();
    });
    back->connectToHost(QHostAddress::LocalHost, backendPort);
}

// A TLS port in front of backendPort, for as long as control stays connected.
QString open(QTcpSocket* control, quint16 backendPort, const QByteArray& certificatePem,
             const QByteArray& keyPem)
{
    const QSslCertificate certificate(certificatePem, QSsl::Pem);
    const QSslKey key(keyPem, QSsl::Ec);
    if (certificate.isNull() || key.isNull())
        return QStringLiteral("error unreadable certificate or key");
    auto* server = new QSslServer(control);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate);
    config.setPrivateKey(key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(config);
    server->setHandshakeTimeout(5000);
    QObject::connect(server, &QTcpServer::pendingConnectionAvailable, server, [=] {
        while (QTcpSocket* socket = server->nextPendingConnection())
            carry(static_cast<QSslSocket*>(socket), backendPort);
    });
    if (!server->listen(QHostAddress::LocalHost))
        return QStringLiteral("error ") + server->errorString();
    return QString::number(server->serverPort());
}

void serveControl(QTcpSocket* control)
{
    QObject::connect(control, &QAbstractSocket::disconnected, control, &QObject::deleteLater);
    QObject::connect(control, &QIODevice::readyRead, control, [control] {
        while (control->canReadLine()) {
            const QList<QByteArray> words = control->readLine().trimmed().split(' ');
            bool ok = false;
            const quint16 backendPort = words.size() == 4 ? words.at(1).toUShort(&ok) : 0;
            const QString answer =
                words.at(0) == "relay" && ok
                    ? open(control, backendPort, QByteArray::fromBase64(words.at(2)),
                           QByteArray::fromBase64(words.at(3)))
                    : QStringLiteral("error expected: relay BACKEND_PORT CERT KEY");
            control->write(answer.toUtf8() + '\n');
        }
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTcpServer controls;
    if (!controls.listen(QHostAddress::LocalHost)) {
        std::fprintf(stderr, "tarvelo_tls_relay: %s\n", qPrintable(controls.errorString()));
        return 1;
    }
    QObject::connect(&controls, &QTcpServer::pendingConnectionAvailable, &controls, [&] {
        while (QTcpSocket* control = controls.nextPendingConnection())
            serveControl(control);
    });
    std::printf("%u\n", unsigned(controls.serverPort()));
    std::fflush(stdout);
    return app.exec();
}
