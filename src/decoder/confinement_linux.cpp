#include "decoder/confinement.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#define TARVELO_AUDIT_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define TARVELO_AUDIT_ARCH AUDIT_ARCH_AARCH64
#endif

#if defined(__SANITIZE_ADDRESS__)
#define TARVELO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVELO_ADDRESS_SANITIZER 1
#endif
#endif

namespace Confinement {
namespace {

// The address space a helper may use: a frame at QImageReader's limit (256 MiB), its scaled
// copy and the copy that crosses, the libraries, and the stacks of Qt's thread pool.
constexpr rlim_t kAddressSpaceBytes = rlim_t(1536) << 20;
// CPU seconds over the helper's life; the app recycles a helper long before an honest one gets
// near it, and its own deadline ends a picture that takes too long.
constexpr rlim_t kCpuSeconds = 120;
// Descriptors: the channel, and the two shared-memory files of the exchange under way.
constexpr rlim_t kDescriptors = 8;

// A filter program, built rule by rule: each rule is a system call allowed outright or only
// with some of its arguments as given (the low 32 bits of each, which is all the kernel reads
// of the int arguments checked here).
class Filter {
public:
    struct Condition {
        int argument;
        quint32 mask;
        quint32 equals;
    };

    Filter()
    {
        // Another architecture's calls (the i386 ones an x86-64 process can still make)
        // have other numbers: the process ends.
        load(offsetof(seccomp_data, arch));
        m_program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, TARVELO_AUDIT_ARCH, 1, 0));
        m_program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
#if defined(__x86_64__)
        // The x32 calls share the architecture and set a bit of the number.
        load(offsetof(seccomp_data, nr));
        m_program.push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, __X32_SYSCALL_BIT, 0, 1));
        m_program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
#endif
    }

    void allow(long call, std::vector<Condition> conditions = {})
    {
        load(offsetof(seccomp_data, nr));
        const auto rest = quint8(3 * conditions.size() + (conditions.empty() ? 1 : 2));
        m_program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, quint32(call), 0, rest));
        for (size_t i = 0; i < conditions.size(); ++i) {
            const Condition& condition = conditions[i];
            load(offsetof(seccomp_data, args) + 8 * size_t(condition.argument) + lowWord());
            m_program.push_back(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, condition.mask));
            const auto toKill = quint8(3 * (conditions.size() - i) - 2);
            m_program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, condition.equals, 0, toKill));
        }
        m_program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        if (!conditions.empty())
            m_program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    }

    bool install()
    {
        m_program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
        sock_fprog program{quint16(m_program.size()), m_program.data()};
        return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) ==
               0;
    }

private:
    static constexpr size_t lowWord()
    {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        return 0;
#else
        return 4;
#endif
    }
    void load(size_t offset)
    {
        m_program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, quint32(offset)));
    }

    std::vector<sock_filter> m_program;
};

void limit(int resource, rlim_t value)
{
    const rlimit limits{value, value};
    setrlimit(resource, &limits);
}

// Landlock: a ruleset that handles every access right this kernel knows, with no rule that
// grants one. The ruleset's attribute grew with each ABI; the kernel takes the size it knows.
int restrictFiles()
{
    const long abi =
        syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1)
        return 0;
    struct {
        quint64 fs;
        quint64 net;
        quint64 scoped;
    } attributes{};
    // Filesystem rights: 13 in ABI 1, REFER in 2, TRUNCATE in 3, IOCTL_DEV in 5.
    const int rights = abi >= 5 ? 16 : abi >= 3 ? 15 : abi >= 2 ? 14 : 13;
    attributes.fs = (quint64(1) << rights) - 1;
    size_t size = sizeof(quint64);
    if (abi >= 4) {
        attributes.net = 0x3; // binding and connecting TCP sockets
        size += sizeof(quint64);
    }
    if (abi >= 6) {
        attributes.scoped = 0x3; // abstract UNIX sockets and signals outside the domain
        size += sizeof(quint64);
    }
    const long ruleset = syscall(SYS_landlock_create_ruleset, &attributes, size, 0);
    if (ruleset < 0)
        return 0;
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    const bool restricted = syscall(SYS_landlock_restrict_self, int(ruleset), 0) == 0;
    close(int(ruleset));
    return restricted ? int(abi) : 0;
}

} // namespace

void detach(int channel, Layers* layers)
{
    // Both at once, or neither: an empty network namespace needs a user namespace to be made
    // without privileges. Kernels and containers that forbid either leave the filter alone.
    layers->networkNamespace = unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0;
    for (int fd = 0; fd < channel; ++fd)
        close(fd);
    if (syscall(SYS_close_range, channel + 1, ~0U, 0) != 0) {
        for (int fd = channel + 1; fd < 1024; ++fd)
            close(fd);
    }
    limit(RLIMIT_CORE, 0);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void closeFiles(Layers* layers)
{
    layers->landlockAbi = restrictFiles();
}

QString lockDown(int channel)
{
#ifndef TARVELO_AUDIT_ARCH
    Q_UNUSED(channel);
    return QStringLiteral("no system-call filter for this architecture");
#else
#ifndef TARVELO_ADDRESS_SANITIZER
    // AddressSanitizer reserves terabytes of shadow memory: under it, no address-space limit.
    limit(RLIMIT_AS, kAddressSpaceBytes);
#endif
    limit(RLIMIT_CPU, kCpuSeconds);
    limit(RLIMIT_NOFILE, kDescriptors);
    limit(RLIMIT_FSIZE, 0);
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return QStringLiteral("no_new_privs: %1").arg(QString::fromLocal8Bit(strerror(errno)));

    const pid_t self = getpid();
    Filter filter;
    // The exchange, on the channel only, and the shared memory it brings.
    filter.allow(SYS_recvmsg, {{0, ~0U, quint32(channel)}});
    filter.allow(SYS_sendmsg, {{0, ~0U, quint32(channel)}});
    filter.allow(SYS_close);
    // Memory: never executable.
    filter.allow(SYS_mmap, {{2, PROT_EXEC, 0}});
    filter.allow(SYS_mprotect, {{2, PROT_EXEC, 0}});
    filter.allow(SYS_munmap);
    filter.allow(SYS_mremap);
    filter.allow(SYS_brk);
    filter.allow(SYS_madvise);
    // Qt's thread pool (its threads started before the filter) and the clocks it waits by.
    filter.allow(SYS_futex);
    filter.allow(SYS_sched_yield);
    filter.allow(SYS_clock_gettime);
    filter.allow(SYS_restart_syscall);
    // Ending: exit and exit_group, and abort(), which signals the process itself.
    filter.allow(SYS_exit);
    filter.allow(SYS_exit_group);
    filter.allow(SYS_rt_sigreturn);
    filter.allow(SYS_rt_sigprocmask);
    filter.allow(SYS_getpid);
    filter.allow(SYS_gettid);
    filter.allow(SYS_tgkill, {{0, ~0U, quint32(self)}});
    if (!filter.install())
        return QStringLiteral("seccomp: %1").arg(QString::fromLocal8Bit(strerror(errno)));
    return {};
#endif
}

} // namespace Confinement
