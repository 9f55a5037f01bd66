#pragma once

#include "zipwriter.h"

#include <QString>

#include <functional>

namespace velunar::courseware {

class UnpackBudget;

// The resource archive ("item.dat"): a deflate ZIP archive of the contents of a resource
// folder, entry names relative to that folder.

// Writes every file under `folder` (names in UTF-8 with the UTF-8 flag, "/" between folders).
// `progress` (may be empty) gets 0…100 while the archive is written. An existing archive is
// replaced only when the new one is complete.
bool writeResourceArchive(const QString &folder, const QString &archivePath,
                          const std::function<void(int percent)> &progress = {},
                          QString *error = nullptr);

// The same for a list of files, each with its name in the archive, in the order given.
bool writeResourceArchive(const QList<ZipWriter::File> &files, const QString &archivePath,
                          const std::function<void(int percent)> &progress = {},
                          QString *error = nullptr);

// Unpacks into `targetFolder` (created when missing). Names without the UTF-8 flag are read
// as GBK, as archives made on Chinese Windows have them, and "\" separates folders as "/"
// does. Refused before anything is written: absolute names, ".." segments, declared sizes that
// overflow when added, more declared data than `budget` allows. Unpacking stops when an entry
// inflates beyond its declared size or fails its checksum, and when the bytes written pass the
// budget. Without a budget the archive is counted against its own size (see UnpackBudget).
bool unpackResourceArchive(const QString &archivePath, const QString &targetFolder,
                           QString *error = nullptr, UnpackBudget *budget = nullptr);
// The same for an archive stored inside a larger file: `length` bytes from `offset` (-1: to
// the end of the file), read in place without copying them out first.
bool unpackResourceArchive(const QString &filePath, qint64 offset, qint64 length,
                           const QString &targetFolder, QString *error = nullptr,
                           UnpackBudget *budget = nullptr);

} // namespace velunar::courseware
