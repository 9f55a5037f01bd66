#include "coursewarereader.h"

#include "coursewareexecutable.h"
#include "coursewareformat.h"
#include "packedblock.h"
#include "platform/atomicfile.h"
#include "platform/paths.h"
#include "platform/regularfile.h"
#include "platform/runowner.h"
#include "resourcearchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtEndian>

namespace velunar::courseware {

namespace {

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
    auto dir = std::make_unique<QTemporaryDir>(QDir(folder.isEmpty() ? QDir::tempPath() : folder)
                                                   .filePath(QStringLiteral("block-XXXXXX")));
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
    if (!platform::openRegularFile(source, from, error))
        return false;
    QFile::remove(to);
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("cannot write %1: %2").arg(to, target.errorString()));
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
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
    if (!QDir().mkpath(to))
        return fail(error, QStringLiteral("cannot create %1").arg(to));
    if (!source.exists())
        return true;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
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
        return location.failure == ConfigurationLocation::Failure::NoSeparator
                   ? Status::NotCourseware
                   : Status::ConfigurationDamaged;
    }

    std::unique_ptr<QTemporaryFile> block;
    {
        const platform::EndCleanup::Hold hold;
        m_blockFolder = newBlockFolder();
        if (m_blockFolder)
            block = newTempFile(m_blockFolder->path());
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
    if (file.seek(location.start) && file.read(header, sizeof header) == qint64(sizeof header) &&
        qFromLittleEndian<quint32>(header) == packedBlockMagic &&
        !m_budget.allows(qFromLittleEndian<quint32>(header + 4), &error)) {
        m_error = error;
        return Status::ConfigurationDamaged;
    }
    if (!file.seek(location.start) ||
        !unpackBlock(file, location.size, *block, &error, m_budget.room())) {
        m_error = QStringLiteral("damaged configuration: %1").arg(error);
        return Status::ConfigurationDamaged;
    }
    // The block stops at its declared length, which the room allowed: this always fits.
    m_budget.charge(block->size());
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
    if (m_configuration.mode == QLatin1String(modeResourceFile)) // "item.dat" is part of it
        m_budget.addSource(
            QFileInfo(QDir(executableFolder()).filePath(QLatin1String(resourceArchiveName)))
                .size());
    m_archiveOffset = block->pos();
    m_block = std::move(block);
    return Status::Ok;
}

QString CoursewareReader::executableFolder() const
{
    return QFileInfo(m_path).absolutePath();
}

bool CoursewareReader::copyArchive(QIODevice &out, QString *error) const
{
    if (!m_block || !m_block->seek(m_archiveOffset))
        return fail(error, QStringLiteral("no configuration is open"));
    QByteArray buffer(qBound<qint64>(1, m_configuration.archiveSize, qint64(256 * 1024)),
                      Qt::Uninitialized);
    for (qint64 left = m_configuration.archiveSize; left > 0;) {
        const qint64 got = m_block->read(buffer.data(), qMin<qint64>(left, buffer.size()));
        if (got <= 0)
            return fail(error, QStringLiteral("cannot read the embedded archive"));
        if (out.write(buffer.constData(), got) != got)
            return fail(error,
                        QStringLiteral("cannot write the archive: %1").arg(out.errorString()));
        left -= got;
    }
    return true;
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
    if (mode == QLatin1String(modeResourceFile))
        return unpackResourceArchive(here.filePath(QLatin1String(resourceArchiveName)), folder,
                                     error, &m_budget);
    if (mode != QLatin1String(modeSingleFile))
        return fail(error, QStringLiteral("unknown mode \"%1\"").arg(mode));

    if (m_configuration.archiveSize == 0) // packaged without any resources
        return QDir().mkpath(folder) || fail(error, QStringLiteral("cannot create %1").arg(folder));
    // The archive is unpacked where it lies in the unpacked configuration, not copied out first.
    if (!m_block || !m_block->flush())
        return fail(error, QStringLiteral("no configuration is open"));
    return unpackResourceArchive(m_block->fileName(), m_archiveOffset, m_configuration.archiveSize,
                                 folder, error, &m_budget);
}

} // namespace velunar::courseware
