#include "atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velunar::platform {

namespace {

// Temporary names are the target's name, a dot and six random letters; the target's name is
// shortened so the result still fits a file system's 255-byte names.
constexpr qsizetype kMaxNameBytes = 255;
constexpr qsizetype kSuffixBytes = 7;
constexpr int kNameAttempts = 100;
// The kernel's own limit on links followed in one path.
constexpr int kMaxLinkDepth = 40;

QByteArray randomSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray suffix(".");
    for (int i = 1; i < kSuffixBytes; ++i)
        suffix += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return suffix;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

AtomicFile::AtomicFile(const QString &path, QObject *parent) : QIODevice(parent), m_path(path) {}

AtomicFile::~AtomicFile()
{
    cancel();
}

bool AtomicFile::open(OpenMode mode)
{
    if (isOpen() || (mode & ReadOnly) || !(mode & WriteOnly) || m_path.isEmpty()) {
        setErrorString(QStringLiteral("only a new write-only file can be opened"));
        return false;
    }
    m_failed = false;
    m_target = m_path;
    // Through a chain of links to the file at its end (a loop ends the search).
    for (int depth = 0; m_throughLink && depth < kMaxLinkDepth; ++depth) {
        const QFileInfo link(m_target);
        if (!link.isSymLink())
            break;
        m_target = link.symLinkTarget();
    }

    const QByteArray target = QFile::encodeName(m_target);
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    const QByteArray name = target.mid(slash + 1).left(kMaxNameBytes - kSuffixBytes);

    // The mode of the new file: set explicitly, the old file's, or the umask's default. A file
    // whose mode is set later starts private, so its bytes are never readable more widely than
    // the final mode allows.
    std::optional<mode_t> finalMode = m_mode;
    struct stat old;
    if (!finalMode && ::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode))
        finalMode = old.st_mode & 07777;

    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QByteArray candidate = folder + name + randomSuffix();
        m_fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      finalMode ? 0600 : 0666);
        if (m_fd >= 0) {
            m_temporary = candidate;
            break;
        }
        if (errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        setErrorString(QStringLiteral("cannot create a temporary file next to %1: %2")
                           .arg(m_target, errorText(errno)));
        return false;
    }
    if (finalMode && ::fchmod(m_fd, *finalMode) != 0) {
        const int error = errno;
        removeTemporary();
        setErrorString(QStringLiteral("cannot set the mode of %1: %2")
                           .arg(QFile::decodeName(m_temporary), errorText(error)));
        return false;
    }
    return QIODevice::open(WriteOnly | Unbuffered | (mode & Text));
}

qint64 AtomicFile::readData(char *, qint64)
{
    return -1;
}

qint64 AtomicFile::writeData(const char *data, qint64 size)
{
    if (m_fd < 0 || m_failed)
        return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, QStringLiteral("cannot write"));
            return -1;
        }
        if (n == 0) { // no progress and no error: treat it as a full device
            fail(ENOSPC, QStringLiteral("cannot write"));
            return -1;
        }
        done += n;
    }
    return done;
}

bool AtomicFile::fail(int error, const QString &what)
{
    m_failed = true;
    setErrorString(QStringLiteral("%1 %2: %3").arg(what, m_target, errorText(error)));
    return false;
}

bool AtomicFile::commit()
{
    if (m_fd < 0) {
        if (errorString().isEmpty() || errorString() == QLatin1String("Unknown error"))
            setErrorString(QStringLiteral("%1 was not open for writing").arg(m_path));
        return false;
    }
    bool ok = !m_failed;
    // A file system that cannot sync (EINVAL: a special file system) still has the bytes;
    // every other sync error means they may not be on the disk.
    if (ok) {
        int rc;
        do
            rc = ::fsync(m_fd);
        while (rc != 0 && errno == EINTR);
        if (rc != 0 && errno != EINVAL && errno != ENOTSUP)
            ok = fail(errno, QStringLiteral("cannot sync"));
    }
    // Network file systems report a full disk as late as close().
    if (::close(m_fd) != 0 && errno != EINTR && ok)
        ok = fail(errno, QStringLiteral("cannot close"));
    m_fd = -1;
    if (ok && ::rename(m_temporary.constData(), QFile::encodeName(m_target).constData()) != 0)
        ok = fail(errno, QStringLiteral("cannot rename the new file over"));
    if (!ok) {
        ::unlink(m_temporary.constData());
    } else {
        // Make the rename itself last; a folder that cannot be synced changes nothing.
        const QByteArray target = QFile::encodeName(m_target);
        const qsizetype slash = target.lastIndexOf('/');
        const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(qMax(slash, 1));
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    m_temporary.clear();
    QIODevice::close();
    return ok;
}

void AtomicFile::removeTemporary()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
}

void AtomicFile::cancel()
{
    removeTemporary();
    if (isOpen())
        QIODevice::close();
}

void AtomicFile::close()
{
    cancel();
}

} // namespace velunar::platform
