#pragma once

#include <QByteArray>
#include <QString>

namespace velunar::platform {

// Removes a folder with everything in it. Symlinks met on the way, and path itself when it is
// one, are removed as links: their targets are never entered or touched. Refuses an empty path
// and any path that names the root, "." or "..". A path that names nothing counts as removed;
// one that names a plain file is refused. True when everything is gone.
bool removeFolderTree(const QString &path);

// Writes data to path through a temporary file in the same folder and a rename, so a failed
// write never leaves half a file. The file ends up with mode 0644, or 0755 when executable.
bool writeFileReplacing(const QString &path, const QByteArray &data, bool executable = false);

// Copies a file's bytes to to, replacing what is there the same way. The copy is a plain
// writable file (mode 0644) whatever the source's mode, so a read-only source gives a copy
// that can later be replaced or removed.
bool copyFileNormalised(const QString &from, const QString &to);

} // namespace velunar::platform
