/*
 * Reads and writes the configuration block in this order: the resolution and mode texts in GBK,
 * each ended by one zero byte; a little-endian u32 length followed by the project bytes; and, only
 * in modeSingleFile, a u32 archive length followed by the archive. configurationBlock builds the
 * whole block in memory by passing in-memory buffers to writeConfigurationBlock, which streams the
 * archive in 256 KiB pieces. configurationHead produces only the bytes before the archive.
 * readConfigurationBlock parses the same fields in the same order and stops at the first archive
 * byte. Every failure goes through fail, which fills the optional error text.
 */
#include "configurationblock.h"

#include "coursewareformat.h"
#include "platform/regularfile.h"
#include "text/gbk.h"

#include <QBuffer>
#include <QIODevice>
#include <QRegularExpression>
#include <QtEndian>

namespace velunar::courseware {

namespace {

// The resolution and mode texts are a few characters; anything longer is not a configuration.
constexpr qint64 maxFieldText = 64;

// Returns false so callers can write `return fail(...)`. The error pointer may be null, and then
// the text is dropped.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool writeAll(QIODevice &out, QByteArrayView bytes)
{
    // A short write counts as failure. Only a write that accepts every byte returns true.
    return out.write(bytes.data(), bytes.size()) == bytes.size();
}

bool writeLength(QIODevice &out, quint32 length)
{
    char bytes[4];
    // Little-endian order: a length of 5 becomes the bytes 05 00 00 00.
    qToLittleEndian<quint32>(length, bytes);
    return writeAll(out, QByteArrayView(bytes, 4));
}

std::optional<QString> readText(QIODevice &in, const char *what, QString *error)
{
    QByteArray bytes;
    char c = 0;
    // The loop bound allows at most 64 text bytes. With 64 bytes already held, one more byte is
    // read: a zero returns the 64-byte text, while any other byte makes 65 and ends the loop with
    // the "no end" error.
    while (bytes.size() <= maxFieldText) {
        if (!in.getChar(&c)) {
            fail(error, QStringLiteral("damaged configuration: the %1 text is cut off")
                            .arg(QLatin1String(what)));
            return std::nullopt;
        }
        // The ending zero is not stored. The collected bytes are decoded from GBK.
        if (c == '\0')
            return text::fromGbk(bytes);
        bytes.append(c);
    }
    fail(error,
         QStringLiteral("damaged configuration: the %1 text has no end").arg(QLatin1String(what)));
    return std::nullopt;
}

std::optional<quint32> readLength(QIODevice &in, const char *what, QString *error)
{
    char bytes[4];
    // Fewer than four bytes, including the end of the device, is reported as a cut-off length.
    if (in.read(bytes, 4) != 4) {
        fail(error, QStringLiteral("damaged configuration: the %1 length is cut off")
                        .arg(QLatin1String(what)));
        return std::nullopt;
    }
    return qFromLittleEndian<quint32>(bytes);
}

} // namespace

QString resolutionText(int width, int height)
{
    return QStringLiteral("%1*%2").arg(width).arg(height);
}

std::optional<QSize> parseResolution(const QString &text)
{
    // Each side takes 1 to 6 decimal digits around a literal '*'. "800*600" gives 800×600, and
    // "800x600" does not match. "0*600" matches the pattern but is refused by the check below.
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,6})\\*([0-9]{1,6})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int width = match.captured(1).toInt();
    const int height = match.captured(2).toInt();
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return QSize(width, height);
}

QByteArray configurationBlock(const Configuration &configuration, QByteArrayView archive)
{
    QByteArray block;
    QBuffer buffer(&block);
    buffer.open(QIODevice::WriteOnly);
    // The view is copied into a QByteArray so a QBuffer can feed it to the streaming writer.
    // Outside modeSingleFile the archive is not read at all. Any failure returns an empty array.
    QByteArray archiveBytes = archive.toByteArray();
    QBuffer archiveBuffer(&archiveBytes);
    archiveBuffer.open(QIODevice::ReadOnly);
    if (!writeConfigurationBlock(buffer, configuration, &archiveBuffer, archiveBytes.size()))
        return {};
    return block;
}

QByteArray configurationHead(const Configuration &configuration)
{
    // These are the same size limits writeConfigurationBlock applies, checked against
    // configuration.archiveSize because no archive device is involved. An empty result is the only
    // failure signal.
    if (configuration.project.size() > 0xFFFFFFFFll || configuration.archiveSize > 0xFFFFFFFFll ||
        configuration.archiveSize < 0)
        return {};
    QByteArray head =
        text::toGbk(configuration.resolution) + '\0' + text::toGbk(configuration.mode) + '\0';
    char length[4];
    qToLittleEndian<quint32>(quint32(configuration.project.size()), length);
    head.append(length, 4).append(configuration.project);
    // The archive length is appended only in modeSingleFile. Other modes end with the project
    // bytes.
    if (configuration.mode == QLatin1String(modeSingleFile)) {
        qToLittleEndian<quint32>(quint32(configuration.archiveSize), length);
        head.append(length, 4);
    }
    return head;
}

