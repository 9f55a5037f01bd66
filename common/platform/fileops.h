#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace velunar::platform {

// Removes a folder with everything in it. Symlinks met on the way, and path itself when it is
// one, are removed as links: their targets are never entered or touched. Refuses an empty path
// and any path that names the root, "." or "..". A path that names nothing counts as removed;
// one that names a plain file is refused. True when everything is gone.
bool removeFolderTree(const QString &path);

// Writes data to path through a temporary file in the same folder and a rename (AtomicFile),
// so a failed write (a full disk included) never leaves half a file and reports false with
// the reason in `error`. The file ends up with mode 0644, or 0755 when executable.
bool writeFileReplacing(const QString &path, const QByteArray &data, bool executable = false,
                        QString *error = nullptr);

// Copies a file's bytes to to, replacing what is there the same way. The copy is a plain
// writable file (mode 0644) whatever the source's mode, so a read-only source gives a copy
// that can later be replaced or removed.
bool copyFileNormalised(const QString &from, const QString &to, QString *error = nullptr);

// Writes data into a file that must not exist yet: created new and exclusive, never through a
// link (a link, a file or anything else under that name makes it fail). Every write and the
// close are checked; on failure the half-written file is removed again.
bool writeNewFile(const QString &path, QByteArrayView data, QString *error = nullptr);

} // namespace velunar::platform
