#pragma once

#include <QByteArray>
#include <QString>

namespace velunar::text {

// The one place where text crosses between Unicode (in memory) and GBK, code page 936
// (project files, INI files, the version file, legacy archive names).
//
// Encoding writes every character in its code page 936 form; a character that code page 936
// cannot hold is written in its GB18030 four-byte form instead, so no text is ever lost.
// Decoding reads both forms back. Bytes that are neither become U+FFFD.
QByteArray toGbk(const QString &text);
QString fromGbk(const QByteArray &bytes);
QString fromGbk(const char *data, qsizetype size);

// True when every character of text has a code page 936 form.
bool fitsGbk(const QString &text);

} // namespace velunar::text
