#include "endcleanup.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velunar::platform {

namespace {

// A run registers a handful of paths (its run folder, a temporary file or two).
constexpr int kSlots = 16;
constexpr std::size_t kPathBytes = 4096;
// Folders nested deeper than this are left; a courseware's resource folder is three levels.
constexpr int kMaxDepth = 32;
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

struct Slot {
    std::atomic<bool> used{false};
    char path[kPathBytes];
};

Slot registered[kSlots];
std::mutex registeredMutex;
std::atomic<pid_t> mainThread{0};

pid_t currentThread()
{
    return pid_t(::syscall(SYS_gettid));
}

// Removes `name` inside the folder open as `parent`: a file or link by unlinking it, a folder
// by emptying it first. Only system calls, so it is safe inside a signal handler.
void removeAt(int parent, const char *name, int depth)
{
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT)
        return;
    if ((errno != EISDIR && errno != EPERM) || depth > kMaxDepth)
        return;
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // Entries removed while the folder is read can make a file system skip others, so the
    // folder is read again from the start until it is empty.
    alignas(8) char buffer[4096];
    for (int pass = 0; pass < 4; ++pass) {
        bool removedAny = false;
        ::lseek(fd, 0, SEEK_SET);
        for (;;) {
            const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t offset = 0; offset < n;) {
                const auto *entry = reinterpret_cast<const dirent64 *>(buffer + offset);
                offset += entry->d_reclen;
                const char *entryName = entry->d_name;
                if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0)
                    continue;
                removeAt(fd, entryName, depth + 1);
                removedAny = true;
            }
        }
        if (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || !removedAny)
            break;
    }
    ::close(fd);
}

void removeRegistered()
{
    for (Slot &slot : registered) {
        if (slot.used.load(std::memory_order_acquire))
            removeAt(AT_FDCWD, slot.path, 0);
    }
}

void onEndSignal(int signal)
{
    const int savedErrno = errno;
    const pid_t main = mainThread.load();
    if (main != 0 && currentThread() != main) {
        // The main thread may be writing into a registered folder: it handles the signal.
        ::syscall(SYS_tgkill, ::getpid(), main, signal);
        errno = savedErrno;
        return;
    }
    removeRegistered();
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // The signal is blocked while its handler runs; it ends the process as soon as this
    // returns, with the status a killed process has.
    ::raise(signal);
    errno = savedErrno;
}

sigset_t endSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndSignals)
        sigaddset(&set, signal);
    return set;
}

} // namespace

void EndCleanup::install()
{
    mainThread.store(currentThread());
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    action.sa_mask = endSignalSet(); // one signal's clean-up is never interrupted by another
    action.sa_flags = SA_RESTART;
    for (const int signal : kEndSignals) {
        struct sigaction old = {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

EndCleanup::EndCleanup(const QString &path)
{
    reset(path);
}

EndCleanup::~EndCleanup()
{
    reset();
}

void EndCleanup::reset(const QString &path)
{
    std::lock_guard lock(registeredMutex);
    if (m_slot >= 0) {
        registered[m_slot].used.store(false, std::memory_order_release);
        m_slot = -1;
    }
    m_path.clear();
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || std::size_t(native.size()) >= kPathBytes)
        return;
    for (int i = 0; i < kSlots; ++i) {
        if (registered[i].used.load(std::memory_order_acquire))
            continue;
        std::memcpy(registered[i].path, native.constData(), std::size_t(native.size()) + 1);
        registered[i].used.store(true, std::memory_order_release);
        m_slot = i;
        m_path = path;
        return;
    }
}

EndCleanup::Hold::Hold()
{
    const sigset_t set = endSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, &m_old);
}

EndCleanup::Hold::~Hold()
{
    ::pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
}

} // namespace velunar::platform
