#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velunar::updater {

// The published digest of a download: 64 hex digits, optionally followed by blanks and a file
// name, as sha256sum prints it. Gives the 32 raw bytes, or nothing for any other text.
std::optional<QByteArray> parseSha256Digest(const QByteArray &text);

// SHA-256 of a file's bytes; nothing when it cannot be read.
std::optional<QByteArray> sha256OfFile(const QString &path);

} // namespace velunar::updater
