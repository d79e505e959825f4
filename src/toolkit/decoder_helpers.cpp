#include "toolkit/decoder_helpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

using namespace DecoderWire;

namespace {
#ifdef Q_OS_LINUX
QString lastError()
{
    return QString::fromLocal8Bit(strerror(errno));
}

QString signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return QStringLiteral("a memory fault (SIGSEGV)");
    case SIGBUS:
        return QStringLiteral("a memory fault (SIGBUS)");
    case SIGSYS:
        return QStringLiteral("a forbidden system call (SIGSYS)");
    case SIGABRT:
        return QStringLiteral("it aborted (SIGABRT)");
    case SIGXCPU:
        return QStringLiteral("out of CPU time (SIGXCPU)");
    case SIGKILL:
        return QStringLiteral("killed (SIGKILL)");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

// Memory the helper sees as a file: the bytes of a picture, sealed so that neither side can
// change their size, and, with writable false, so that nobody can change them at all.
int sharedMemory(std::int64_t size, const QByteArray& contents, bool writable, QString* error)
{
    const int fd = memfd_create("tarvelo-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        *error = QStringLiteral("no shared memory: %1").arg(lastError());
        return -1;
    }
    bool ok = ftruncate(fd, size) == 0;
    for (qsizetype done = 0; ok && done < contents.size();) {
        const ssize_t wrote =
            pwrite(fd, contents.constData() + done, size_t(contents.size() - done), done);
        ok = wrote > 0;
        done += ok ? wrote : 0;
    }
    const int seals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL | (writable ? 0 : F_SEAL_WRITE);
    if (!ok || fcntl(fd, F_ADD_SEALS, seals) != 0) {
        *error = QStringLiteral("no shared memory: %1").arg(lastError());
        close(fd);
        return -1;
    }
    return fd;
}
#endif
} // namespace

struct DecoderHelpers::Helper {
#ifdef Q_OS_LINUX
    pid_t pid = -1;
    int channel = -1;
#endif
    int served = 0;
    quint64 generation = 0;
    DecoderHelpers* owner = nullptr; // while it is listed as at work

    ~Helper()
    {
        end();
    }

#ifdef Q_OS_LINUX
    // Makes the exchange under way end as if the helper had gone (stopAll(), which holds the
    // owner's lock: the channel is still open).
    void interrupt()
    {
        if (channel >= 0)
            shutdown(channel, SHUT_RDWR);
    }

    // Ends the process if it still runs, and tells how it ended.
    QString end()
    {
        if (owner)
            owner->unlist(this);
        if (channel >= 0)
            close(channel);
        channel = -1;
        if (pid <= 0)
            return {};
        // A process that has already ended keeps the status it ended with.
        kill(pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        if (WIFSIGNALED(status))
            return signalName(WTERMSIG(status));
        return QStringLiteral("it exited with status %1").arg(WEXITSTATUS(status));
    }

    bool send(const void* message, size_t size, int fd)
    {
        iovec data{const_cast<void*>(message), size};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr header{};
        header.msg_iov = &data;
        header.msg_iovlen = 1;
        if (fd >= 0) {
            header.msg_control = control;
            header.msg_controllen = sizeof(control);
            cmsghdr* c = CMSG_FIRSTHDR(&header);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
        }
        ssize_t sent;
        do {
            sent = sendmsg(channel, &header, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        return sent == ssize_t(size);
    }

    enum class Received { Message, Ended, Late, Malformed };
    // One message of exactly size bytes, within the deadline; nothing else is accepted.
    Received receive(void* message, size_t size, const QElapsedTimer& clock, int deadlineMs)
    {
        for (;;) {
            const qint64 left = deadlineMs - clock.elapsed();
            if (left <= 0)
                return Received::Late;
            pollfd waiting{channel, POLLIN, 0};
            const int ready = poll(&waiting, 1, int(left));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0)
                return Received::Late;
            char spare[1];
            iovec data[2] = {{message, size}, {spare, sizeof(spare)}};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
            msghdr header{};
            header.msg_iov = data;
            header.msg_iovlen = 2;
            header.msg_control = control;
            header.msg_controllen = sizeof(control);
            const ssize_t got = recvmsg(channel, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            // The helper sends no descriptors: any it did is closed unread.
            for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
                    const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                    for (size_t i = 0; i < count; ++i) {
                        int fd;
                        std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
                        close(fd);
                    }
                }
            }
            if (got <= 0)
                return Received::Ended;
            if (got != ssize_t(size) || (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)))
                return Received::Malformed;
            return Received::Message;
        }
    }
#else
    void interrupt() {}
    QString end()
    {
        if (owner)
            owner->unlist(this);
        return {};
    }
#endif
};

QString DecoderHelpers::installedProgram()
{
#ifdef Q_OS_LINUX
    const QString folder = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {folder + QStringLiteral("/../libexec/tarvelo/tarvelo-decoder"),
                                     folder + QStringLiteral("/tarvelo-decoder")}) {
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    }
#endif
    return {};
}

