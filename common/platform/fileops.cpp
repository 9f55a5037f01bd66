/*
 * Removes folder trees without following links, and writes or copies files so that a failure
 * leaves no partial result behind. removeFolderTree checks the path with lstat and hands a real
 * folder to removeAt, which walks the tree through descriptors opened relative to their parent
 * folder. writeFileReplacing and copyFileNormalised both go through AtomicFile with a fixed mode
 * and commit only after every write succeeded. writeNewFile uses an exclusive open and removes its
 * own file when a write fails. Errors reach callers as text through the optional error pointer,
 * set by fail().
 */
#include "fileops.h"

#include "atomicfile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velunar::platform {

namespace {

// Removes name inside the folder open as parent; folders are opened with O_NOFOLLOW, so a link
// swapped in at any moment is never entered.
bool removeAt(int parent, const char *name)
{
    struct stat st;
    // AT_SYMLINK_NOFOLLOW reports on a link itself, so a link is unlinked below like a file and
    // its target is never entered; a name already gone counts as removed.
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parent, name, 0) == 0 || errno == ENOENT;

    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    // All names are collected before anything is removed, so deleting entries cannot disturb the
    // readdir stream.
    std::vector<std::string> entries;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (entryName != "." && entryName != "..")
            entries.push_back(entryName);
    }
    bool ok = true;
    for (const std::string &entry : entries)
        ok = removeAt(::dirfd(dir), entry.c_str()) && ok;
    ::closedir(dir);
    // The folder goes last; rmdir fails while anything is left in it, which also makes the result
    // false.
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 && ok;
}

constexpr mode_t kPlainFile = 0644;
constexpr mode_t kProgramFile = 0755;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool removeFolderTree(const QString &path)
{
    if (path.isEmpty())
        return false;
    // cleanPath folds the path first, so the refusal checks the folder actually named: "/tmp/x/"
    // becomes "/tmp/x", and "a/b/.." becomes "a".
    const QString clean = QDir::cleanPath(path);
    const QString last = clean.section(u'/', -1);
    if (clean == QStringLiteral("/") || last == QStringLiteral(".") || last == QStringLiteral(".."))
        return false;

    const QByteArray native = QFile::encodeName(clean);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT;
    if (S_ISLNK(st.st_mode))
        return ::unlink(native.constData()) == 0;
    if (!S_ISDIR(st.st_mode))
        return false;
    return removeAt(AT_FDCWD, native.constData());
}

bool writeFileReplacing(const QString &path, const QByteArray &data, bool executable,
                        QString *error)
{
    AtomicFile file(path);
    file.setPermissions(executable ? kProgramFile : kPlainFile);
    // The chain stops at the first failing step, so commit runs only after open and a full write,
    // and the error text comes from the step that failed.
    if (file.open() && file.write(data) == data.size() && file.commit())
        return true;
    return fail(error, file.errorString());
}

bool copyFileNormalised(const QString &from, const QString &to, QString *error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot read %1: %2").arg(from, source.errorString()));
    AtomicFile target(to);
    target.setPermissions(kPlainFile);
    if (!target.open())
        return fail(error, target.errorString());
    // One 1 MiB buffer is reused for every read.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = source.read(chunk.data(), chunk.size());
        if (got == 0)
            break;
        if (got < 0)
            return fail(error,
                        QStringLiteral("cannot read %1: %2").arg(from, source.errorString()));
        if (target.write(chunk.constData(), got) != got)
            return fail(error, target.errorString());
    }
    // fail() always returns false, so the result is commit's, and the error text is set only when
    // commit fails.
    return target.commit() || fail(error, target.errorString());
}

bool writeNewFile(const QString &path, QByteArrayView data, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    // O_CREAT with O_EXCL fails when any entry already has the name, a link included; the 0666
    // mode is reduced by the umask.
    const int fd =
        ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(error, QStringLiteral("cannot create %1: %2").arg(path, errorText(errno)));
    int problem = 0;
    // Short writes continue where they stopped: for 10 bytes with a first write of 4, the next
    // write starts at offset 4 with 6. EINTR retries, and a write of zero bytes is treated as a
    // full disk.
    for (qsizetype done = 0; done < data.size() && !problem;) {
        const ssize_t n = ::write(fd, data.data() + done, size_t(data.size() - done));
        if (n > 0)
            done += n;
        else if (n == 0)
            problem = ENOSPC;
        else if (errno != EINTR)
            problem = errno;
    }
    // A close error counts only when no earlier problem was recorded.
    if (::close(fd) != 0 && errno != EINTR && !problem)
        problem = errno;
    if (!problem)
        return true;
    ::unlink(native.constData()); // the name was free, so this file is the one made here
    return fail(error, QStringLiteral("cannot write %1: %2").arg(path, errorText(problem)));
}

} // namespace velunar::platform
