#include "coursewarerun.h"

#include "coursewareformat.h"
#include "coursewarereader.h"
#include "platform/fileops.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace velunar::courseware {

CoursewareRun::~CoursewareRun()
{
    cleanUp();
}

bool CoursewareRun::prepare(const CoursewareReader &reader, QString *error)
{
    cleanUp();
    const QString mode = reader.configuration().mode;
    if (mode == QLatin1String(modeResourceFolder)) {
        const QDir here(reader.executableFolder());
        m_projectPath = here.filePath(QLatin1String(runProjectFileName));
        m_resourceFolder = here.filePath(QLatin1String(resourceFolderName)) + QLatin1Char('/');
        return reader.writeProject(m_projectPath, error);
    }

    const QString temp = platform::privateTempFolder();
    if (temp.isEmpty()) {
        if (error)
            *error = QStringLiteral("no private temporary folder");
        return false;
    }
    QTemporaryDir runFolder(QDir(temp).filePath(QStringLiteral("lessonview-XXXXXX")));
    if (!runFolder.isValid()) {
        if (error)
            *error = QStringLiteral("cannot create a run folder in %1").arg(temp);
        return false;
    }
    runFolder.setAutoRemove(false);
    m_runFolder = runFolder.path();
    const QString item = QDir(m_runFolder).filePath(QLatin1String(resourceFolderName));
    m_projectPath = QDir(item).filePath(QLatin1String(runProjectFileName));
    m_resourceFolder = item + QLatin1Char('/');
    if (!QDir().mkpath(item)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(item);
        return false;
    }
    return reader.writeProject(m_projectPath, error) && reader.placeResources(item, error);
}

void CoursewareRun::cleanUp()
{
    if (!m_runFolder.isEmpty())
        platform::removeFolderTree(m_runFolder);
    else if (!m_projectPath.isEmpty())
        QFile::remove(m_projectPath);
    m_runFolder.clear();
    m_projectPath.clear();
    m_resourceFolder.clear();
}

} // namespace velunar::courseware
