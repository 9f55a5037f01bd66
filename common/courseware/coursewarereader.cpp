/*
 * Finds the configuration a courseware executable carries and gives out its project and resources.
 * open() locates the packed configuration block and first tries openInPlace(), which inflates only
 * the leading fields of a single-file package and maps the archive's stored blocks inside the
 * executable. Otherwise it inflates the whole block into a temporary file in a marked folder.
 * Either way archiveFile() and archiveSpans() then name the file and byte ranges of the archive:
 * item.dat, the in-place spans, or the bytes after the fields in the unpacked block. m_budget, set
 * in open(), bounds every later unpack, placeResources() included.
 */
#include "coursewarereader.h"

#include "coursewareexecutable.h"
#include "coursewareformat.h"
#include "packedblock.h"
#include "platform/atomicfile.h"
#include "platform/paths.h"
#include "platform/regularfile.h"
#include "platform/runowner.h"
#include "resourcearchive.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtEndian>

#include <zlib.h>

namespace velunar::courseware {

namespace {

// Stores `text` in `error` when the caller asked for one and returns false, so a failure is
// reported and returned in one statement.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// A new folder in the private temporary folder with this process's owner file in it.
std::unique_ptr<QTemporaryDir> newBlockFolder()
{
    const QString folder = platform::privateTempFolder();
    // Without a private temporary folder the system's temporary folder is used, so the block can
    // still be unpacked.
    auto dir = std::make_unique<QTemporaryDir>(QDir(folder.isEmpty() ? QDir::tempPath() : folder)
                                                   .filePath(QStringLiteral("block-XXXXXX")));
    // A folder that cannot be marked is given up: returning null destroys the QTemporaryDir, which
    // removes the folder it made.
    if (!dir->isValid() || !platform::markRunFolder(dir->path()))
        return nullptr;
    return dir;
}

std::unique_ptr<QTemporaryFile> newTempFile(const QString &folder)
{
    auto file =
        std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral("XXXXXX.tmp")));
    if (!file->open())
        return nullptr;
    return file;
}

// Copies a regular file's bytes, as many as it held when opened; a device or a FIFO is refused
// without waiting on it.
bool copyRegularFile(const QString &from, const QString &to, QString *error)
{
    QFile source;
    // openRegularFile refuses anything but a regular file and leaves its message in `error`.
    if (!platform::openRegularFile(source, from, error))
        return false;
    // Removing first means a file or link already at `to` is replaced rather than written through.
    QFile::remove(to);
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("cannot write %1: %2").arg(to, target.errorString()));
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    // The count starts from the size at open, so a source that grows adds nothing; one that
    // shrinks ends the loop at the short read, and what was written stands.
    for (qint64 left = source.size(); left > 0;) {
        const qint64 got = source.read(buffer.data(), qMin<qint64>(left, buffer.size()));
        if (got <= 0)
            break;
        if (target.write(buffer.constData(), got) != got)
            return fail(error, QStringLiteral("cannot write %1: %2").arg(to, target.errorString()));
        left -= got;
    }
    if (!target.flush())
        return fail(error, QStringLiteral("cannot write %1: %2").arg(to, target.errorString()));
    return true;
}

bool copyFolder(const QString &from, const QString &to, QString *error)
{
    // A package without resources may have no folder; the player then finds nothing either.
    const QDir source(from);
    // The target is made before the source is checked, so `to` exists even when there is nothing
    // to copy.
    if (!QDir().mkpath(to))
        return fail(error, QStringLiteral("cannot create %1").arg(to));
    if (!source.exists())
        return true;
    // Hidden entries are included; directories are recreated and every other entry goes through
    // copyRegularFile, so a device or FIFO inside the folder fails the whole copy.
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Paths are rebuilt relative to the source root, e.g. from/图片/a.jpg becomes to/图片/a.jpg.
        const QString target = QDir(to).filePath(source.relativeFilePath(path));
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return fail(error, QStringLiteral("cannot create %1").arg(target));
            continue;
        }
        if (!copyRegularFile(path, target, error))
            return false;
    }
    return true;
}

} // namespace

CoursewareReader::CoursewareReader() = default;
CoursewareReader::~CoursewareReader() = default;

