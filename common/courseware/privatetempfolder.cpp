/*
 * Creates or reuses the per-user folder and returns its path only after lstat confirms a real
 * directory owned by this uid, tightening the mode to 0700; otherwise returns an empty string.
 */
#include "privatetempfolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace velunar::courseware {

QString privateTempFolder()
{
    const QString path =
        QDir(QDir::tempPath()).filePath(QStringLiteral("velunar-%1").arg(::getuid()));
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is accepted because the lstat checks below decide whether an existing entry is
    // usable.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid())
        return {};
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return {};
    return path;
}

} // namespace velunar::courseware
