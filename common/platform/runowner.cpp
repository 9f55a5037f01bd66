#include "runowner.h"

#include "fileops.h"
#include "paths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velunar::platform {

namespace {

const char ownerFile[] = ".velunar-run";
// An owner file holds two numbers and a line end; anything longer is not ours.
constexpr qsizetype ownerFileMaximum = 128;

struct Owner {
    qint64 pid = 0;
    quint64 startTime = 0;
    QString pidSpace;
};

// The process-id space this process lives in ("pid:[4026531836]"): a run of a container that
// shares the temporary folder numbers its processes apart, and its ids mean nothing here.
QString pidSpace()
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/ns/pid")).section(u'/', -1);
}

// The owner recorded in the folder `name` inside the open folder `parent`: the folder must be a
// real folder of this user, and the owner file a regular file of this user.
std::optional<Owner> ownerAt(int parent, const char *name)
{
    struct stat st;
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::getuid())
        return std::nullopt;
    const int dir = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return std::nullopt;
    const int fd = ::openat(dir, ownerFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::close(dir);
    if (fd < 0)
        return std::nullopt;
    char text[ownerFileMaximum + 1] = {};
    struct stat fileStat;
    ssize_t got = -1;
    if (::fstat(fd, &fileStat) == 0 && S_ISREG(fileStat.st_mode) && fileStat.st_uid == ::getuid())
        got = ::read(fd, text, ownerFileMaximum);
    ::close(fd);
    if (got <= 0)
        return std::nullopt;
    const QStringList fields =
        QString::fromLatin1(text, got).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool pidOk = false;
    bool timeOk = false;
    Owner owner{fields.value(0).trimmed().toLongLong(&pidOk),
                fields.value(1).trimmed().toULongLong(&timeOk), fields.value(2).trimmed()};
    if (!pidOk || !timeOk || owner.pid <= 0)
        return std::nullopt;
    return owner;
}

} // namespace

QString runOwnerFileName()
{
    return QString::fromLatin1(ownerFile);
}

quint64 processStartTime(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.read(4096);
    // The command name in parentheses may hold blanks and parentheses: the fields start after
    // the last ")". The start time is field 22, the 20th after it.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    return fields.size() > 19 ? fields.at(19).toULongLong() : 0;
}

bool runIsAlive(qint64 pid, quint64 startTime)
{
    if (pid <= 0)
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    // A process that has ended but was not yet reaped by its parent (a zombie) does nothing any
    // more: its run has ended.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.read(4096);
        const qsizetype close = line.lastIndexOf(')');
        if (close >= 0 && line.mid(close + 2, 1) == "Z")
            return false;
    }
    // The id is in use: by the run itself unless it started at another time (the system gave
    // the id of the ended run to a new process).
    const quint64 started = processStartTime(pid);
    return startTime == 0 || started == 0 || started == startTime;
}

bool markRunFolder(const QString &folder)
{
    const QByteArray text = QByteArray::number(qint64(::getpid())) + ' ' +
                            QByteArray::number(processStartTime(::getpid())) + ' ' +
                            pidSpace().toLatin1() + '\n';
    return writeNewFile(QDir(folder).filePath(runOwnerFileName()), text);
}

QStringList removeEndedRunFolders(const QString &folder)
{
    QStringList removed;
    if (folder.isEmpty())
        return removed;
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return removed;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return removed;
    }
    std::vector<std::string> ended;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::optional<Owner> owner = ownerAt(::dirfd(dir), name.c_str());
        if (owner && owner->pidSpace == pidSpace() && !runIsAlive(owner->pid, owner->startTime))
            ended.push_back(name);
    }
    ::closedir(dir);
    for (const std::string &name : ended) {
        const QString path = QDir(folder).filePath(QFile::decodeName(name.c_str()));
        if (removeFolderTree(path))
            removed.append(QFile::decodeName(name.c_str()));
    }
    return removed;
}

QStringList removeEndedRuns()
{
    const QString temp = privateTempFolder();
    if (temp.isEmpty())
        return {};
    return removeEndedRunFolders(temp) +
           removeEndedRunFolders(QDir(temp).filePath(QStringLiteral("links")));
}

} // namespace velunar::platform
