#pragma once

#include <QString>
#include <QStringList>

namespace velunar::editor {

// The recent projects: the last projects opened or saved, most recent first, at most
// settings::limits::recentProjects of them, kept in the settings file.
class RecentProjects {
public:
    static QStringList list();
    // Puts path at the front (moving it up when it is listed already) and drops the oldest
    // beyond the limit. Only project files count: a bare name of a new project is not noted.
    static void note(const QString &path);
    // Takes path off the list.
    static void forget(const QString &path);
};

} // namespace velunar::editor
