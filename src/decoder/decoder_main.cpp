// The decoder helper: decodes the pictures the app is sent or given, in a process that can do
// nothing else. The app starts it with one socket as descriptor 3 (DecoderWire::kChannel) and
// holds the other end; the helper loads its picture readers, confines itself and serves one
// request after another until the app closes the channel.

#include "decoder/confinement.h"
#include "decoder/decode_protocol.h"
#include "decoder/image_decoder.h"

#include <QBuffer>
#include <QImageWriter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#ifdef TARVELO_DECODER_FAULTS
#include <fcntl.h>
#include <sys/ptrace.h>
#include <vector>
#endif

namespace {
using namespace DecoderWire;

// One message of exactly sizeof(T), with the descriptor it carries (or -1).
template <typename T> bool receive(T* message, int* fd)
{
    *fd = -1;
    iovec data{message, sizeof(T)};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr header{};
    header.msg_iov = &data;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof(control);
    const ssize_t got = recvmsg(kChannel, &header, MSG_CMSG_CLOEXEC);
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS &&
            c->cmsg_len == CMSG_LEN(sizeof(int)))
            std::memcpy(fd, CMSG_DATA(c), sizeof(int));
    }
    if (got != ssize_t(sizeof(T)) || (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC))) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
        return false;
    }
    return true;
}

bool sendBytes(const void* bytes, size_t size)
{
    iovec data{const_cast<void*>(bytes), size};
    msghdr header{};
    header.msg_iov = &data;
    header.msg_iovlen = 1;
    return sendmsg(kChannel, &header, MSG_NOSIGNAL) == ssize_t(size);
}

template <typename T> bool send(const T& message)
{
    return sendBytes(&message, sizeof(T));
}

// Nothing of what the readers say about a damaged picture reaches a console: the app hears of
// each through the outcome. (Writing would be a forbidden call, besides.)
void discard(QtMsgType, const QMessageLogContext&, const QString&) {}

// A small picture in format, as that format's writer makes it.
QByteArray sample(const char* format, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba(x * 255 / size.width(), y * 255 / size.height(), 90, 200));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// Qt has no GIF writer: a 2 × 2 GIF.
const QByteArray kGif = QByteArray::fromHex("47494638396102000200800000ff0000000000"
                                            "21f90400000000002c00000000020002000002028451003b");

QList<QByteArray> samples(QSize size)
{
    QList<QByteArray> all{kGif};
    for (const char* format : {"jpeg", "png", "webp", "bmp", "tiff"})
        all.append(sample(format, size));
    return all;
}

// Every reader and the libraries behind it loaded, while files can still be opened. At full
// size: scaling would start Qt's thread pool, whose threads must come after closeFiles().
void loadReaders()
{
    for (const QByteArray& bytes : samples(QSize(8, 6)))
        decodePickedFile(bytes, {});
}

// Qt scales WebP, PNG and GIF pictures on its global thread pool. Its threads are started now
// and kept for the helper's life: a thread made later would need calls the filter forbids. (Not
// waitForDone(), which would end them.) A few are enough: the app runs more than one helper.
void startThreads()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    pool->setMaxThreadCount(std::min(4, QThread::idealThreadCount()));
    const int count = pool->maxThreadCount();
    QSemaphore started;
    QSemaphore go;
    QSemaphore done;
    for (int i = 0; i < count; ++i) {
        pool->start([&] {
            started.release();
            go.acquire();
            done.release();
        });
    }
    started.acquire(count);
    go.release(count);
    done.acquire(count);
}

// Each path a picture takes, once: both sources, scaled, large enough for Qt to scale in parts.
void warmUp()
{
    const QList<DecodeTarget> targets{{QSize(40, 30), DecodeTarget::Fit::Cover}};
    for (const QByteArray& bytes : samples(QSize(256, 192))) {
        decodePhoto(bytes, targets);
        decodePickedFile(bytes, targets);
    }
    shippedFormat(QImage(4, 4, QImage::Format_Indexed8));
}

