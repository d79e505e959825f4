#include "toolkit/image_loader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSemaphore>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <pthread.h>
#endif

#include <cmath>
#include <functional>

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
    // Only what we can show: a host that picks the format by this header (most photo hosts
    // do) would otherwise send one that no reader here takes.
    static const QByteArray accept = photoAcceptHeader();
    request.setRawHeader("Accept", accept);
    return QNetworkAccessManager::createRequest(op, request, outgoingData);
}

// Downloads on the loader's download thread, so that TLS, sockets and growing bodies never
// hold up the UI thread. Each download ends in exactly one call of done (on this thread),
// unless it is cancelled first.
class PhotoFetcher : public QObject {
public:
    using Done =
        std::function<void(quint64 download, const QByteArray& bytes, const QString& error)>;

    explicit PhotoFetcher(Done done)
        : m_done(std::move(done))
    {
    }
    ~PhotoFetcher() override
    {
        // Downloads still under way end here, while their network manager is whole.
        cancelAll(false);
        delete m_network;
    }
    Q_DISABLE_COPY_MOVE(PhotoFetcher)

    // Takes over network (already moved to this thread); downloads under way fail.
    void setNetwork(ImageNetworkAccess* network)
    {
        cancelAll(true);
        delete m_network;
        m_network = network;
        m_network->setParent(this);
    }

    void fetch(quint64 download, const QUrl& url, qint64 maxBytes, int deadlineMs)
    {
        QNetworkReply* reply = m_network->get(QNetworkRequest(url));
        // Qt buffers no more than this ahead of us; past it, the server waits.
        reply->setReadBufferSize(kReadAheadBytes);
        m_replies.insert(download, {reply, {}, maxBytes});
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, download, reply, maxBytes] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > maxBytes)
                end(download, QStringLiteral("response too large"));
        });
        connect(reply, &QNetworkReply::readyRead, this, [this, download] { read(download); });
        connect(reply, &QNetworkReply::finished, this, [this, download] {
            auto it = m_replies.find(download);
            if (it == m_replies.end())
                return;
            QNetworkReply* reply = it->reply;
            if (reply->error() != QNetworkReply::NoError) {
                end(download, reply->errorString());
                return;
            }
            if (read(download))
                end(download, {});
        });
        auto* deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this,
                [this, download] { end(download, QStringLiteral("timed out")); });
        deadline->start(deadlineMs);
    }

    void cancel(quint64 download)
    {
        auto it = m_replies.find(download);
        if (it == m_replies.end())
            return;
        QNetworkReply* reply = it->reply;
        m_replies.erase(it);
        dispose(reply);
    }

private:
    static constexpr qint64 kReadAheadBytes = 512 * 1024;

    struct Reply {
        QNetworkReply* reply = nullptr;
        QByteArray body;
        qint64 maxBytes = 0;
    };

    // Takes what has arrived; false (and the download ended) once it would be more than
    // allowed, which is found out before the body grows past the limit.
    bool read(quint64 download)
    {
        auto it = m_replies.find(download);
        if (it == m_replies.end())
            return false;
        const qint64 available = it->reply->bytesAvailable();
        if (it->body.size() + available > it->maxBytes) {
            end(download, QStringLiteral("response too large"));
            return false;
        }
        it->body += it->reply->read(available);
        return true;
    }

    void end(quint64 download, const QString& error)
    {
        auto it = m_replies.find(download);
        if (it == m_replies.end())
            return;
        const Reply ended = std::move(*it);
        m_replies.erase(it);
        dispose(ended.reply);
        m_done(download, error.isEmpty() ? ended.body : QByteArray(), error);
    }

    void cancelAll(bool report)
    {
        const QList<quint64> downloads = m_replies.keys();
        for (const quint64 download : downloads) {
            if (report)
                end(download, QStringLiteral("cancelled"));
            else
                cancel(download);
        }
    }

    static void dispose(QNetworkReply* reply)
    {
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }

    Done m_done;
    ImageNetworkAccess* m_network = nullptr;
    QHash<quint64, Reply> m_replies;
};

namespace {
ImageLoader* theLoader = nullptr;

// A picked file's bytes, for the decoder helper (which opens no file); empty with an error
// when it is no regular file, cannot be read or is larger than maxBytes.
QByteArray readPickedFile(const QString& path, qint64 maxBytes, QString* error)
{
    // Only regular files: a directory, a pipe or a device would fail or block the read.
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = QStringLiteral("file not found");
        return {};
    }
    if (!info.isFile()) {
        *error = QStringLiteral("not a regular file");
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open: %1").arg(file.errorString());
        return {};
    }
    if (file.size() > maxBytes) {
        *error = QStringLiteral("file of %1 MiB, larger than the %2 MiB a picture may have")
                     .arg(file.size() >> 20)
                     .arg(maxBytes >> 20);
        return {};
    }
    // At most one byte more than allowed: a file that grew since is refused too.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        *error =
            QStringLiteral("file larger than the %1 MiB a picture may have").arg(maxBytes >> 20);
        return {};
    }
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("cannot read: %1").arg(file.errorString());
        return {};
    }
    return bytes;
}
} // namespace

