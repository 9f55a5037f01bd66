#include "regularfile.h"

#include "swf/swfparser.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velunar::platform {

// An uncompressed movie file is as long as the movie: the cap must let the largest one through.
static_assert(limits::maxAnimationFileBytes >= swf::limits::maxMovieBytes);

namespace {

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

// A descriptor open for reading on a regular file, or -1 with the reason. The path is looked
// at before it is opened, so a device is never opened at all (opening some has effects of its
// own); the descriptor is checked again after the open, which closes the gap between the two.
int openRegular(const QString &path, QString *error)
{
    if (path.isEmpty()) {
        fail(error, QStringLiteral("no file name"));
        return -1;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0) {
        fail(error, QStringLiteral("cannot read %1: %2").arg(path, errnoText(errno)));
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        fail(error,
             QStringLiteral("refused %1: %2, not a regular file").arg(path, kindOf(st.st_mode)));
        return -1;
    }
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fail(error, QStringLiteral("cannot read %1: %2").arg(path, errnoText(errno)));
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fail(error, QStringLiteral("refused %1: not a regular file").arg(path));
        return -1;
    }
    return fd;
}

} // namespace

qint64 maxFileBytes(FileKind kind)
{
    switch (kind) {
    case FileKind::Project:
        return limits::maxProjectFileBytes;
    case FileKind::Picture:
        return limits::maxPictureFileBytes;
    case FileKind::Animation:
        return limits::maxAnimationFileBytes;
    }
    return 0;
}

bool openRegularFile(QFile &file, const QString &path, QString *error)
{
    const int fd = openRegular(path, error);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(error, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    }
    return true;
}

std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes, QString *error)
{
    const int fd = openRegular(path, error);
    if (fd < 0)
        return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st;
    if (::fstat(fd, &st) != 0) {
        fail(error, QStringLiteral("cannot read %1: %2").arg(path, errnoText(errno)));
        return std::nullopt;
    }
    const auto tooLarge = [&] {
        fail(error, QStringLiteral("refused %1: larger than the limit of %2 bytes")
                        .arg(path)
                        .arg(maxBytes));
        return std::nullopt;
    };
    if (qint64(st.st_size) > maxBytes)
        return tooLarge();

    // Sized to the file as it stands; a file that grows while it is read is read up to the cap
    // and one byte more, which is enough to refuse it.
    QByteArray bytes(qsizetype(qMin<qint64>(qint64(st.st_size) + 1, maxBytes + 1)),
                     Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (total > maxBytes)
                return tooLarge();
            bytes.resize(qsizetype(qMin<qint64>(maxBytes + 1, total + qMax<qint64>(total, 65536))));
        }
        const ssize_t got = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            fail(error, QStringLiteral("cannot read %1: %2").arg(path, errnoText(errno)));
            return std::nullopt;
        }
        if (got == 0)
            break;
        total += got;
    }
    if (total > maxBytes)
        return tooLarge();
    bytes.truncate(qsizetype(total));
    return bytes;
}

} // namespace velunar::platform
