#include "toolkit/image_loader.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <cmath>

ImageNetworkAccess::ImageNetworkAccess(QObject* parent)
    : QNetworkAccessManager(parent)
{
    setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QNetworkReply* ImageNetworkAccess::createRequest(Operation op, const QNetworkRequest& original,
                                                 QIODevice* outgoingData)
{
    QNetworkRequest request(original);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);
    request.setTransferTimeout(transferTimeoutMs);
    request.setRawHeader("Accept", "image/avif,image/webp,image/png,image/jpeg,image/*;q=0.8");
    return QNetworkAccessManager::createRequest(op, request, outgoingData);
}

ImageLoader& ImageLoader::instance()
{
    static QPointer<ImageLoader> loader;
    if (!loader) {
        Q_ASSERT_X(QCoreApplication::instance(), "ImageLoader", "needs an application object");
        loader = new ImageLoader(QCoreApplication::instance());
    }
    return *loader;
}

ImageLoader::ImageLoader(QObject* parent)
    : QObject(parent)
    , m_network(new ImageNetworkAccess(this))
{
    m_pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    setLimits(m_limits);
}

ImageLoader::~ImageLoader()
{
    // Downloads still under way end here, while the network manager is whole.
    for (Pending& pending : m_pending) {
        if (QNetworkReply* reply = pending.reply) {
            reply->disconnect(this);
            reply->abort();
            delete reply;
        }
    }
    m_pending.clear();
    delete m_network;
    m_network = nullptr;
    m_pool.clear();
    m_pool.waitForDone();
}

bool ImageLoader::serves(const Decoded& decoded, const DecodeTarget& target)
{
    if (decoded.image.size() == decoded.sourceSize)
        return true; // nothing larger exists
    const double needed = scaleFor(decoded.sourceSize, target) * decoded.sourceSize.width();
    return decoded.image.width() + 1 >= std::floor(needed);
}

QImage ImageLoader::image(const QUrl& url, const DecodeTarget& target)
{
    const QString key = url.toString(QUrl::FullyEncoded);
    const Decoded* decoded = m_decoded.object(key);
    if (decoded && serves(*decoded, target))
        return decoded->image;
    const QImage best = decoded ? decoded->image : QImage();

    auto pending = m_pending.find(key);
    if (pending != m_pending.end()) {
        if (!pending->targets.contains(target))
            pending->targets.append(target);
        return best; // the running download or decode will serve this target too
    }

    if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        // Refused without a request; told asynchronously, like any other failure.
        QTimer::singleShot(0, this, [this, url] {
            Q_EMIT imageFailed(url, QStringLiteral("only https addresses are loaded"));
        });
        return {};
    }

    Pending& entry = m_pending[key];
    entry.targets.append(target);
    if (const QByteArray* bytes = m_encoded.object(key))
        startDecode(key, *bytes);
    else
        startDownload(key, url);
    return best;
}

bool ImageLoader::isLoading(const QUrl& url) const
{
    return m_pending.contains(url.toString(QUrl::FullyEncoded));
}

void ImageLoader::startDownload(const QString& key, const QUrl& url)
{
    QNetworkRequest request(url);
    QNetworkReply* reply = m_network->get(request);
    m_pending[key].reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, key] { onReadyRead(key); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, key, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_limits.maxBodyBytes)
            fail(key, QStringLiteral("response too large"));
    });
    connect(reply, &QNetworkReply::finished, this, [this, key] { onFinished(key); });
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this,
            [this, key] { fail(key, QStringLiteral("timed out")); });
    deadline->start(m_limits.totalTimeoutMs);
}

void ImageLoader::onReadyRead(const QString& key)
{
    auto pending = m_pending.find(key);
    if (pending == m_pending.end() || !pending->reply)
        return;
    pending->body += pending->reply->readAll();
    if (pending->body.size() > m_limits.maxBodyBytes)
        fail(key, QStringLiteral("response too large"));
}

