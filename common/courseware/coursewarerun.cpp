/*
 * Sets up and removes the files one courseware run uses. prepare() writes the project from an
 * opened CoursewareReader and either places every resource at once or keeps a ResourceUnpacker,
 * which ensureResource() and unpackBehind() drive. Each file or folder made is recorded in a path
 * and an EndCleanup member, and cleanUp() removes just those, stopping the unpacker first.
 */
#include "coursewarerun.h"

#include "coursewareformat.h"
#include "coursewarereader.h"
#include "platform/fileops.h"
#include "platform/paths.h"
#include "platform/runowner.h"
#include "resourceunpacker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace velunar::courseware {

CoursewareRun::~CoursewareRun()
{
    cleanUp();
}

bool CoursewareRun::prepare(const CoursewareReader &reader, QString *error, Unpacking unpacking)
{
    cleanUp();
    const QString mode = reader.configuration().mode;
    if (mode == QLatin1String(modeResourceFolder)) {
        const QDir here(reader.executableFolder());
        m_resourceFolder = here.filePath(QLatin1String(resourceFolderName)) + QLatin1Char('/');
        // This first try passes no error pointer, so only the fallback's error reaches the caller.
        if (writeProject(reader, here.filePath(QLatin1String(runProjectFileName)), nullptr))
            return true;
        if (!makeRunFolder(error))
            return false;
        return writeProject(reader, QDir(m_runFolder).filePath(QLatin1String(runProjectFileName)),
                            error);
    }

    if (!makeRunFolder(error))
        return false;
    // Every mode but "1" comes here; an unknown mode gets its folder and project, then
    // placeResources() refuses it.
    const QString item = QDir(m_runFolder).filePath(QLatin1String(resourceFolderName));
    m_resourceFolder = item + QLatin1Char('/');
    if (!QDir().mkpath(item)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(item);
        return false;
    }
    if (!writeProject(reader, QDir(item).filePath(QLatin1String(runProjectFileName)), error))
        return false;
    // An archive inside the unpacked configuration (an earlier single-file package) is unpacked
    // at once, so that the configuration can go.
    if (unpacking == Unpacking::Eager || !reader.archiveInPlace() ||
        reader.archiveSpans().isEmpty())
        return reader.placeResources(item, error);
    // The unpacker reads item.dat or the executable, not the unpacked block; on failure the run
    // folder stays until cleanUp().
    m_unpacker = std::make_unique<ResourceUnpacker>(reader.archiveFile(), reader.archiveSpans(),
                                                    item, reader.budget());
    if (m_unpacker->open(error))
        return true;
    m_unpacker.reset();
    return false;
}

bool CoursewareRun::ensureResource(const QString &relativePath,
                                   const std::function<void(quint64, quint64)> &progress)
{
    // Without an unpacker everything is already placed, so every path counts as ready.
    return !m_unpacker || m_unpacker->ensure(relativePath, progress);
}

void CoursewareRun::unpackBehind(const QStringList &order)
{
    if (m_unpacker)
        m_unpacker->startBackground(order);
}

bool CoursewareRun::makeRunFolder(QString *error)
{
    const QString temp = platform::privateTempFolder();
    if (temp.isEmpty()) {
        if (error)
            *error = QStringLiteral("no private temporary folder");
        return false;
    }
    const platform::EndCleanup::Hold hold;
    QTemporaryDir runFolder(QDir(temp).filePath(QStringLiteral("lessonview-XXXXXX")));
    if (!runFolder.isValid()) {
        if (error)
            *error = QStringLiteral("cannot create a run folder in %1").arg(temp);
        return false;
    }
    // The QTemporaryDir is local, so auto-removal is off; cleanUp() and m_runFolderOnEnd remove
    // the folder.
    runFolder.setAutoRemove(false);
    m_runFolder = runFolder.path();
    m_runFolderOnEnd.reset(m_runFolder);
    // Names this process, so the folder goes at the next start should this run be killed.
    platform::markRunFolder(m_runFolder);
    return true;
}

bool CoursewareRun::writeProject(const CoursewareReader &reader, const QString &path,
                                 QString *error)
{
    const platform::EndCleanup::Hold hold;
    if (!platform::writeNewFile(path, reader.configuration().project, error))
        return false;
    // Recorded only on success, so a failed first try in mode "1" leaves nothing for cleanUp() to
    // delete.
    m_projectPath = path;
    m_projectOnEnd.reset(path);
    return true;
}

void CoursewareRun::cleanUp()
{
    // The thread that unpacks behind stops before its folder goes.
    if (m_unpacker)
        m_unpacker->stop();
    m_unpacker.reset();
    // Only what this run made: a project name that was taken was never written.
    if (!m_runFolder.isEmpty())
        platform::removeFolderTree(m_runFolder);
    if (!m_projectPath.isEmpty())
        QFile::remove(m_projectPath);
    // Registrations go after the removals, so an end signal in between still finds them.
    m_runFolderOnEnd.reset();
    m_projectOnEnd.reset();
    m_runFolder.clear();
    m_projectPath.clear();
    m_resourceFolder.clear();
}

} // namespace velunar::courseware
