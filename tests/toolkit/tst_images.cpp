// Pictures: decoding under limits, and photographs fetched over HTTPS from a local server.

#include "decoder/image_decoder.h"
#include "support/bad_files.h"
#include "support/fixtures.h"
#include "support/grid_fixture.h"
#include "support/https_server.h"
#include "support/local_network.h"
#include "support/photo_faults.h"
#include "support/probes.h"
#include "support/process_memory.h"
#include "toolkit/entry_model.h"
#include "toolkit/image_loader.h"
#include "toolkit/image_view.h"
#include "toolkit/reader_spy.h"
#include "toolkit/toolkit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>

#include <tlhelp32.h>
#endif

namespace {
// The proportion a photograph view expects while its landscape photograph loads.
constexpr double kLandscape = 1260.0 / 750.0;

using Response = TestHttpsServer::Response;

// The threads of this process that run at idle priority, the one that gets a core only when
// nothing else on the machine wants it (Linux: SCHED_IDLE; Windows: THREAD_PRIORITY_IDLE),
// and how many threads were looked at.
struct IdleThreads {
    QStringList idle;
    int seen = 0;
    int pooled = 0; // QThreadPool's threads, where their names can be read
};

// The stand-in photo CDN that tests/support/with_photo_cdn.sh starts for this suite (nginx,
// choosing each picture's format from Accept, offering HTTP/2), and what it has served.
struct PhotoCdn {
    quint16 port = 0;
    QString dir; // its certificate and its log of requests

    static PhotoCdn fromEnvironment()
    {
        QString dir = qEnvironmentVariable("TARVELO_PHOTO_CDN_DIR");
#ifdef Q_OS_WIN
        if (dir.startsWith(QLatin1Char('/')))
            dir.prepend(QStringLiteral("Z:")); // a Linux path, as Wine shows it
#endif
        return {quint16(qEnvironmentVariableIntValue("TARVELO_PHOTO_CDN")), dir};
    }
    QSslCertificate certificate() const
    {
        QFile file(dir + QStringLiteral("/cert.pem"));
        return file.open(QIODevice::ReadOnly) ? QSslCertificate(file.readAll(), QSsl::Pem)
                                              : QSslCertificate();
    }
    // Each request: protocol, status, type served, address.
    QList<QByteArrayList> requests() const
    {
        QFile file(dir + QStringLiteral("/access.log"));
        QList<QByteArrayList> lines;
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (!line.isEmpty())
                    lines.append(line.split(' '));
            }
        }
        return lines;
    }
};
#define TARVELO_NEEDS_PHOTO_CDN(cdn)                                                               \
    do {                                                                                           \
        if (!(cdn).port)                                                                           \
            QSKIP("the stand-in photo CDN runs for this suite under "                              \
                  "tests/support/with_photo_cdn.sh, as CTest starts it");                          \
    } while (false)

// Whether this build's TLS offers a protocol choice in its handshake: where it does, HTTP/2 is
// taken from a host that offers it.
bool http2Offered()
{
    return QSslSocket::isFeatureSupported(QSsl::SupportedFeature::ClientSideAlpn);
}

IdleThreads idleThreads()
{
    IdleThreads found;
#ifdef Q_OS_LINUX
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task) + QStringLiteral("/stat"));
        if (!file.open(QIODevice::ReadOnly))
            continue; // the thread has ended
        const QByteArray stat = file.readAll();
        // "tid (name) state ...": the name may hold spaces and brackets; the fields after
        // it are numbered from 3, and the policy is field 41.
        const qsizetype close = stat.lastIndexOf(')');
        const QByteArray name = stat.mid(stat.indexOf('(') + 1, close - stat.indexOf('(') - 1);
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 39)
            continue;
        ++found.seen;
        if (name == "Thread (pooled)")
            ++found.pooled;
        constexpr int kSchedIdle = 5;
        if (fields.at(41 - 3).toInt() == kSchedIdle)
            found.idle << QString::fromUtf8(name);
    }
