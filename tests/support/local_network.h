#pragma once

#include "toolkit/image_loader.h"

#include <QSslCertificate>

#include <atomic>

// The app's own network manager, with one change: every https address is served by the
// local test server (https://host/path becomes https://127.0.0.1:port/host/path), whose
// certificate is trusted through the request's CA list.
class LocalNetworkAccess : public ImageNetworkAccess {
    Q_OBJECT

public:
    LocalNetworkAccess(quint16 port, QList<QSslCertificate> trusted, QObject* parent = nullptr);

    std::atomic<int> created = 0; // requests the app made (on the download thread)

    static QString localPath(const QUrl& appUrl);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    quint16 m_port;
    QList<QSslCertificate> m_trusted;
};
