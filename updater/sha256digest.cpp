/*
 * Reads a sha256sum line into the raw digest bytes and hashes a file's contents, so the two
 * results can be compared byte for byte.
 */
#include "sha256digest.h"

#include <QCryptographicHash>
#include <QFile>

#include <cctype>

namespace velunar::updater {

std::optional<QByteArray> parseSha256Digest(const QByteArray &text)
{
    const QByteArray trimmed = text.trimmed();
    // Text shorter than 64 characters after trimming yields fewer than 64 here and is rejected.
    const QByteArray hex = trimmed.left(64);
    if (hex.size() != 64)
        return std::nullopt;
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    // After the digits only blanks and a file name may follow (sha256sum's "  name" or " *name").
    if (trimmed.size() > 64 && trimmed.at(64) != ' ' && trimmed.at(64) != '\t')
        return std::nullopt;
    // Trimming already removed a final newline, so only text with a second line is rejected here.
    if (trimmed.indexOf('\n') >= 0)
        return std::nullopt;
    // Sixty-four checked hex digits always decode to 32 bytes.
    return QByteArray::fromHex(hex);
}

std::optional<QByteArray> sha256OfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result();
}

} // namespace velunar::updater