#elif defined(Q_OS_WIN)
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId())
            continue;
        const HANDLE thread =
            OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
        if (!thread)
            continue;
        ++found.seen;
        if (GetThreadPriority(thread) == THREAD_PRIORITY_IDLE)
            found.idle << QString::number(entry.th32ThreadID);
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
#endif
    return found;
}
} // namespace

class TestImages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void decodesAtTheSizeShown();
    void honoursTheOrientationTag();
    void refusesAPictureLargerThanItsHeader();
    void refusesAChunkLongerThanTheFile_data();
    void refusesAChunkLongerThanTheFile();
    void decodesOnThreadsThatGetAFairShare();
    void badFiles_data();
    void badFiles();
    void pickedPicturesKeepEveryFormat_data();
    void pickedPicturesKeepEveryFormat();
    void acceptNamesOnlyWhatWeRead();

    void serverBehaviours_data();
    void serverBehaviours();
    void standInCdnPicksTheFormatFromAccept_data();
    void standInCdnPicksTheFormatFromAccept();
    void photographsFromANegotiatingHost_data();
    void photographsFromANegotiatingHost();
    void onlyHttpsIsRequested();
    void secondVisitMakesNoRequest();
    void sameAddressSharesOneRequest();
    void failureIsRetriedByTheNextView();
    void loaderAnswersWithThePictureAndItsState();

private:
    bool waitForView(NetworkImageView& view);

    TestCertificate m_certificate;
    std::unique_ptr<TestHttpsServer> m_server;
    QTemporaryDir m_dir;
};

void TestImages::initTestCase()
{
    Toolkit::install(*qApp);
    Fixtures::useBuiltDecoder();
    m_certificate = makeCertificate();
    QVERIFY(!m_certificate.isNull());
    m_server = std::make_unique<TestHttpsServer>(m_certificate);
    // Where it cannot serve TLS (Wine), it does not listen: photographs fail at once there.
    if (tlsServerWorksHere())
        QVERIFY(m_server->listen());
}

void TestImages::cleanupTestCase()
{
    // Nothing may be on its way when the process ends.
    QTRY_VERIFY(ImageLoader::instance().isIdle());
}

void TestImages::init()
{
    ImageLoader& loader = ImageLoader::instance();
    loader.waitForIdle();
    loader.clearCache();
    auto* access = new LocalNetworkAccess(m_server->port(), {m_certificate.certificate});
    access->transferTimeoutMs = 1500;
    loader.setNetworkAccess(access);
    ImageLoader::Limits limits;
    limits.totalTimeoutMs = 4000;
    limits.maxBodyBytes = 2 * 1024 * 1024;
    loader.setLimits(limits);
    m_server->hangUp();
    m_server->resetCounts();
}

void TestImages::decodesAtTheSizeShown()
{
    const QByteArray jpeg = Fixtures::encodedImage(QSize(2000, 1000), "JPG");
    const DecodeResult cover = decodeImageData(jpeg, {{QSize(200, 200), DecodeTarget::Fit::Cover}});
    QVERIFY(cover.ok());
    QCOMPARE(cover.sourceSize, QSize(2000, 1000));
    QCOMPARE(cover.image.size(), QSize(400, 200)); // covers 200 × 200, no larger
    const DecodeResult contain =
        decodeImageData(jpeg, {{QSize(200, 200), DecodeTarget::Fit::Contain}});
    QCOMPARE(contain.image.size(), QSize(200, 100));
    // The largest of several targets wins; nothing is ever enlarged.
    const DecodeResult both =
        decodeImageData(jpeg, {{QSize(100, 100), DecodeTarget::Fit::Cover},
                               {QSize(5000, 5000), DecodeTarget::Fit::Contain}});
    QCOMPARE(both.image.size(), QSize(2000, 1000));
}

void TestImages::honoursTheOrientationTag()
{
    const QByteArray rotated = Fixtures::jpegWithOrientation(QSize(300, 100), 6);
    const DecodeResult result =
        decodeImageData(rotated, {{QSize(1000, 1000), DecodeTarget::Fit::Contain}});
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.image.size(), QSize(100, 300));
    QCOMPARE(result.sourceSize, QSize(100, 300));
}

