#pragma once

#include <QString>

namespace velunar::webexport {

namespace limits {
// A file name in the export keeps at most this many characters of its stem, so a long title
// used as a file name stays within every file system's limit (255 bytes, 3 bytes a character).
inline constexpr qsizetype maxWebNameStem = 60;
} // namespace limits

// A file's name as it is stored in a web lesson's media folder: letters and digits of any
// script (Chinese included), "-", "_" and "." stay; blanks, quotes, "&", "<", "%", "#", "?",
// path separators and every other character become "_", so the name means the same in a URL, in
// a ZIP archive and on any file system. A name that would be empty or start with "." gets a stem.
QString webSafeFileName(const QString &name);

} // namespace velunar::webexport