DecoderHelpers::DecoderHelpers(Settings settings)
    : m_settings(std::move(settings))
{
}

DecoderHelpers::~DecoderHelpers()
{
    std::lock_guard lock(m_mutex);
    m_idle.clear();
}

void DecoderHelpers::setSettings(const Settings& settings)
{
    std::vector<std::unique_ptr<Helper>> ended;
    {
        std::lock_guard lock(m_mutex);
        m_settings = settings;
        ++m_generation;
        m_running -= int(m_idle.size());
        ended.swap(m_idle);
    }
    m_available.notify_all();
}

DecoderHelpers::Settings DecoderHelpers::settings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

DecoderHelpers::Layers DecoderHelpers::lastLayers() const
{
    std::lock_guard lock(m_mutex);
    return m_layers;
}

std::unique_ptr<DecoderHelpers::Helper> DecoderHelpers::take(QString* error)
{
    Settings settings;
    quint64 generation = 0;
    {
        std::unique_lock lock(m_mutex);
        m_available.wait(lock, [this] {
            return m_stopped || !m_idle.empty() || m_running < std::max(1, m_settings.maxHelpers);
        });
        if (m_stopped) {
            *error = QStringLiteral("the decoder stopped: the app is quitting");
            return {};
        }
        if (!m_idle.empty()) {
            std::unique_ptr<Helper> helper = std::move(m_idle.back());
            m_idle.pop_back();
            helper->owner = this;
            m_busy.push_back(helper.get());
            return helper;
        }
        ++m_running;
        settings = m_settings;
        generation = m_generation;
    }
    std::unique_ptr<Helper> helper = start(settings, error);
    if (helper)
        helper->generation = generation;
    {
        std::lock_guard lock(m_mutex);
        if (helper) {
            helper->owner = this;
            m_busy.push_back(helper.get());
        } else {
            --m_running;
        }
    }
    if (!helper)
        m_available.notify_one();
    return helper;
}

void DecoderHelpers::unlist(Helper* helper)
{
    std::lock_guard lock(m_mutex);
    m_busy.erase(std::remove(m_busy.begin(), m_busy.end(), helper), m_busy.end());
    helper->owner = nullptr;
}

void DecoderHelpers::stopAll()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        for (Helper* helper : m_busy)
            helper->interrupt();
    }
    m_available.notify_all();
}

void DecoderHelpers::giveBack(std::unique_ptr<Helper> helper)
{
    if (helper)
        unlist(helper.get());
    std::unique_ptr<Helper> ended;
    {
        std::lock_guard lock(m_mutex);
        if (helper && helper->generation == m_generation &&
            helper->served < m_settings.picturesPerHelper) {
            m_idle.push_back(std::move(helper));
        } else {
            --m_running;
            ended = std::move(helper);
        }
    }
    m_available.notify_one();
}

#ifdef Q_OS_LINUX
std::unique_ptr<DecoderHelpers::Helper> DecoderHelpers::start(const Settings& settings,
                                                              QString* error)
{
    if (settings.program.isEmpty()) {
        *error = QStringLiteral("the decoder could not start: it is not installed");
        return {};
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        *error = QStringLiteral("the decoder could not start: %1").arg(lastError());
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], kChannel);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const QByteArray program = QFile::encodeName(settings.program);
    char* const argv[] = {const_cast<char*>(program.constData()), nullptr};
    char* const environment[] = {nullptr}; // nothing of the app's environment
    auto helper = std::make_unique<Helper>();
    const int spawned =
        posix_spawn(&helper->pid, program.constData(), &actions, &attributes, argv, environment);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pair[1]);
    helper->channel = pair[0];
    if (spawned != 0) {
        helper->pid = -1;
        *error = QStringLiteral("the decoder could not start: %1")
                     .arg(QString::fromLocal8Bit(strerror(spawned)));
        return {};
    }
    Ready ready;
    QElapsedTimer clock;
    clock.start();
    switch (helper->receive(&ready, sizeof(ready), clock, settings.startDeadlineMs)) {
    case Helper::Received::Message:
        break;
    case Helper::Received::Late:
        helper->end();
        *error = QStringLiteral("the decoder could not start: not ready in %1 s")
                     .arg(settings.startDeadlineMs / 1000.0);
        return {};
    case Helper::Received::Ended:
        *error = QStringLiteral("the decoder could not start: %1").arg(helper->end());
        return {};
    case Helper::Received::Malformed:
        helper->end();
        *error = QStringLiteral("the decoder could not start: it did not say it was ready");
        return {};
    }
    if (ready.magic != kReadyMagic || ready.confined != 1) {
        *error = QStringLiteral("the decoder could not be confined: %1")
                     .arg(errorOf(ready.error, ready.errorBytes));
        helper->end();
        return {};
    }
    std::lock_guard lock(m_mutex);
    m_layers = {ready.networkNamespace == 1, ready.landlockAbi};
    return helper;
}