void TestImages::refusesAPictureLargerThanItsHeader()
{
    // A GIF whose header reads as 32 x 16965 (inside the limits) and whose data decodes to
    // 32 x 65535, past the longest side allowed.
    const QByteArray gif = QByteArray::fromBase64("R0lGODdhIAD//2ZGaCziAEVCUAAAAAAAAAAgXA==");
    const DecodeResult result = decodeImageData(gif, {{QSize(400, 300), DecodeTarget::Fit::Cover}});
    QVERIFY(!result.ok());
    QVERIFY(result.image.isNull());
    QVERIFY2(result.error.contains(QLatin1String("larger than its header")),
             qPrintable(result.error));
}

void TestImages::refusesAChunkLongerThanTheFile_data()
{
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<bool>("shown");
    const QByteArray image = Fixtures::encodedImage(QSize(48, 32), "PNG");
    const QByteArray pixels = image.chopped(12); // all but the last chunk, IEND
    const QByteArray end = image.right(12);
    const qsizetype afterHeader = 8 + 25; // the signature, then IHDR's 13 bytes as a chunk
    const QByteArray text = QByteArray("date:modify\0", 12) + "2026-12-19T21:17:04+00:00";
    // A text chunk whose header claims nearly 2 GiB, in a file of a few hundred bytes (found by
    // the fuzzer): the reader allocated and cleared all of it before it found the file's end.
    const QByteArray tooLong = Fixtures::pngChunk("tEXt", text, 0x7f000025);
    QTest::newRow("text of 2 GiB after the pixels") << pixels + tooLong + end << false;
    QTest::newRow("text of 2 GiB before the pixels")
        << QByteArray(image).insert(afterHeader, tooLong) << false;
    QTest::newRow("a chunk one byte longer than the rest of the file")
        << pixels + Fixtures::pngChunk("tEXt", text, text.size() + 4 + 12 + 1) + end << false;
    // What the check must leave alone.
    QTest::newRow("text that fits") << pixels + Fixtures::pngChunk("tEXt", text) + end << true;
    QTest::newRow("the last chunk without its checksum") << image.chopped(4) << true;
    QTest::newRow("bytes after the last chunk") << image + QByteArray(5, '\x7f') << true;
}

void TestImages::refusesAChunkLongerThanTheFile()
{
    QFETCH(QByteArray, png);
    QFETCH(bool, shown);
    const QString path = m_dir.filePath(QStringLiteral("texto-largo.png"));
    QVERIFY(Fixtures::writeFile(path, png));
    const QList<DecodeTarget> targets = {{QSize(400, 300), DecodeTarget::Fit::Cover}};

    const bool peakMeasured = resetPeakResident();
    const qint64 residentBeforeKb = procStatusKb("VmRSS");
    // As a photograph, as picked bytes and as a picked file (read through the file, not memory).
    for (const DecodeResult& result : {decodePhoto(png, targets), decodeImageData(png, targets),
                                       decodeImageFile(path, targets)}) {
        QVERIFY2(result.ok() == shown, qPrintable(result.error));
        if (!shown)
            QVERIFY2(result.error.contains(QLatin1String("past the end of the file")),
                     qPrintable(result.error));
    }
    // A picture of 48 x 32 costs next to nothing, whatever length a chunk claims.
    if (peakMeasured) {
        const qint64 grownKb = procStatusKb("VmHWM") - residentBeforeKb;
        QVERIFY2(grownKb < 64 * 1024,
                 qPrintable(QStringLiteral("peak grew by %1 KiB").arg(grownKb)));
    }
}

// On a busy computer an idle-priority thread waits for as long as the other work lasts, and the
// photographs with it: decoding runs at a priority that gets its share of the machine.
void TestImages::decodesOnThreadsThatGetAFairShare()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("foto.jpg"));
    QVERIFY(Fixtures::writeFile(path, Fixtures::encodedImage(QSize(640, 480), "JPG")));
    QObject context;
    bool decoded = false;
    ImageLoader::instance().loadFile(path, {QSize(320, 240), DecodeTarget::Fit::Cover}, &context,
                                     [&](const DecodeResult& result) { decoded = result.ok(); });
    QTRY_VERIFY(decoded);

    // The decode thread stays in the pool for a while after its job: it is among these.
    const IdleThreads threads = idleThreads();
    QVERIFY(threads.seen > 1);
