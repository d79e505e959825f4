#pragma once

#include "decoder/image_decoder.h"
#include "toolkit/byte_cache.h"
#include "toolkit/decoder_helpers.h"
#include "toolkit/photo.h"

#include <QHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>
#include <thread>

class PhotoFetcher;

// The app's one network manager: HTTPS requests with certificate checks left on, a transfer
// timeout, a few redirects at most and never to a less safe scheme.
class ImageNetworkAccess : public QNetworkAccessManager {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageNetworkAccess)

public:
    explicit ImageNetworkAccess(QObject* parent = nullptr);

    int maxRedirects = 3;
    int transferTimeoutMs = 15000;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;
};

// Loads pictures for every screen: photographs by HTTPS address, and local files. Downloads
// are shared between callers and kept (encoded and decoded) in caches sized in bytes.
// Downloads (TLS, sockets, bodies) run on a thread of their own; every picture is decoded in
// a confined helper process (DecoderHelpers), at the size the caller shows it at, waited for on
// a thread pool: the UI thread only keeps the books.
class ImageLoader : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageLoader)

public:
    struct Limits {
        qint64 maxBodyBytes = 24 * 1024 * 1024;
        qint64 maxFileBytes = 64 * 1024 * 1024; // a picked file larger than this is not read
        int totalTimeoutMs = 60000;             // a body that trickles in still ends
        qint64 encodedCacheBytes = 48 * 1024 * 1024;
        qint64 decodedCacheBytes = 128 * 1024 * 1024;
        DecodeLimits decode;
    };

    // The process's loader, made on first use. It ends at the start of the application
    // object's destruction, with its download thread and decode pool joined.
    static ImageLoader& instance();

    // What the loader has for url right now: the best picture held (possibly smaller than
    // target) and its state. Ready with a picture; Loading while one is on its way (when none
    // serves target a download or decode is started, or joined, and imageReady or imageFailed
    // follows); Failed when the last attempt failed, which is not tried again until retry().
    // Anything but an https address fails at once, without a request.
    struct Photo {
        QImage image;
        PhotoState state = PhotoState::Loading;
    };
    Photo photo(const QUrl& url, const DecodeTarget& target);
    // The state alone, asking for nothing.
    PhotoState state(const QUrl& url) const;
    // Forgets a failure of url, so that the next photo() tries again (a new view does this).
    void retry(const QUrl& url);
    bool isIdle() const { return m_pending.isEmpty() && m_fileJobs.isEmpty(); }

    using FileCallback = std::function<void(const DecodeResult&)>;
    // Reads a local file (up to Limits::maxFileBytes) and has it decoded, off the UI thread;
    // done runs on the UI thread, unless context is destroyed first.
    void loadFile(const QString& path, const DecodeTarget& target, QObject* context,
                  FileCallback done);

    // Replaces the network manager (for tests that serve the app's addresses locally): the
    // loader takes it over and moves it to its download thread. Downloads under way fail.
    void setNetworkAccess(ImageNetworkAccess* access);
    // The manager in use; it lives on the download thread.
    ImageNetworkAccess* networkAccess() const { return m_network; }
    // The decoder helpers' program and pool (for tests, which run a build tree's helper or a
    // faulty one); by default the helper installed beside the app.
    void setDecoderHelpers(const DecoderHelpers::Settings& settings);
    DecoderHelpers::Settings decoderHelpers() const { return m_helpers->settings(); }
    DecoderHelpers::Layers decoderLayers() const { return m_helpers->lastLayers(); }
    void setLimits(const Limits& limits);
    const Limits& limits() const { return m_limits; }
    void clearCache();
    void waitForIdle(); // for tests and benchmarks: lets every decode finish

Q_SIGNALS:
    void imageReady(const QUrl& url);
    void imageFailed(const QUrl& url, const QString& reason);

private:
    struct Decoded {
        QImage image;
        QSize sourceSize;
    };
    struct Pending {
        QList<DecodeTarget> targets;
        quint64 download = 0; // the download under way, if any
        bool decoding = false;
    };
    struct FileJob {
        QPointer<QObject> context;
        FileCallback done;
    };

    ImageLoader();
    ~ImageLoader() override;

    static bool serves(const Decoded& decoded, const DecodeTarget& target);
    void startDownload(const QString& key, const QUrl& url);
    void onDownloaded(quint64 download, const QByteArray& bytes, const QString& error);
    void startDecode(const QString& key, const QByteArray& bytes);
    void onDecoded(const QString& key, const DecodeResult& result);
    void fail(const QString& key, const QString& reason);

    ImageNetworkAccess* m_network = nullptr;
    // Joined, not only waited for (QThread::wait returns while the thread still runs its
    // thread-local destructors, the TLS library's among them, which then race the process's
    // exit): when the join returns, nothing of the thread is left.
    std::thread m_downloadThread;
    QThread* m_downloadQThread = nullptr; // Qt's view of m_downloadThread
    PhotoFetcher* m_fetcher = nullptr;    // lives on m_downloadThread
    quint64 m_nextDownload = 0;
    QHash<quint64, QString> m_downloads; // download -> key
    Limits m_limits;
    QHash<QString, Pending> m_pending;
    QHash<QString, QString> m_failed; // address -> why its last attempt failed
    ByteCache<QString, QByteArray> m_encoded;
    ByteCache<QString, Decoded> m_decoded;
    QHash<quint64, FileJob> m_fileJobs;
    quint64 m_nextJob = 0;
    std::unique_ptr<DecoderHelpers> m_helpers;
    QThreadPool m_pool;
};