CoursewareReader::Status CoursewareReader::open(const QString &executablePath)
{
    // State from an earlier open is dropped before anything is read, so after a failure the mode
    // is empty and copyArchive() refuses.
    m_path = executablePath;
    m_configuration = {};
    m_block.reset();
    m_blockFolder.reset();
    m_archiveOffset = 0;

    QFile file;
    if (!platform::openRegularFile(file, executablePath, &m_error))
        return Status::NotCourseware;
    const ConfigurationLocation location = locateConfiguration(file);
    if (!location.ok()) {
        m_error = location.error;
        // Only a missing separator means the file is no courseware; any other failure to locate
        // the configuration is reported as damage.
        return location.failure == ConfigurationLocation::Failure::NoSeparator
                   ? Status::NotCourseware
                   : Status::ConfigurationDamaged;
    }

    // openInPlace() fills this only when it succeeds; archiveFile() and archiveSpans() tell the
    // two forms apart by whether it is empty.
    m_archiveInPlace.clear();
    // On success openInPlace() has set the configuration, spans and budget itself; on false the
    // whole block is unpacked below.
    if (openInPlace(file, location.start, location.size))
        return Status::Ok;

    std::unique_ptr<QTemporaryFile> block;
    {
        const platform::EndCleanup::Hold hold;
        m_blockFolder = newBlockFolder();
        if (m_blockFolder)
            block = newTempFile(m_blockFolder->path());
        // With no folder made, the end registration is reset to an empty path.
        m_blockOnEnd.reset(m_blockFolder ? m_blockFolder->path() : QString());
    }
    if (!block) {
        m_error = QStringLiteral("cannot create a temporary file for the configuration");
        return Status::ConfigurationDamaged;
    }
    // Everything this courseware unpacks is counted against its own size, this block first.
    m_budget = UnpackBudget(file.size(), m_freeSpace);
    QString error;
    if (!m_budget.begin(QFileInfo(block->fileName()).absolutePath(), &error)) {
        m_error = error;
        return Status::ConfigurationDamaged;
    }
    // The declared length is checked against the budget first, for a clear refusal; unpacking
    // then stops at that length, so no more than the budget allows is ever written.
    char header[packedBlockHeaderSize];
    // The check only applies when the header reads and its magic matches; the four bytes after the
    // magic are the declared length. Anything else falls through to unpackBlock, which reports the
    // damage.
    if (file.seek(location.start) && file.read(header, sizeof header) == qint64(sizeof header) &&
        qFromLittleEndian<quint32>(header) == packedBlockMagic &&
        !m_budget.allows(qFromLittleEndian<quint32>(header + 4), &error)) {
        m_error = error;
        return Status::ConfigurationDamaged;
    }
    // The check above moved the position, so the start is sought again before unpacking.
    if (!file.seek(location.start) ||
        !unpackBlock(file, location.size, *block, &error, m_budget.room())) {
        m_error = QStringLiteral("damaged configuration: %1").arg(error);
        return Status::ConfigurationDamaged;
    }
    // The block stops at its declared length, which the room allowed: this always fits.
    m_budget.charge(block->size());
    // The block was written through this same handle, so it is flushed and rewound before its
    // fields are parsed.
    if (!block->flush() || !block->seek(0)) {
        m_error = QStringLiteral("cannot read back the configuration");
        return Status::ConfigurationDamaged;
    }
    const std::optional<Configuration> configuration = readConfigurationBlock(*block, &error);
    if (!configuration) {
        m_error = error;
        return Status::ConfigurationDamaged;
    }
    m_configuration = *configuration;
    // item.dat belongs to a mode "2" courseware, so its size is added to the sources that bound
    // what may be unpacked.
    if (m_configuration.mode == QLatin1String(modeResourceFile)) // "item.dat" is part of it
        m_budget.addSource(
            QFileInfo(QDir(executableFolder()).filePath(QLatin1String(resourceArchiveName)))
                .size());
    // The position after the parsed fields is where an embedded archive starts in the block;
    // archiveSpans() reads from here.
    m_archiveOffset = block->pos();
    // The block stays open so the archive can be read from it until releaseBlock().
    m_block = std::move(block);
    return Status::Ok;
}

QString CoursewareReader::executableFolder() const
{
    return QFileInfo(m_path).absolutePath();
}

bool CoursewareReader::copyArchive(QIODevice &out, QString *error) const
{
    // An empty mode means open() has not succeeded.
    if (m_configuration.mode.isEmpty())
        return fail(error, QStringLiteral("no configuration is open"));
    // Modes "1" and "2", and a single-file package without resources, have nothing embedded, which
    // counts as success.
    if (m_configuration.mode != QLatin1String(modeSingleFile) || m_configuration.archiveSize == 0)
        return true; // no archive inside
    QFile in(archiveFile());
    if (!in.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("no configuration is open"));
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    // Spans are copied in order, so the stored blocks of an in-place archive come out as one
    // continuous archive.
    for (const ResourceUnpacker::Span &span : archiveSpans()) {
        if (!in.seek(span.offset))
            return fail(error, QStringLiteral("cannot read the embedded archive"));
        for (qint64 left = span.size; left > 0;) {
            const qint64 got = in.read(buffer.data(), qMin<qint64>(left, buffer.size()));
            if (got <= 0)
                return fail(error, QStringLiteral("cannot read the embedded archive"));
            if (out.write(buffer.constData(), got) != got)
                return fail(error,
                            QStringLiteral("cannot write the archive: %1").arg(out.errorString()));
            left -= got;
        }
    }
    return true;
}