#ifdef Q_OS_LINUX
    QVERIFY(threads.pooled >= 1);
#endif
    QVERIFY2(threads.idle.isEmpty(), qPrintable(threads.idle.join(u", ")));
}

void TestImages::badFiles_data()
{
    QTest::addColumn<BadFile>("file");
    for (const BadFile& file : ::badFiles())
        QTest::newRow(qPrintable(file.name)) << file;
}

void TestImages::badFiles()
{
    QFETCH(BadFile, file);
    const QString path = file.make(m_dir.path());
    QVERIFY(!path.isEmpty());
    const auto release = qScopeGuard([&] { file.release(path); });
    QVERIFY(file.afterChoice(path));

    // Through the loader, as the sell form reads a picture: off the UI thread, answered later.
    QObject context;
    std::optional<DecodeResult> result;
    LoopWatch watch;
    {
        const WithoutRoot asNobody(file.setup == BadFile::Setup::Unreadable);
        QVERIFY2(asNobody.ok(), "cannot give up root");
        ImageLoader::instance().loadFile(path, {QSize(300, 200), DecodeTarget::Fit::Contain},
                                         &context, [&](const DecodeResult& r) { result = r; });
        QVERIFY(!result); // never answered synchronously
        QTRY_VERIFY(result.has_value());
    }
    QVERIFY2(result->ok() == file.shown, qPrintable(result->error));
    QCOMPARE(result->error.isEmpty(), file.shown);
    QVERIFY2(watch.longestMs() < 1000, "the event loop stalled");
}

void TestImages::pickedPicturesKeepEveryFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");

    const QSize size(96, 64);
    // The formats of the picture dialog's filter.
    for (const char* extension : {"jpg", "jpeg", "png", "apng", "bmp", "webp", "tif", "tiff"}) {
        const QByteArray format = QByteArray(extension) == "apng"   ? "PNG"
                                  : QByteArray(extension) == "jpeg" ? "JPG"
                                  : QByteArray(extension) == "tif"
                                      ? "TIFF"
                                      : QByteArray(extension).toUpper();
        QTest::newRow(extension) << QStringLiteral("foto.") + QLatin1String(extension)
                                 << Fixtures::encodedImage(size, format.constData());
    }
    QTest::newRow("gif") << "foto.gif" << Fixtures::solidGif(size);
    QTest::newRow("bmp with no extension") << "foto" << Fixtures::encodedImage(size, "BMP");
    QTest::newRow("png named .jpg") << "foto.jpg" << Fixtures::encodedImage(size, "PNG");
}

// A picture the seller picks is read by the reader of the dialog's format its first bytes name,
// whatever its name says; no reader of the app's own process is asked about it.
void TestImages::pickedPicturesKeepEveryFormat()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QVERIFY(!bytes.isEmpty());
    const QString path = m_dir.filePath(name);
    QVERIFY(Fixtures::writeFile(path, bytes));
    const int probesBefore = readerProbes();
    QObject context;
    std::optional<DecodeResult> result;
    ImageLoader::instance().loadFile(path, {QSize(300, 200), DecodeTarget::Fit::Contain}, &context,
                                     [&](const DecodeResult& r) { result = r; });
    QTRY_VERIFY(result.has_value());
    QVERIFY2(result->ok(), qPrintable(result->error));
    QCOMPARE(result->sourceSize, QSize(96, 64));
    QCOMPARE(readerProbes(), probesBefore);
}

void TestImages::acceptNamesOnlyWhatWeRead()
{
    const QByteArray accept = photoAcceptHeader();
    const QByteArrayList types = accept.split(',');
    QVERIFY2(!accept.contains('*') && !accept.contains(';'), accept.constData());
    QVERIFY2(types.contains("image/jpeg") && types.contains("image/png"), accept.constData());
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    for (const QByteArray& type : types) {
        QVERIFY2(type.startsWith("image/"), type.constData());
        const QByteArray format = type.mid(6);
        QVERIFY2(readable.contains(format), format.constData());
        QVERIFY2(QByteArrayList({"jpeg", "png", "webp", "gif"}).contains(format),
                 format.constData());
    }
    if (types.contains("image/webp")) // the smallest first, where there is a reader for it
        QCOMPARE(types.first(), QByteArray("image/webp"));
}

