#pragma once

#include <QString>

namespace velunar::platform {

// The desktop's default application for a kind of file, from the shared MIME database and the
// freedesktop mimeapps.list files and .desktop entries (user settings first, then the system's).
// The result is a desktop file id such as "vlc.desktop"; empty when no installed application
// opens that kind of file. openWithDesktop() then opens the file with it.

// By the file name's extension (the file need not exist); a type without an application of its
// own falls back to the applications of its parent types.
QString defaultApplicationFor(const QString &path);

// The same for a MIME type name such as "video/mp4" (no parent types).
QString defaultApplicationForMimeType(const QString &mimeType);

} // namespace velunar::platform
