#pragma once

#include <QString>

namespace velunar::courseware {

class CoursewareReader;

// The files a packaged player works with while it runs: the project written out as
// "a7211_.epm" and the resource folder. Mode "1" writes the project next to the executable and
// reads the resources from the folder "item" beside it; modes "2" and "3" make a fresh folder
// "item" in a run folder of their own under the private temporary folder (so two coursewares
// running at once never share or delete each other's files) and write the project and the
// unpacked resources there. cleanUp() (also run by the destructor) removes what was made.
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
    QString m_projectPath;
    QString m_resourceFolder;
    QString m_runFolder; // modes "2" and "3"
};

} // namespace velunar::courseware