Q_DECLARE_METATYPE(PhotoFault)

void TestImages::serverBehaviours_data()
{
    QTest::addColumn<PhotoFault>("fault");
    for (const PhotoFault& fault : photoFaults())
        QTest::newRow(qPrintable(fault.name)) << fault;
}

void TestImages::serverBehaviours()
{
    TARVELO_NEEDS_TLS_SERVER();
    QFETCH(PhotoFault, fault);
    const PhotoPeer peer = fault.peer;
    const bool shown = fault.shown;

    // The peer that answers, and the certificates the app trusts for it.
    std::unique_ptr<TestHttpsServer> other;
    TestHttpsServer* server = m_server.get();
    QList<QSslCertificate> trusted = {m_certificate.certificate};
    quint16 port = m_server->port();
    if (peer == PhotoPeer::Refused) {
        QTcpServer closed; // a port that was free a moment ago, with nobody listening now
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    } else if (peer == PhotoPeer::Http2) {
        other = std::make_unique<TestHttpsServer>(m_certificate);
        other->offerHttp2(fault.path());
        QVERIFY(other->listen());
        server = other.get();
        port = other->port();
    } else if (peer != PhotoPeer::Trusted) {
        const TestCertificate certificate =
            peer == PhotoPeer::Expired ? makeExpiredCertificate()
            : peer == PhotoPeer::OtherHost
                ? makeCertificate(QStringLiteral("DNS:photos.other.invalid"))
                : makeCertificate();
        QVERIFY(!certificate.isNull());
        other = std::make_unique<TestHttpsServer>(certificate);
        QVERIFY(other->listen());
        server = other.get();
        port = other->port();
        if (peer != PhotoPeer::Untrusted)
            trusted = {certificate.certificate}; // trusted, and wrong all the same
    }
    ImageLoader::instance().setNetworkAccess(new LocalNetworkAccess(port, trusted));

    server->setRoute(fault.path(), fault.response);
    addPhotoFaultRoutes(*server);

    // Why the loader gave up, for a failure that was not expected (under Wine, Schannel's
    // reason is all there is to go on).
    QString reason;
    const QMetaObject::Connection failures =
        connect(&ImageLoader::instance(), &ImageLoader::imageFailed, this,
                [&reason](const QUrl&, const QString& why) { reason = why; });
    const auto stopListening = qScopeGuard([failures] { QObject::disconnect(failures); });

    const int probesBefore = readerProbes();
    LoopWatch watch;
    for (int visit = 1; visit <= 2; ++visit) {
        // Each visit is a new screen: a failure is tried again, a success comes from the cache.
        const int requestsBefore = server->requestCount(fault.path());
        NetworkImageView view(fault.url(), kLandscape);
        view.setDisplayHeight(120);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(waitForView(view));
        QVERIFY2((view.state() == PhotoState::Ready) == shown,
                 qPrintable(QStringLiteral("visit %1: %2")
                                .arg(visit)
                                .arg(shown ? QStringLiteral("not shown: ") + reason
                                           : QStringLiteral("shown"))));
        QCOMPARE(view.state() == PhotoState::Failed, !shown);
        // What the user sees: the photograph's own colours, or the grey failure look.
        const QImage seen = view.grab().toImage();
        const QColor centre = seen.pixelColor(seen.width() / 4, seen.height() / 2);
        QCOMPARE(centre.blue() > centre.red() + 20, shown);
        if (!fault.reason.isEmpty())
            QVERIFY2(reason.contains(fault.reason), qPrintable(reason));
        if (peer == PhotoPeer::Trusted && visit == 2) {
            const int requests = server->requestCount(fault.path()) - requestsBefore;
            QVERIFY(shown ? requests == 0 : requests >= 1);
        }
    }
    QVERIFY2(watch.longestMs() < 1000, "the event loop stalled");
    // A body from the network reaches its own format's reader, or none: no reader was asked
    // whether it knows the bytes.
    QCOMPARE(int(readerProbes()), probesBefore);
    if (peer == PhotoPeer::Http2 && http2ReachesTestServers())
        QVERIFY(server->http2Streams() >= 1); // the client took HTTP/2
    // Memory stays bounded: the app stops reading long before a huge body ends.
    QVERIFY2(server->bytesSent() < 64 * 1024 * 1024,
             qPrintable(QString::number(server->bytesSent())));
}

