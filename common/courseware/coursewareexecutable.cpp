#include "coursewareexecutable.h"

#include "coursewareformat.h"
#include "packedblock.h"

#include <QBuffer>
#include <QIODevice>

namespace velunar::courseware {

namespace {

constexpr qint64 scanChunk = 1 << 20;

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool writeAll(QIODevice &out, QByteArrayView bytes)
{
    return out.write(bytes.data(), bytes.size()) == bytes.size();
}

} // namespace

std::optional<qint64> findFirst(QIODevice &in, QByteArrayView pattern)
{
    if (pattern.isEmpty() || !in.seek(0))
        return std::nullopt;
    // Each window covers the match starts [pos, pos + scanChunk) plus the tail a match needs.
    // A window never asks for more than the device still holds, so a small file is not read
    // through a buffer of a whole chunk.
    const qint64 full = scanChunk + pattern.size() - 1;
    for (qint64 pos = 0;; pos += scanChunk) {
        if (!in.seek(pos))
            return std::nullopt;
        const qint64 want = in.isSequential() ? full : qBound<qint64>(0, in.size() - pos, full);
        const QByteArray window = in.read(want);
        const qsizetype at = window.indexOf(pattern);
        if (at >= 0)
            return pos + at;
        if (window.size() < full)
            return std::nullopt;
    }
}

std::optional<qint64> findLast(QIODevice &in, QByteArrayView pattern)
{
    const qint64 size = in.size();
    if (pattern.isEmpty())
        return std::nullopt;
    for (qint64 end = size; end > 0;) {
        const qint64 start = qMax<qint64>(0, end - scanChunk);
        const qint64 windowEnd = qMin<qint64>(size, end + pattern.size() - 1);
        if (!in.seek(start))
            return std::nullopt;
        const QByteArray window = in.read(windowEnd - start);
        const qsizetype at = window.lastIndexOf(pattern);
        if (at >= 0)
            return start + at;
        end = start;
    }
    return std::nullopt;
}

namespace {

// Where the player program splits around the inserted data: the offset of the last marker
// (m); the head is the first m − 1 bytes. Fails for a program without a usable trailer or
// one whose image already holds the separator block (the result could not be read back).
std::optional<qsizetype> splitOffset(QByteArrayView playerProgram, QString *error)
{
    const qsizetype m = playerProgram.lastIndexOf(trailerMarker());
    if (m < 1) {
        fail(error, QStringLiteral("the player program has no trailer"));
        return std::nullopt;
    }
    if (playerProgram.first(m - 1).indexOf(separatorBlock()) >= 0) {
        fail(error, QStringLiteral("the player program holds the separator block"));
        return std::nullopt;
    }
    return m;
}

// The player program is read-only data of the editor; writing it a chunk at a time keeps
// the writes bounded.
bool writeInChunks(QIODevice &out, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const QByteArrayView piece = bytes.first(qMin<qsizetype>(bytes.size(), scanChunk));
        if (!writeAll(out, piece))
            return false;
        bytes = bytes.sliced(piece.size());
    }
    return true;
}

bool writeError(QIODevice &out, QString *error)
{
    return fail(
        error, QStringLiteral("cannot write the courseware executable: %1").arg(out.errorString()));
}

} // namespace

bool writeCoursewareExecutable(QByteArrayView playerProgram, QIODevice &packedConfiguration,
                               qint64 packedSize, QIODevice &out, QString *error)
{
    const std::optional<qsizetype> m = splitOffset(playerProgram, error);
    if (!m)
        return false;
    if (!writeInChunks(out, playerProgram.first(*m - 1)) || !writeAll(out, separatorBlock()))
        return writeError(out, error);
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (qint64 left = packedSize; left > 0;) {
        const qint64 got =
            packedConfiguration.read(buffer.data(), qMin<qint64>(left, buffer.size()));
        if (got <= 0)
            return fail(error, QStringLiteral("the packed configuration ended after %1 of %2 "
                                              "bytes")
                                   .arg(packedSize - left)
                                   .arg(packedSize));
        if (out.write(buffer.constData(), got) != got)
            return writeError(out, error);
        left -= got;
    }
    if (!writeInChunks(out, playerProgram.sliced(*m - 1)))
        return writeError(out, error);
    return true;
}

bool writeCoursewareExecutablePacking(QByteArrayView playerProgram, QIODevice &configuration,
                                      qint64 configurationSize, QIODevice &out, QString *error,
                                      const std::function<void(qint64 done)> &progress,
                                      qint64 storedFrom)
{
    const std::optional<qsizetype> m = splitOffset(playerProgram, error);
    if (!m)
        return false;
    if (!writeInChunks(out, playerProgram.first(*m - 1)) || !writeAll(out, separatorBlock()))
        return writeError(out, error);
    if (!packBlock(configuration, configurationSize, out, error, progress, storedFrom))
        return false;
    if (!writeInChunks(out, playerProgram.sliced(*m - 1)))
        return writeError(out, error);
    return true;
}

std::optional<QByteArray> coursewareExecutable(QByteArrayView playerProgram,
                                               QByteArrayView packedConfiguration, QString *error)
{
    QByteArray result;
    QBuffer out(&result);
    out.open(QIODevice::WriteOnly);
    QByteArray packed = packedConfiguration.toByteArray();
    QBuffer in(&packed);
    in.open(QIODevice::ReadOnly);
    if (!writeCoursewareExecutable(playerProgram, in, packed.size(), out, error))
        return std::nullopt;
    return result;
}

ConfigurationLocation locateConfiguration(QIODevice &executable)
{
    ConfigurationLocation location;
    const QByteArray separator = separatorBlock();
    const std::optional<qint64> a = findFirst(executable, separator);
    if (!a) {
        location.failure = ConfigurationLocation::Failure::NoSeparator;
        location.error = QStringLiteral("not a courseware executable: no separator block");
        return location;
    }
    const std::optional<qint64> b = findLast(executable, trailerMarker());
    location.start = *a + separator.size();
    // The configuration ends two bytes before the marker: the byte just before it is padding.
    const qint64 end = b ? *b - 1 : -1;
    if (!b || end - location.start < packedBlockHeaderSize) {
        location.failure = ConfigurationLocation::Failure::Damaged;
        location.error = b ? QStringLiteral("damaged courseware executable: no room for a "
                                            "configuration before the trailer")
                           : QStringLiteral("damaged courseware executable: no trailer");
        return location;
    }
    location.size = end - location.start;
    return location;
}

} // namespace velunar::courseware
