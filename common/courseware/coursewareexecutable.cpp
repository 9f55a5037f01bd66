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
    for (qint64 pos = 0;; pos += scanChunk) {
        if (!in.seek(pos))
            return std::nullopt;
        const QByteArray window = in.read(scanChunk + pattern.size() - 1);
        const qsizetype at = window.indexOf(pattern);
        if (at >= 0)
            return pos + at;
        if (window.size() < scanChunk + pattern.size() - 1)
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

bool writeCoursewareExecutable(QByteArrayView playerProgram, QIODevice &packedConfiguration,
                               qint64 packedSize, QIODevice &out, QString *error)
{
    const qsizetype m = playerProgram.lastIndexOf(trailerMarker());
    if (m < 1)
        return fail(error, QStringLiteral("the player program has no trailer"));
    const QByteArrayView head = playerProgram.first(m - 1);
    const QByteArray separator = separatorBlock();
    if (head.indexOf(separator) >= 0)
        return fail(error, QStringLiteral("the player program holds the separator block"));

    const auto writeError = [&] {
        return fail(
            error,
            QStringLiteral("cannot write the courseware executable: %1").arg(out.errorString()));
    };
    if (!writeAll(out, head) || !writeAll(out, separator))
        return writeError();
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
            return writeError();
        left -= got;
    }
    if (!writeAll(out, playerProgram.sliced(m - 1)))
        return writeError();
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