bool TestImages::waitForView(NetworkImageView& view)
{
    return QTest::qWaitFor([&] { return view.state() != PhotoState::Loading; }, 15000);
}

void TestImages::standInCdnPicksTheFormatFromAccept_data()
{
    QTest::addColumn<QByteArray>("accept");
    QTest::addColumn<QByteArray>("type");

    QTest::newRow("the app's own")
        << photoAcceptHeader() << QByteArray("image/") + photoFormats().constFirst();
    QTest::newRow("a browser's, AVIF first")
        << QByteArray("image/avif,image/webp,image/png,image/jpeg,image/*;q=0.8")
        << QByteArray("image/avif");
    QTest::newRow("JPEG only") << QByteArray("image/jpeg") << QByteArray("image/jpeg");
    QTest::newRow("no Accept") << QByteArray() << QByteArray("image/jpeg");
}

// The stand-in behaves like the real hosts, or the cases below would prove little: the format
// follows Accept, the answer says it varies by Accept and may be kept a year, HTTP/2 is offered.
void TestImages::standInCdnPicksTheFormatFromAccept()
{
    const PhotoCdn cdn = PhotoCdn::fromEnvironment();
    TARVELO_NEEDS_PHOTO_CDN(cdn);
    QFETCH(QByteArray, accept);
    QFETCH(QByteArray, type);

    QNetworkAccessManager network;
    QNetworkRequest request(
        QUrl(QStringLiteral("https://127.0.0.1:%1/photos.test/tienda.jpg").arg(cdn.port)));
    QSslConfiguration config = request.sslConfiguration();
    config.addCaCertificates({cdn.certificate()});
    request.setSslConfiguration(config);
    if (!accept.isEmpty())
        request.setRawHeader("Accept", accept);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 15000);
    QVERIFY2(reply->error() == QNetworkReply::NoError, qPrintable(reply->errorString()));
    QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), type);
    QCOMPARE(reply->rawHeader("Vary"), QByteArray("Accept"));
    QCOMPARE(reply->rawHeader("Cache-Control"), QByteArray("max-age=31536000"));
    QCOMPARE(QByteArray("image/") + pictureFormatOf(reply->read(16)), type);
    QCOMPARE(reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool(), http2Offered());
}

void TestImages::photographsFromANegotiatingHost_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<double>("aspect");
    QTest::newRow("a store's photograph")
        << "https://photos.test/cdn/tienda.jpeg?w=1260" << kLandscape;
    QTest::newRow("a product's photograph") << "https://photos.test/cdn/zapato.png" << 1.0;
}