void ImageLoader::onFinished(const QString& key)
{
    auto pending = m_pending.find(key);
    if (pending == m_pending.end() || !pending->reply)
        return;
    QNetworkReply* reply = pending->reply;
    pending->reply = nullptr;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        fail(key, reply->errorString());
        return;
    }
    pending->body += reply->readAll();
    if (pending->body.size() > m_limits.maxBodyBytes) {
        fail(key, QStringLiteral("response too large"));
        return;
    }
    const QByteArray bytes = std::exchange(pending->body, {});
    m_encoded.insert(key, new QByteArray(bytes), std::max<qsizetype>(1, bytes.size()));
    startDecode(key, bytes);
}

void ImageLoader::startDecode(const QString& key, const QByteArray& bytes)
{
    Pending& pending = m_pending[key];
    pending.decoding = true;
    const QList<DecodeTarget> targets = pending.targets;
    const DecodeLimits limits = m_limits.decode;
    m_pool.start([this, key, bytes, targets, limits] {
        const DecodeResult result = decodeImageData(bytes, targets, limits);
        QMetaObject::invokeMethod(
            this, [this, key, result] { onDecoded(key, result); }, Qt::QueuedConnection);
    });
}

void ImageLoader::onDecoded(const QString& key, const DecodeResult& result)
{
    auto pending = m_pending.find(key);
    if (pending == m_pending.end())
        return;
    if (!result.ok()) {
        m_encoded.remove(key);
        fail(key, result.error);
        return;
    }
    auto* decoded = new Decoded{result.image, result.sourceSize};
    // A target that arrived while this decode ran may need a larger picture.
    QList<DecodeTarget> unserved;
    for (const DecodeTarget& target : std::as_const(pending->targets)) {
        if (!serves(*decoded, target))
            unserved.append(target);
    }
    m_decoded.insert(key, decoded, std::max<qsizetype>(1, result.image.sizeInBytes()));
    const QUrl url(key, QUrl::StrictMode);
    if (!unserved.isEmpty()) {
        if (const QByteArray* bytes = m_encoded.object(key)) {
            pending->targets = unserved;
            startDecode(key, *bytes);
            Q_EMIT imageReady(url); // a smaller picture is better than none meanwhile
            return;
        }
    }
    m_pending.erase(pending);
    Q_EMIT imageReady(url);
}

void ImageLoader::fail(const QString& key, const QString& reason)
{
    auto pending = m_pending.find(key);
    if (pending == m_pending.end())
        return;
    QPointer<QNetworkReply> reply = pending->reply;
    m_pending.erase(pending);
    if (reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    Q_EMIT imageFailed(QUrl(key, QUrl::StrictMode), reason);
}

void ImageLoader::loadFile(const QString& path, const DecodeTarget& target, QObject* context,
                           FileCallback done)
{
    const quint64 job = ++m_nextJob;
    m_fileJobs.insert(job, FileJob{context, std::move(done)});
    const DecodeLimits limits = m_limits.decode;
    m_pool.start([this, job, path, target, limits] {
        const DecodeResult result = decodeImageFile(path, {target}, limits);
        QMetaObject::invokeMethod(
            this,
            [this, job, result] {
                const FileJob fileJob = m_fileJobs.take(job);
                if (fileJob.context && fileJob.done)
                    fileJob.done(result);
            },
            Qt::QueuedConnection);
    });
}

void ImageLoader::setNetworkAccess(ImageNetworkAccess* access)
{
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->reply)
            it->reply->abort();
    }
    delete m_network;
    m_network = access;
    m_network->setParent(this);
}

void ImageLoader::setLimits(const Limits& limits)
{
    m_limits = limits;
    m_encoded.setMaxCost(limits.encodedCacheBytes);
    m_decoded.setMaxCost(limits.decodedCacheBytes);
}

void ImageLoader::clearCache()
{
    m_encoded.clear();
    m_decoded.clear();
}

void ImageLoader::waitForIdle()
{
    m_pool.waitForDone();
    QCoreApplication::sendPostedEvents(this);
}