bool CoursewareReader::archiveInPlace() const
{
    // Mode "2" always reads item.dat; mode "3" only when openInPlace() found spans.
    return m_configuration.mode == QLatin1String(modeResourceFile) || !m_archiveInPlace.isEmpty();
}

void CoursewareReader::releaseBlock()
{
    const platform::EndCleanup::Hold hold;
    // After this, archiveFile() is empty for a single-file package whose configuration was
    // unpacked.
    m_block.reset();
    m_blockFolder.reset();
    m_blockOnEnd.reset();
}

QString CoursewareReader::archiveFile() const
{
    if (m_configuration.mode == QLatin1String(modeResourceFile))
        return QDir(executableFolder()).filePath(QLatin1String(resourceArchiveName));
    if (m_configuration.mode != QLatin1String(modeSingleFile))
        return {};
    // The in-place archive is read from the executable itself, at the spans openInPlace() found.
    if (!m_archiveInPlace.isEmpty())
        return m_path;
    return m_block ? m_block->fileName() : QString();
}

QList<ResourceUnpacker::Span> CoursewareReader::archiveSpans() const
{
    // In mode "2" the whole of item.dat is one span from offset 0.
    if (m_configuration.mode == QLatin1String(modeResourceFile))
        return {{0, QFileInfo(archiveFile()).size()}};
    if (m_configuration.mode != QLatin1String(modeSingleFile) || m_configuration.archiveSize == 0)
        return {};
    if (!m_archiveInPlace.isEmpty())
        return m_archiveInPlace;
    // Flushed so that a handle opened by file name sees every byte written through this one.
    if (m_block)
        m_block->flush();
    return {{m_archiveOffset, m_configuration.archiveSize}};
}

namespace {

// The length of the configuration's fields before the archive, once `bytes` hold them all;
// nullopt while more are needed. `singleFile` says whether an archive follows.
std::optional<qint64> headLength(const QByteArray &bytes, bool *singleFile, bool *damaged)
{
    // The fields start with two NUL-terminated texts, resolution then mode, then a 4-byte
    // little-endian project length, the project, and in mode "3" four more bytes. E.g. "abc\0"
    // then "3\0" puts modeEnd at 5; a project length of 100 gives 5 + 5 + 100 + 4 = 114.
    const qsizetype resolutionEnd = bytes.indexOf('\0');
    const qsizetype modeEnd = resolutionEnd < 0 ? -1 : bytes.indexOf('\0', resolutionEnd + 1);
    if (modeEnd < 0) {
        *damaged = bytes.size() > 256;
        return std::nullopt;
    }
    *singleFile = bytes.mid(resolutionEnd + 1, modeEnd - resolutionEnd - 1) == modeSingleFile;
    // The mode is known but the four length bytes are not all there yet.
    if (bytes.size() < modeEnd + 5)
        return std::nullopt;
    const qint64 project = qFromLittleEndian<quint32>(bytes.constData() + modeEnd + 1);
    return modeEnd + 5 + project + (*singleFile ? 4 : 0);
}

} // namespace

