#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QFile;

namespace velunar::platform {

// Reading the files a project names. A project may name any path at all: a device such as
// /dev/zero never ends, a FIFO blocks the reader until someone writes to it, and a huge file
// would be read whole into memory. These readers take regular files only, opened without
// blocking, and read no more than a named cap for the kind of file.

namespace limits {
// A real project is a few hundred kilobytes of XML; this is hundreds of times that.
inline constexpr qint64 maxProjectFileBytes = qint64(256) << 20;
// Qt refuses to decode a picture of more than 256 MB, so a larger file cannot be shown anyway.
inline constexpr qint64 maxPictureFileBytes = qint64(256) << 20;
// A movie file is never larger than the movie it unpacks to, which the animation engine caps
// at this size too.
inline constexpr qint64 maxAnimationFileBytes = qint64(64) << 20;
} // namespace limits

enum class FileKind { Project, Picture, Animation };
qint64 maxFileBytes(FileKind kind);

// Opens `file` for reading on `path` when the path (links followed) names a regular file. The
// open never blocks, so a FIFO is refused at once like a device, a socket or a folder. False
// with a reason in `error` otherwise.
bool openRegularFile(QFile &file, const QString &path, QString *error = nullptr);

// The whole content of a regular file of at most `maxBytes` bytes; nullopt with a reason for
// anything else (missing, unreadable, not a regular file, larger than the cap).
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes,
                                          QString *error = nullptr);
inline std::optional<QByteArray> readRegularFile(const QString &path, FileKind kind,
                                                 QString *error = nullptr)
{
    return readRegularFile(path, maxFileBytes(kind), error);
}

} // namespace velunar::platform