// As the app meets the real photo hosts: they answer in the first format its requests name, over
// HTTP/2 where its TLS offers it, and it shows what they send.
void TestImages::photographsFromANegotiatingHost()
{
    const PhotoCdn cdn = PhotoCdn::fromEnvironment();
    TARVELO_NEEDS_PHOTO_CDN(cdn);
    QFETCH(QString, address);
    QFETCH(double, aspect);
    ImageLoader::instance().setNetworkAccess(new LocalNetworkAccess(cdn.port, {cdn.certificate()}));
    const QUrl url(address);
    QByteArray path = LocalNetworkAccess::localPath(url).toLatin1(); // as the host logs it
    if (url.hasQuery())
        path += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    const auto servedFor = [&] {
        QList<QByteArrayList> served;
        for (const QByteArrayList& request : cdn.requests()) {
            if (request.size() == 4 && request.at(3) == path)
                served.append(request);
        }
        return served;
    };
    const qsizetype before = servedFor().size();
    for (int visit = 1; visit <= 2; ++visit) {
        NetworkImageView view(url, aspect);
        view.setDisplayHeight(120);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (visit == 2) {
            // Kept from the first: shown at once, and nothing asked of the host.
            QCOMPARE(view.state(), PhotoState::Ready);
            QCoreApplication::processEvents();
            QVERIFY(ImageLoader::instance().isIdle());
            break;
        }
        QVERIFY(waitForView(view));
        QCOMPARE(view.state(), PhotoState::Ready);
        const QImage seen = view.grab().toImage();
        const QColor centre = seen.pixelColor(seen.width() / 4, seen.height() / 2);
        QVERIFY2(centre.blue() > centre.red() + 20, qPrintable(centre.name()));
    }
    QTRY_COMPARE(servedFor().size(), before + 1);
    const QByteArrayList served = servedFor().constLast();
    qInfo("served %s as %s over %s", path.constData(), served.at(2).constData(),
          served.at(0).constData());
    QCOMPARE(served.at(1), QByteArray("200"));
    QCOMPARE(served.at(2), QByteArray("image/") + photoFormats().constFirst());
    QCOMPARE(served.at(0), http2Offered() ? QByteArray("HTTP/2.0") : QByteArray("HTTP/1.1"));
}

void TestImages::onlyHttpsIsRequested()
{
    auto* access = static_cast<LocalNetworkAccess*>(ImageLoader::instance().networkAccess());
    for (const char* address : {"http://photos.test/ok.jpg", "file:///etc/passwd",
                                "ftp://photos.test/a.jpg", "https:///nohost.jpg"}) {
        NetworkImageView view{QUrl(QString::fromLatin1(address)), kLandscape};
        view.show();
        QVERIFY(waitForView(view));
        QCOMPARE(view.state(), PhotoState::Failed);
    }
    QCOMPARE(access->created, 0);
    QCOMPARE(m_server->totalRequests(), 0);
}

void TestImages::secondVisitMakesNoRequest()
{
    TARVELO_NEEDS_TLS_SERVER();
    m_server->setRoute(QStringLiteral("/photos.test/ok.jpg"),
                       body(Fixtures::encodedImage(QSize(1260, 750), "JPG")));
    const QUrl url(QStringLiteral("https://photos.test/ok.jpg"));
    {
        NetworkImageView first(url, kLandscape);
        first.setDisplayHeight(100);
        first.show();
        QVERIFY(waitForView(first));
        QCOMPARE(first.state(), PhotoState::Ready);
    }
    QCOMPARE(m_server->totalRequests(), 1);
    // A new view, as on the next visit: the picture is there at its first paint.
    NetworkImageView second(url, kLandscape);
    second.setDisplayHeight(100);
    second.show();
    QCOMPARE(second.state(), PhotoState::Ready);
    QCoreApplication::processEvents();
    QVERIFY(ImageLoader::instance().isIdle()); // nothing asked for
    QCOMPARE(m_server->totalRequests(), 1);
}

