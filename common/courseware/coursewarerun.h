#pragma once

#include "platform/endcleanup.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace velunar::courseware {

class CoursewareReader;
class ResourceUnpacker;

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

    // Eager: every resource is unpacked before prepare() returns. Lazy (modes "2" and "3"):
    // only the archive's directory is read; ensureResource() unpacks a file when it is first
    // needed and unpackBehind() the rest on a thread of its own. The reader must outlive the run.
    enum class Unpacking { Eager, Lazy };
    bool prepare(const CoursewareReader &reader, QString *error = nullptr,
                 Unpacking unpacking = Unpacking::Eager);
    // Blocks until the resource at `relativePath` ("图片/a.jpg") below the resource folder is
    // there; false when the package has no such file. True at once when nothing is lazy.
    // `progress` gets the file's bytes there so far and its size while the caller waits.
    bool ensureResource(const QString &relativePath,
                        const std::function<void(quint64 done, quint64 total)> &progress = {});
    // Unpacks the files not unpacked yet behind, those in `order` first.
    void unpackBehind(const QStringList &order);
    void cleanUp();

    QString projectPath() const { return m_projectPath; }
    // Ends with "/".
    QString resourceFolder() const { return m_resourceFolder; }

private:
    bool makeRunFolder(QString *error);
    bool writeProject(const CoursewareReader &reader, const QString &path, QString *error);

    QString m_projectPath;
    QString m_resourceFolder;
    std::unique_ptr<ResourceUnpacker> m_unpacker;
    QString m_runFolder; // modes "2" and "3", and mode "1" when the project cannot go beside
    platform::EndCleanup m_runFolderOnEnd;
    platform::EndCleanup m_projectOnEnd;
};

} // namespace velunar::courseware