ImageLoader& ImageLoader::instance()
{
    if (!theLoader) {
        Q_ASSERT_X(QCoreApplication::instance(), "ImageLoader", "needs an application object");
        theLoader = new ImageLoader;
        // Ends before anything of the application object is torn down: Qt runs post routines
        // first thing in its destructor, while events are still delivered. Were the loader a
        // child of the application object, its threads would still be handling sockets after
        // QCoreApplication's own destructor had begun, which can crash any thread that is
        // then sending an event.
        qAddPostRoutine([] {
            delete theLoader;
            theLoader = nullptr;
        });
    }
    return *theLoader;
}

ImageLoader::ImageLoader()
    : m_network(new ImageNetworkAccess)
    , m_helpers(std::make_unique<DecoderHelpers>(
          DecoderHelpers::Settings{DecoderHelpers::installedProgram()}))
{
    // A core is left to the UI thread where there are more than two: decoding, however much is
    // queued, never takes every core from the frames being drawn. On two cores both decode: one
    // alone made the photographs slower with no shorter stall of the UI (docs/benchmarks.md).
    m_pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount() - 1));
    // One step below normal, never idle: on Linux an idle thread (SCHED_IDLE) runs only when
    // nothing else on the machine wants a core, so on a busy computer photographs would wait
    // for as long as the other work lasts.
    m_pool.setThreadPriority(QThread::LowPriority);
    setLimits(m_limits);

    m_fetcher =
        new PhotoFetcher([this](quint64 download, const QByteArray& bytes, const QString& error) {
            QMetaObject::invokeMethod(
                this, [this, download, bytes, error] { onDownloaded(download, bytes, error); },
                Qt::QueuedConnection);
        });
    m_fetcher->setNetwork(m_network);

    QSemaphore running;
    m_downloadThread = std::thread([this, &running, fetcher = m_fetcher] {
#ifdef Q_OS_LINUX
        pthread_setname_np(pthread_self(), "photo downloads");
#endif
        QThread::currentThread()->setObjectName(QStringLiteral("photo downloads"));
        QEventLoop loop;
        m_downloadQThread = QThread::currentThread();
        running.release();
        loop.exec();
        // The fetcher ends on its own thread, as that thread ends: downloads still under way
        // are stopped while their network manager is whole, with no call left to post.
        delete fetcher;
    });
    running.acquire();
    m_fetcher->moveToThread(m_downloadQThread);
}

ImageLoader::~ImageLoader()
{
    // In this order: downloads end and the network manager is deleted on the download thread
    // (which joins Qt's own network thread), then the decodes still queued are dropped and the
    // running ones joined. Their answers, posted to this object, go with it.
    m_downloadQThread->quit(); // a quit before its loop starts ends that loop at once
    m_downloadThread.join();
    m_pending.clear();
    m_fileJobs.clear();
    m_pool.clear();
    m_helpers->stopAll(); // pictures being decoded fail now, not at their deadlines
    m_pool.waitForDone();
}

bool ImageLoader::serves(const Decoded& decoded, const DecodeTarget& target)
{
    if (decoded.image.size() == decoded.sourceSize)
        return true; // nothing larger exists
    const double needed = scaleFor(decoded.sourceSize, target) * decoded.sourceSize.width();
    return decoded.image.width() + 1 >= std::floor(needed);
}

ImageLoader::Photo ImageLoader::photo(const QUrl& url, const DecodeTarget& target)
{
    const QString key = url.toString(QUrl::FullyEncoded);
    const Decoded* decoded = m_decoded.find(key);
    if (decoded && serves(*decoded, target))
        return {decoded->image, PhotoState::Ready};
    const Photo best = decoded ? Photo{decoded->image, PhotoState::Ready} : Photo{};
    if (!decoded && m_failed.contains(key))
        return {QImage(), PhotoState::Failed};

    auto pending = m_pending.find(key);
    if (pending != m_pending.end()) {
        if (!pending->targets.contains(target))
            pending->targets.append(target);
        return best; // the running download or decode will serve this target too
    }

    if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        // Refused without a request; told asynchronously, like any other failure.
        const QString reason = QStringLiteral("only https addresses are loaded");
        m_failed.insert(key, reason);
        QTimer::singleShot(0, this, [this, url, reason] { Q_EMIT imageFailed(url, reason); });
        return {QImage(), PhotoState::Failed};
    }

    Pending& entry = m_pending[key];
    entry.targets.append(target);
    if (const QByteArray* bytes = m_encoded.find(key))
        startDecode(key, *bytes);
    else
        startDownload(key, url);
    return best;
}