bool CoursewareReader::openInPlace(QIODevice &file, qint64 start, qint64 size)
{
    constexpr qint64 chunk = 64 * 1024;
    // A block no larger than its header holds no stream; reading starts right after the header.
    if (size <= packedBlockHeaderSize || !file.seek(start + packedBlockHeaderSize))
        return false;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    // End releases the inflate state on every return path.
    struct End {
        z_stream *zs;
        ~End() { inflateEnd(zs); }
    } finish{&zs};
    const qint64 streamSize = size - packedBlockHeaderSize;
    // The fields are a project file and a few bytes; no more is inflated.
    QByteArray head(qsizetype(platform::limits::maxProjectFileBytes + 1024), Qt::Uninitialized);
    zs.next_out = reinterpret_cast<Bytef *>(head.data());
    zs.avail_out = uInt(head.size());
    QByteArray input(chunk, Qt::Uninitialized);
    qint64 fed = 0;
    std::optional<qint64> length;
    bool singleFile = false;
    bool damaged = false;
    for (;;) {
        // Input is refilled only when used up and never past streamSize, so bytes after this block
        // are not fed to inflate.
        if (zs.avail_in == 0) {
            const qint64 got = fed < streamSize
                                   ? file.read(input.data(), qMin<qint64>(chunk, streamSize - fed))
                                   : 0;
            if (got <= 0)
                return false;
            fed += got;
            zs.next_in = reinterpret_cast<Bytef *>(input.data());
            zs.avail_in = uInt(got);
        }
        // Z_BLOCK returns at each deflate block boundary, so the end of the fields can be checked
        // before an archive byte is decoded.
        const int rc = inflate(&zs, Z_BLOCK);
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            return false; // the end already, or damage: the full path says which
        const QByteArray out = QByteArray::fromRawData(head.constData(), qsizetype(zs.total_out));
        if (!length) {
            length = headLength(out, &singleFile, &damaged);
            // Damaged fields, or any mode but "3", leave the decision to the full unpack in
            // open().
            if (damaged || (length && !singleFile))
                return false;
        }
        if (length && qint64(zs.total_out) > *length)
            return false; // the archive is compressed along with the fields
        // Bit 128 of data_type marks a stop at the end of a block, and its low three bits count
        // unused bits in the last input byte; zero means the next block starts on a byte boundary
        // at total_in.
        const bool atBoundary = (zs.data_type & 128) && (zs.data_type & 7) == 0;
        // Exactly the fields decoded, at a byte-aligned boundary: the next byte in the file is a
        // stored block's header.
        if (length && qint64(zs.total_out) == *length && atBoundary)
            break;
        // Fields that fill the head buffer without ending are left to the full unpack.
        if (zs.avail_out == 0)
            return false;
    }

    QBuffer fields;
    fields.setData(head.left(qsizetype(*length)));
    fields.open(QIODevice::ReadOnly);
    QString error;
    std::optional<Configuration> configuration = readConfigurationBlock(fields, &error, true);
    if (!configuration)
        return false;

    // The archive follows in stored blocks, each a byte of 0 or 1 (the last), its length and
    // the length's complement, then the bytes.
    // Unbuffered: each header is five bytes 64 KB apart, and a buffered read would fetch a
    // whole buffer at each.
    QFile headers(m_path);
    if (!headers.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    QList<ResourceUnpacker::Span> spans;
    // The first stored block's header lies right after the compressed bytes inflate consumed.
    qint64 at = start + packedBlockHeaderSize + qint64(zs.total_in);
    const qint64 end = start + size;
    qint64 collected = 0;
    // E.g. a 100000-byte archive in blocks of 65535 and 34465 bytes gives a span of 65535 at at+5,
    // then one of 34465 at 65540 bytes further on; a final block before the declared size fails.
    while (collected < configuration->archiveSize) {
        char header[5];
        if (at + 5 > end || !headers.seek(at) || headers.read(header, 5) != 5)
            return false;
        const quint8 kind = quint8(header[0]);
        const quint16 length16 = qFromLittleEndian<quint16>(header + 1);
        const quint16 complement = qFromLittleEndian<quint16>(header + 3);
        if (kind > 1 || quint16(~length16) != complement ||
            collected + length16 > configuration->archiveSize || at + 5 + length16 > end)
            return false;
        if (length16 > 0)
            spans.append({at + 5, length16});
        collected += length16;
        at += 5 + length16;
        if (kind == 1 && collected < configuration->archiveSize)
            return false;
    }
    // Only now, with every block found, is the reader's state changed.
    m_configuration = *configuration;
    m_archiveInPlace = spans;
    // Nothing was unpacked, so the budget starts from the executable's size with no block charged.
    m_budget = UnpackBudget(QFileInfo(m_path).size(), m_freeSpace);
    return !m_archiveInPlace.isEmpty() || m_configuration.archiveSize == 0;
}

bool CoursewareReader::writeProject(const QString &filePath, QString *error) const
{
    platform::AtomicFile out(filePath);
    if (!out.open() || out.write(m_configuration.project) != m_configuration.project.size() ||
        !out.commit())
        return fail(error, out.errorString());
    return true;
}

bool CoursewareReader::placeResources(const QString &folder, QString *error) const
{
    const QString mode = m_configuration.mode;
    const QDir here(executableFolder());
    if (mode == QLatin1String(modeResourceFolder))
        return copyFolder(here.filePath(QLatin1String(resourceFolderName)), folder, error);
    // The budget is mutable, so this const method can charge what item.dat unpacks.
    if (mode == QLatin1String(modeResourceFile))
        return unpackResourceArchive(here.filePath(QLatin1String(resourceArchiveName)), folder,
                                     error, &m_budget);
    if (mode != QLatin1String(modeSingleFile))
        return fail(error, QStringLiteral("unknown mode \"%1\"").arg(mode));

    if (m_configuration.archiveSize == 0) // packaged without any resources
        return QDir().mkpath(folder) || fail(error, QStringLiteral("cannot create %1").arg(folder));
    // The archive is unpacked where it lies, not copied out first.
    const QString archive = archiveFile();
    if (archive.isEmpty())
        return fail(error, QStringLiteral("no configuration is open"));
    // Given the same spans as copyArchive(), so an in-place archive is read across the
    // executable's stored blocks.
    ResourceUnpacker unpacker(archive, archiveSpans(), folder, &m_budget);
    return unpacker.open(error) && unpacker.unpackAll(error);
}

} // namespace velunar::courseware
