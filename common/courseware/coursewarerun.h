#pragma once

#include "platform/endcleanup.h"

#include <QString>

namespace velunar::courseware {

class CoursewareReader;

// The files a packaged player works with while it runs: the project written out as
// "a7211_.epm" and the resource folder. Mode "1" writes the project next to the executable and
// reads the resources from the folder "item" beside it; modes "2" and "3" make a fresh folder
// "item" in a run folder of their own under the private temporary folder (so two coursewares
// running at once never share or delete each other's files) and write the project and the
// unpacked resources there. cleanUp() (also run by the destructor) removes what was made.
//
// The project file is always created new and exclusive, never written through a link. In mode
// "1", when that name is taken already (a link, a file left by someone else) or the
// courseware's folder cannot be written (a CD, a write-protected stick, a read-only share),
// the project goes into a run folder under the private temporary folder instead; the
// resources are still read from beside the executable.
//
// Everything made is registered with EndCleanup as soon as it exists, so an end signal during
// start-up removes it too.
class CoursewareRun {
public:
    CoursewareRun() = default;
    ~CoursewareRun();
    CoursewareRun(const CoursewareRun &) = delete;
    CoursewareRun &operator=(const CoursewareRun &) = delete;

    bool prepare(const CoursewareReader &reader, QString *error = nullptr);
    void cleanUp();

    QString projectPath() const { return m_projectPath; }
    // Ends with "/".
    QString resourceFolder() const { return m_resourceFolder; }

private:
    bool makeRunFolder(QString *error);
    bool writeProject(const CoursewareReader &reader, const QString &path, QString *error);

    QString m_projectPath;
    QString m_resourceFolder;
    QString m_runFolder; // modes "2" and "3", and mode "1" when the project cannot go beside
    platform::EndCleanup m_runFolderOnEnd;
    platform::EndCleanup m_projectOnEnd;
};

} // namespace velunar::courseware