bool writeConfigurationBlock(QIODevice &out, const Configuration &configuration, QIODevice *archive,
                             qint64 archiveSize, QString *error)
{
    const bool withArchive = configuration.mode == QLatin1String(modeSingleFile);
    // The limits are checked before the first write, so these failures leave `out` untouched. A
    // null archive is accepted when archiveSize is 0: only the zero length is written, and the
    // copy loop never runs.
    if (configuration.project.size() > 0xFFFFFFFFll || archiveSize > 0xFFFFFFFFll ||
        archiveSize < 0)
        return fail(error, QStringLiteral("the project or the archive is larger than 4 GiB"));
    if (withArchive && archiveSize > 0 && !archive)
        return fail(error, QStringLiteral("no archive to write"));
    // Reads out.errorString() when it is called, so the message reflects the write that just
    // failed.
    const auto writeError = [&] {
        return fail(error,
                    QStringLiteral("cannot write the configuration: %1").arg(out.errorString()));
    };
    if (!writeAll(out, text::toGbk(configuration.resolution) + '\0') ||
        !writeAll(out, text::toGbk(configuration.mode) + '\0') ||
        !writeLength(out, quint32(configuration.project.size())) ||
        !writeAll(out, configuration.project))
        return writeError();
    if (!withArchive)
        return true;
    if (!writeLength(out, quint32(archiveSize)))
        return writeError();
    // The archive passes through this 256 KiB buffer, so a large archive is never held whole.
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (qint64 left = archiveSize; left > 0;) {
        const qint64 got = archive->read(buffer.data(), qMin<qint64>(left, buffer.size()));
        // A read of zero or less means the archive ended early or failed. With 1000 bytes declared
        // and 600 copied, the message says "after 600 of 1000 bytes".
        if (got <= 0)
            return fail(error, QStringLiteral("the archive ended after %1 of %2 bytes")
                                   .arg(archiveSize - left)
                                   .arg(archiveSize));
        if (out.write(buffer.constData(), got) != got)
            return writeError();
        left -= got;
    }
    return true;
}

std::optional<Configuration> readConfigurationBlock(QIODevice &in, QString *error,
                                                    bool archiveElsewhere)
{
    Configuration configuration;
    const std::optional<QString> resolution = readText(in, "resolution", error);
    if (!resolution)
        return std::nullopt;
    // The resolution must parse, but the original text is what gets stored.
    if (!parseResolution(*resolution)) {
        fail(error,
             QStringLiteral("damaged configuration: \"%1\" is not a resolution").arg(*resolution));
        return std::nullopt;
    }
    const std::optional<QString> mode = readText(in, "mode", error);
    if (!mode)
        return std::nullopt;
    // Only the three mode constants are accepted. Anything else makes the block unreadable.
    if (*mode != QLatin1String(modeResourceFolder) && *mode != QLatin1String(modeResourceFile) &&
        *mode != QLatin1String(modeSingleFile)) {
        fail(error, QStringLiteral("damaged configuration: unknown mode \"%1\"").arg(*mode));
        return std::nullopt;
    }
    configuration.resolution = *resolution;
    configuration.mode = *mode;

    const std::optional<quint32> projectSize = readLength(in, "project", error);
    if (!projectSize)
        return std::nullopt;
    // The project is read into memory: no more than a project file may be.
    if (qint64(*projectSize) > platform::limits::maxProjectFileBytes) {
        fail(error, QStringLiteral("refused: the project declares %1 bytes, more than the limit "
                                   "of %2 bytes")
                        .arg(*projectSize)
                        .arg(platform::limits::maxProjectFileBytes));
        return std::nullopt;
    }
    // A length larger than what remains in the device is refused before read() would allocate for
    // it.
    if (qint64(*projectSize) > in.bytesAvailable()) {
        fail(error, QStringLiteral("damaged configuration: the project declares %1 bytes, only "
                                   "%2 follow")
                        .arg(*projectSize)
                        .arg(in.bytesAvailable()));
        return std::nullopt;
    }
    configuration.project = in.read(qint64(*projectSize));
    // read() may still return fewer bytes than bytesAvailable promised, so the size is checked
    // again.
    if (configuration.project.size() != qsizetype(*projectSize)) {
        fail(error, QStringLiteral("damaged configuration: the project is cut off"));
        return std::nullopt;
    }
    // Outside modeSingleFile the block ends here, and archiveSize stays 0.
    if (configuration.mode != QLatin1String(modeSingleFile))
        return configuration;

    const std::optional<quint32> archiveSize = readLength(in, "archive", error);
    if (!archiveSize)
        return std::nullopt;
    // With archiveElsewhere the device holds only the fields, so the archive length cannot be
    // checked against it. In both cases the archive is not read, and `in` stays at its first byte.
    if (!archiveElsewhere && qint64(*archiveSize) > in.bytesAvailable()) {
        fail(error, QStringLiteral("damaged configuration: the archive declares %1 bytes, only "
                                   "%2 follow")
                        .arg(*archiveSize)
                        .arg(in.bytesAvailable()));
        return std::nullopt;
    }
    configuration.archiveSize = *archiveSize;
    return configuration;
}

} // namespace velunar::courseware