#ifdef TARVELO_DECODER_FAULTS
// The test build's faults, asked for by the bytes themselves ("tarvelo-fault:NAME"): what a
// helper that a hostile picture took over could do. True when the fault is one that answers.
bool fault(const QByteArray& data, const Request& request)
{
    static const QByteArray prefix("tarvelo-fault:");
    if (!data.startsWith(prefix))
        return false;
    const QByteArray name = data.mid(prefix.size()).trimmed();
    Outcome lie;
    lie.decoded = 1;
    lie.format = QImage::Format_RGB32;
    if (name == "crash") {
        *static_cast<volatile int*>(nullptr) = 1;
    } else if (name == "abort") {
        abort();
    } else if (name == "hang") {
        for (;;) {
        }
    } else if (name == "allocate") {
        std::vector<char*> held;
        for (;;) {
            char* block = static_cast<char*>(malloc(16 << 20));
            if (!block)
                throw std::bad_alloc();
            held.push_back(block);
        }
    } else if (name == "short") {
        Outcome outcome;
        sendBytes(&outcome, sizeof(outcome) / 2);
        return true;
    } else if (name == "oversized") {
        QByteArray more(int(sizeof(Outcome)) + 64, 'x');
        sendBytes(more.constData(), size_t(more.size()));
        return true;
    } else if (name == "larger-than-asked") {
        // A source of the limits' size, and a picture larger than the one target needs.
        lie.sourceWidth = lie.sourceHeight = 1000;
        lie.width = lie.height = 1000;
        lie.bytesPerLine = 4000;
        if (request.targetCount > 0)
            lie.width = lie.height = 2 * std::max(request.targets[0].width, 1);
        send(lie);
        return true;
    } else if (name == "bad-stride") {
        lie.sourceWidth = lie.width = 10;
        lie.sourceHeight = lie.height = 10;
        lie.bytesPerLine = 4;
        send(lie);
        return true;
    } else if (name == "open") {
        open("/etc/passwd", O_RDONLY);
    } else if (name == "socket") {
        socket(AF_INET, SOCK_STREAM, 0);
    } else if (name == "execve") {
        char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
        execve("/bin/true", argv, nullptr);
    } else if (name == "ptrace") {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    } else if (name == "mprotect-exec") {
        void* page =
            mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        mprotect(page, 4096, PROT_READ | PROT_EXEC);
    }
    // A forbidden call that somehow returned: say so, as a picture that failed.
    Outcome outcome;
    outcome.errorBytes = putError(
        QStringLiteral("fault %1 was not stopped").arg(QString::fromLatin1(name)), outcome.error);
    send(outcome);
    return true;
}
#endif

// The request's picture decoded; nothing when the answer has been given already (the test
// build's faults).
std::optional<DecodeResult> decode(const Request& request, int fd, bool* outOfMemory)
{
    QList<DecodeTarget> targets;
    DecodeLimits limits;
    if (const QString error = readRequest(request, &targets, &limits); !error.isEmpty())
        return DecodeResult{QImage(), QSize(), QStringLiteral("a bad request: %1").arg(error)};
    if (fd < 0)
        return DecodeResult{QImage(), QSize(), QStringLiteral("a request without a picture")};
    const size_t size = size_t(request.encodedBytes);
    void* bytes = size ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
    if (bytes == MAP_FAILED)
        return DecodeResult{QImage(), QSize(),
                            QStringLiteral("the picture's bytes cannot be read")};
    const QByteArray data =
        QByteArray::fromRawData(static_cast<const char*>(bytes), qsizetype(size));
    DecodeResult result;
    try {
#ifdef TARVELO_DECODER_FAULTS
        if (fault(data, request)) {
            if (bytes)
                munmap(bytes, size);
            return std::nullopt;
        }
#endif
        result = request.source == Source::Photograph ? decodePhoto(data, targets, limits)
                                                      : decodePickedFile(data, targets, limits);
        result.image = shippedFormat(result.image);
    } catch (const std::bad_alloc&) {
        result = {QImage(), QSize(), QStringLiteral("the decoder ran out of memory")};
        *outOfMemory = true;
    }
    if (bytes)
        munmap(bytes, size);
    return result;
}

[[noreturn]] void serve()
{
    for (;;) {
        Request request;
        int fd = -1;
        if (!receive(&request, &fd))
            _exit(0); // the app has closed the channel, or sent what is no request
        bool outOfMemory = false;
        const std::optional<DecodeResult> decoded = decode(request, fd, &outOfMemory);
        if (fd >= 0)
            close(fd);
        if (!decoded)
            continue;
        const DecodeResult& result = *decoded;
        if (!send(describe(result)))
            _exit(0);
        if (outOfMemory)
            _exit(0); // the app starts a fresh helper for the next picture
        if (!result.ok())
            continue;
        PixelBuffer pixels;
        int target = -1;
        if (!receive(&pixels, &target) || target < 0 || pixels.bytes != result.image.sizeInBytes())
            _exit(1);
        void* memory =
            mmap(nullptr, size_t(pixels.bytes), PROT_READ | PROT_WRITE, MAP_SHARED, target, 0);
        close(target);
        if (memory == MAP_FAILED)
            _exit(1);
        std::memcpy(memory, result.image.constBits(), size_t(pixels.bytes));
        munmap(memory, size_t(pixels.bytes));
        if (!send(Written{}))
            _exit(0);
    }
}

} // namespace

int main()
{
    Confinement::Layers layers;
    Confinement::detach(kChannel, &layers);
    // Qt 6.6 and later scale and convert pictures on a thread pool of QtGui's own, whose idle
    // threads expire: the next picture would start one, which the filter forbids. Without it
    // they are done on the decoding thread (Qt 6.4 uses the global pool, started below).
    qputenv("QT_NO_GUI_THREADPOOL", "1");
    qInstallMessageHandler(discard);
    // Few malloc arenas: each thread's own would take 64 MiB of the address-space limit.
    mallopt(M_ARENA_MAX, 2);
    installDecoderSettings();
    loadReaders();
    Confinement::closeFiles(&layers);
    startThreads();
    warmUp();

    Ready ready;
    const QString error = Confinement::lockDown(kChannel);
    ready.confined = error.isEmpty();
    ready.networkNamespace = layers.networkNamespace;
    ready.landlockAbi = layers.landlockAbi;
    ready.errorBytes = putError(error, ready.error);
    if (!send(ready) || !error.isEmpty())
        _exit(1);
    // Destructors would join threads and close descriptors: the helper only ever ends with
    // _exit, the one way out its filter leaves.
    serve();
}
