#include "support/local_network.h"

#include <QNetworkRequest>
#include <QSslConfiguration>

LocalNetworkAccess::LocalNetworkAccess(quint16 port, QList<QSslCertificate> trusted,
                                       QObject* parent)
    : ImageNetworkAccess(parent)
    , m_port(port)
    , m_trusted(std::move(trusted))
{
}

QString LocalNetworkAccess::localPath(const QUrl& appUrl)
{
    return QLatin1Char('/') + appUrl.host() + appUrl.path(QUrl::FullyEncoded);
}

QNetworkReply* LocalNetworkAccess::createRequest(Operation op, const QNetworkRequest& original,
                                                 QIODevice* outgoingData)
{
    ++created;
    QNetworkRequest request(original);
    QUrl url = request.url();
    if (url.host() != QLatin1String("127.0.0.1")) {
        url.setPath(localPath(url), QUrl::StrictMode);
        url.setHost(QStringLiteral("127.0.0.1"));
        url.setPort(m_port);
        request.setUrl(url);
    }
    QSslConfiguration config = request.sslConfiguration();
    config.addCaCertificates(m_trusted);
    request.setSslConfiguration(config);
    return ImageNetworkAccess::createRequest(op, request, outgoingData);
}
