#pragma once

#include "support/https_server.h"

#include <QList>
#include <QString>
#include <QUrl>

// Who answers a photograph's address: the photo host itself (Http2: offering HTTP/2 in its
// handshake, as the real ones do), or a peer whose connection or certificate is wrong.
enum class PhotoPeer { Trusted, Http2, Refused, Untrusted, Expired, OtherHost };

// One way a photo host can answer, good or bad, and whether the photograph shows in the end.
// The one list of them: the suites' cases, the benchmark's fault table and the stand-in hosts
// of the real binary's runs all take theirs from here.
struct PhotoFault {
    QString name; // what happens, in words (a test row's name)
    QString key;  // the same as an identifier (a benchmark figure's name)
    QString file; // its address: https://photos.test/FILE, served as /photos.test/FILE
    TestHttpsServer::Response response;
    bool shown = false;
    PhotoPeer peer = PhotoPeer::Trusted;
    QString reason; // where given, what the loader's reason for the failure says

    QUrl url() const { return QUrl(QStringLiteral("https://photos.test/") + file); }
    // The path a test server sees (LocalNetworkAccess puts the host in front of it).
    QString path() const { return QStringLiteral("/photos.test/") + file; }
};

QList<PhotoFault> photoFaults();
// A photo host that has every photograph asked for: at any address, a picture of the shape the
// app shows there (a square PNG where the address ends in .png, as the products' do; a
// landscape JPEG, as the stores', elsewhere), each answer delayMs late.
void serveEveryPhotograph(TestHttpsServer& server, int delayMs = 0);
// A plain answer: status 200, the bytes, their type.
TestHttpsServer::Response body(const QByteArray& bytes, const QByteArray& type = "image/jpeg");
// The addresses the redirecting faults lead to (a good picture, the hops of a chain, the other
// end of a loop), which every server that serves the faults answers as well.
void addPhotoFaultRoutes(TestHttpsServer& server);
