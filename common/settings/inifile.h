#pragma once

#include <QString>

namespace velunar::settings {

// INI files in GBK, with the behaviour of the classic profile routines:
//   - a line "[name]" opens a section; "key=value" lines belong to the section above them;
//   - section and key names are matched without regard to the case of ASCII letters and
//     without the blanks around them; the first matching section and key win;
//   - lines starting with ";" are comments;
//   - values are returned as written, without the blanks around them.
//
// Every read goes to the disk; nothing is cached. A write keeps every other line of the file
// byte for byte, keeps the file's line ends (CRLF for a new file) and replaces the file through
// a temporary file and a rename, so an interrupted write never leaves half a file behind.

// The value of key in section, or defaultValue when the file, the section or the key is missing.
QString readIniValue(const QString &filePath, const QString &section, const QString &key,
                     const QString &defaultValue);

// Sets key in section to value, creating the file, the section and the key as needed (the
// folder must exist). Returns false when the file cannot be written, or when section or key is
// empty or any of the three would break the line structure (a line break; "]" in a section
// name; "=" in a key; a key starting with "[" or ";").
bool writeIniValue(const QString &filePath, const QString &section, const QString &key,
                   const QString &value);

} // namespace velunar::settings
