/*
 * Keeps the recent list in the settings: note moves an absolute path to the front and trims to the
 * limit, and forget removes exact matches.
 */
#include "document/recentprojects.h"

#include "settings/settings.h"

#include <QFileInfo>

namespace velunar::editor {

QStringList RecentProjects::list()
{
    return settings::recentProjects();
}

void RecentProjects::note(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return;
    const QString clean = QFileInfo(path).absoluteFilePath();
    QStringList paths = settings::recentProjects();
    // Removing before prepending keeps one entry per path; mid then drops the oldest beyond the
    // limit.
    paths.removeAll(clean);
    paths.prepend(clean);
    settings::setRecentProjects(paths.mid(0, settings::limits::recentProjects));
}

void RecentProjects::forget(const QString &path)
{
    QStringList paths = settings::recentProjects();
    if (paths.removeAll(path) > 0)
        settings::setRecentProjects(paths);
}

} // namespace velunar::editor