DecodeResult DecoderHelpers::decode(Source source, const QByteArray& bytes,
                                    const QList<DecodeTarget>& targets, const DecodeLimits& limits)
{
    const auto failed = [](const QString& reason) { return DecodeResult{{}, {}, reason}; };
    QString error;
    const int input = sharedMemory(bytes.size(), bytes, false, &error);
    if (input < 0)
        return failed(error);
    const Request request = makeRequest(source, targets, limits, bytes.size());
    const Settings now = settings();
    const int deadlineMs =
        source == Source::Photograph ? now.photoDeadlineMs : now.pickedFileDeadlineMs;
    // A helper from the pool may have ended while it waited (it ends itself after running
    // out of memory): the request then goes to a fresh one.
    std::unique_ptr<Helper> helper;
    for (int attempt = 0; attempt < 2; ++attempt) {
        helper = take(&error);
        if (!helper) {
            close(input);
            return failed(error);
        }
        if (helper->send(&request, sizeof(request), input))
            break;
        const bool pooled = helper->served > 0;
        error = QStringLiteral("the decoder stopped: %1").arg(helper->end());
        giveBack({});
        helper.reset();
        if (!pooled)
            break;
    }
    close(input);
    if (!helper)
        return failed(error);

    // Ends the helper, which is not used again (its destructor ends the process).
    const auto retire = [&] {
        helper.reset();
        giveBack({});
    };
    QElapsedTimer clock;
    clock.start();
    // Ends the helper, which is not used again, and says why the picture failed.
    const auto stop = [&](Helper::Received received, const QString& what) {
        QString reason;
        switch (received) {
        case Helper::Received::Late:
            helper->end();
            reason =
                QStringLiteral("the decoder stopped: no answer in %1 s").arg(deadlineMs / 1000.0);
            break;
        case Helper::Received::Ended:
            reason = QStringLiteral("the decoder stopped: %1").arg(helper->end());
            break;
        case Helper::Received::Malformed:
        case Helper::Received::Message:
            helper->end();
            reason = QStringLiteral("the decoder's answer was refused: %1").arg(what);
            break;
        }
        retire();
        return failed(reason);
    };

    Outcome outcome;
    if (const auto got = helper->receive(&outcome, sizeof(outcome), clock, deadlineMs);
        got != Helper::Received::Message)
        return stop(got, QStringLiteral("not an outcome"));
    std::int64_t pixelBytes = 0;
    if (const QString wrong = checkOutcome(outcome, request, &pixelBytes); !wrong.isEmpty())
        return stop(Helper::Received::Malformed, wrong);
    ++helper->served;
    DecodeResult result;
    result.sourceSize = QSize(outcome.sourceWidth, outcome.sourceHeight);
    if (!outcome.decoded) {
        // A picture that failed may have been the first step of an attack: this helper goes.
        result.error = errorOf(outcome.error, outcome.errorBytes);
        retire();
        return result;
    }
    const int pixels = sharedMemory(pixelBytes, {}, true, &error);
    if (pixels < 0) {
        retire();
        return failed(error);
    }
    PixelBuffer buffer;
    buffer.bytes = pixelBytes;
    Written written;
    Helper::Received got = Helper::Received::Ended;
    if (helper->send(&buffer, sizeof(buffer), pixels))
        got = helper->receive(&written, sizeof(written), clock, deadlineMs);
    if (got != Helper::Received::Message || written.magic != kWrittenMagic) {
        close(pixels);
        return stop(got, QStringLiteral("not a written picture"));
    }
    // The helper could still write the memory while it is copied: the copy may then be wrong,
    // never larger, and the picture is no less safe to show than any other.
    void* memory = mmap(nullptr, size_t(pixelBytes), PROT_READ, MAP_SHARED, pixels, 0);
    close(pixels);
    if (memory == MAP_FAILED)
        return stop(Helper::Received::Malformed, QStringLiteral("pixels that cannot be read"));
    result.image = imageFrom(outcome, static_cast<const uchar*>(memory));
    munmap(memory, size_t(pixelBytes));
    if (result.image.isNull())
        result.error = QStringLiteral("out of memory for a picture of %1 x %2")
                           .arg(outcome.width)
                           .arg(outcome.height);
    // A picked file is the seller's own, but may come from anywhere: its helper is not reused.
    if (source == Source::PickedFile)
        retire();
    else
        giveBack(std::move(helper));
    return result;
}
#else
std::unique_ptr<DecoderHelpers::Helper> DecoderHelpers::start(const Settings&, QString* error)
{
    *error = QStringLiteral("the decoder could not start: no helper on this system");
    return {};
}

DecodeResult DecoderHelpers::decode(Source source, const QByteArray& bytes,
                                    const QList<DecodeTarget>& targets, const DecodeLimits& limits)
{
    // Windows decodes in the app's process until its helper is built.
    return source == Source::Photograph ? decodePhoto(bytes, targets, limits)
                                        : decodePickedFile(bytes, targets, limits);
}
#endif