void TestImages::sameAddressSharesOneRequest()
{
    TARVELO_NEEDS_TLS_SERVER();
    m_server->setRoute(QStringLiteral("/photos.test/shared.jpg"),
                       body(Fixtures::encodedImage(QSize(600, 400), "JPG")));
    QList<SharedEntry> six;
    for (int i = 0; i < 6; ++i) {
        six.append(std::make_shared<const StringMap>(StringMap{
            {QStringLiteral("name"), QStringLiteral("Tienda %1").arg(i)},
            {QStringLiteral("description"), QStringLiteral("x")},
            {QStringLiteral("imageUrl"), QStringLiteral("https://photos.test/shared.jpg")}}));
    }
    GridFixture<ScrollingCardGrid> fixture(six, gridGeometry(3, 1));
    ScrollingCardGrid& grid = *fixture.view;
    grid.resize(600, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTRY_VERIFY(ImageLoader::instance().isIdle()); // the shared request has been answered
    QCOMPARE(m_server->totalRequests(), 1);
    QCOMPARE(
        grid.cardDelegate()->photoState(QUrl(QStringLiteral("https://photos.test/shared.jpg"))),
        PhotoState::Ready);
    // An address no card asked for is not ready: nothing of it is held.
    QCOMPARE(grid.cardDelegate()->photoState(QUrl(QStringLiteral("https://photos.test/other.jpg"))),
             PhotoState::Loading);
}

void TestImages::failureIsRetriedByTheNextView()
{
    TARVELO_NEEDS_TLS_SERVER();
    Response missing;
    missing.status = 404;
    m_server->setRoute(QStringLiteral("/photos.test/later.jpg"), missing);
    const QUrl url(QStringLiteral("https://photos.test/later.jpg"));
    {
        NetworkImageView first(url, kLandscape);
        first.show();
        QVERIFY(waitForView(first));
        QCOMPARE(first.state(), PhotoState::Failed);
        QCoreApplication::processEvents();
        QVERIFY(ImageLoader::instance().isIdle()); // not asking again
        QCOMPARE(m_server->requestCount(QStringLiteral("/photos.test/later.jpg")),
                 1); // no retry loop
    }
    m_server->setRoute(QStringLiteral("/photos.test/later.jpg"),
                       body(Fixtures::encodedImage(QSize(64, 64), "JPG")));
    NetworkImageView again(url, kLandscape);
    again.show();
    QVERIFY(waitForView(again));
    QCOMPARE(again.state(), PhotoState::Ready);
    QCOMPARE(m_server->requestCount(QStringLiteral("/photos.test/later.jpg")), 2);
}

void TestImages::loaderAnswersWithThePictureAndItsState()
{
    TARVELO_NEEDS_TLS_SERVER();
    ImageLoader& loader = ImageLoader::instance();
    const DecodeTarget target{QSize(64, 64), DecodeTarget::Fit::Cover};
    m_server->setRoute(QStringLiteral("/photos.test/fine.jpg"),
                       body(Fixtures::encodedImage(QSize(64, 64), "JPG")));
    Response missing;
    missing.status = 404;
    m_server->setRoute(QStringLiteral("/photos.test/gone.jpg"), missing);
    const QUrl fine(QStringLiteral("https://photos.test/fine.jpg"));
    const QUrl gone(QStringLiteral("https://photos.test/gone.jpg"));

    QCOMPARE(loader.state(fine), PhotoState::Loading); // never asked: nothing held
    QCOMPARE(loader.photo(fine, target).state, PhotoState::Loading);
    QCOMPARE(loader.photo(gone, target).state, PhotoState::Loading);
    QTRY_VERIFY(loader.isIdle());
    const ImageLoader::Photo shown = loader.photo(fine, target);
    QCOMPARE(shown.state, PhotoState::Ready);
    QVERIFY(!shown.image.isNull());

    // A failure is the answer until someone tries again: asking is not a retry loop.
    QCOMPARE(loader.photo(gone, target).state, PhotoState::Failed);
    QCOMPARE(loader.state(gone), PhotoState::Failed);
    QVERIFY(loader.isIdle());
    QCOMPARE(m_server->requestCount(QStringLiteral("/photos.test/gone.jpg")), 1);
    loader.retry(gone);
    QCOMPARE(loader.photo(gone, target).state, PhotoState::Loading);
    QTRY_VERIFY(loader.isIdle());
    QCOMPARE(m_server->requestCount(QStringLiteral("/photos.test/gone.jpg")), 2);

    // Anything but https fails at once, without a request, and the failure is told once.
    const int requests = m_server->totalRequests();
    QSignalSpy failed(&loader, &ImageLoader::imageFailed);
    const QUrl plain(QStringLiteral("http://photos.test/fine.jpg"));
    QCOMPARE(loader.photo(plain, target).state, PhotoState::Failed);
    QCOMPARE(m_server->totalRequests(), requests);
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.constFirst().constFirst().toUrl(), plain);
    QTest::qWait(50); // nothing more arrives
    QCOMPARE(failed.count(), 1);
}

QTEST_MAIN(TestImages)
#include "tst_images.moc"
