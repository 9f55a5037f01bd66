#pragma once

// Shared by the harnesses: a scratch folder per process for the parsers that read files.

#include "platform/fileops.h"
#include "text/gbk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace fuzzsupport {

inline QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    return dir;
}

inline QString scratchPath(const QString &name)
{
    return scratch().filePath(name);
}

inline QString writeScratchFile(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = scratchPath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

// A fresh empty folder for an unpacking run.
inline QString emptyScratchFolder(const QString &name)
{
    const QString path = scratchPath(name);
    velunar::platform::removeFolderTree(path);
    QDir().mkpath(path);
    return path;
}

// Builds the GBK tables once before the first input, so their one-time cost is not taken for
// a slow input.
inline void warmUpGbk()
{
    velunar::text::toGbk(QStringLiteral("\u4e2d"));
    velunar::text::fromGbk(QByteArray("\xd6\xd0"));
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace fuzzsupport