PhotoState ImageLoader::state(const QUrl& url) const
{
    const QString key = url.toString(QUrl::FullyEncoded);
    if (m_decoded.find(key))
        return PhotoState::Ready;
    return m_failed.contains(key) ? PhotoState::Failed : PhotoState::Loading;
}

void ImageLoader::retry(const QUrl& url)
{
    m_failed.remove(url.toString(QUrl::FullyEncoded));
}

void ImageLoader::startDownload(const QString& key, const QUrl& url)
{
    const quint64 download = ++m_nextDownload;
    m_pending[key].download = download;
    m_downloads.insert(download, key);
    QMetaObject::invokeMethod(
        m_fetcher,
        [fetcher = m_fetcher, download, url, maxBytes = m_limits.maxBodyBytes,
         deadlineMs = m_limits.totalTimeoutMs] {
            fetcher->fetch(download, url, maxBytes, deadlineMs);
        },
        Qt::QueuedConnection);
}

void ImageLoader::onDownloaded(quint64 download, const QByteArray& bytes, const QString& error)
{
    const QString key = m_downloads.take(download);
    auto pending = m_pending.find(key);
    if (key.isEmpty() || pending == m_pending.end() || pending->download != download)
        return; // given up meanwhile
    pending->download = 0;
    if (!error.isEmpty()) {
        fail(key, error);
        return;
    }
    m_encoded.insert(key, bytes, bytesOf(bytes));
    startDecode(key, bytes);
}

void ImageLoader::startDecode(const QString& key, const QByteArray& bytes)
{
    Pending& pending = m_pending[key];
    pending.decoding = true;
    const QList<DecodeTarget> targets = pending.targets;
    const DecodeLimits limits = m_limits.decode;
    m_pool.start([this, key, bytes, targets, limits] {
        const DecodeResult result =
            m_helpers->decode(DecoderWire::Source::Photograph, bytes, targets, limits);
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
    const Decoded& decoded =
        m_decoded.insert(key, Decoded{result.image, result.sourceSize}, bytesOf(result.image));
    // A target that arrived while this decode ran may need a larger picture.
    QList<DecodeTarget> unserved;
    for (const DecodeTarget& target : std::as_const(pending->targets)) {
        if (!serves(decoded, target))
            unserved.append(target);
    }
    const QUrl url(key, QUrl::StrictMode);
    if (!unserved.isEmpty()) {
        if (const QByteArray* bytes = m_encoded.find(key)) {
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
    if (const quint64 download = pending->download) {
        m_downloads.remove(download);
        QMetaObject::invokeMethod(
            m_fetcher, [fetcher = m_fetcher, download] { fetcher->cancel(download); },
            Qt::QueuedConnection);
    }
    m_pending.erase(pending);
    m_failed.insert(key, reason);
    Q_EMIT imageFailed(QUrl(key, QUrl::StrictMode), reason);
}

void ImageLoader::loadFile(const QString& path, const DecodeTarget& target, QObject* context,
                           FileCallback done)
{
    const quint64 job = ++m_nextJob;
    m_fileJobs.insert(job, FileJob{context, std::move(done)});
    const DecodeLimits limits = m_limits.decode;
    const qint64 maxBytes = m_limits.maxFileBytes;
    m_pool.start([this, job, path, target, limits, maxBytes] {
        QString error;
        const QByteArray bytes = readPickedFile(path, maxBytes, &error);
        const DecodeResult result =
            error.isEmpty()
                ? m_helpers->decode(DecoderWire::Source::PickedFile, bytes, {target}, limits)
                : DecodeResult{QImage(), QSize(), error};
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
    access->setParent(nullptr);
    access->moveToThread(m_downloadQThread);
    m_network = access;
    QMetaObject::invokeMethod(
        m_fetcher, [fetcher = m_fetcher, access] { fetcher->setNetwork(access); },
        Qt::BlockingQueuedConnection);
}

void ImageLoader::setDecoderHelpers(const DecoderHelpers::Settings& settings)
{
    m_helpers->setSettings(settings);
}

void ImageLoader::setLimits(const Limits& limits)
{
    m_limits = limits;
    m_encoded.setMaxBytes(limits.encodedCacheBytes);
    m_decoded.setMaxBytes(limits.decodedCacheBytes);
}

void ImageLoader::clearCache()
{
    m_encoded.clear();
    m_decoded.clear();
    m_failed.clear();
}

void ImageLoader::waitForIdle()
{
    m_pool.waitForDone();
    QCoreApplication::sendPostedEvents(this);
}
