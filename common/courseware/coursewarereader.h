#pragma once

#include "configurationblock.h"
#include "platform/endcleanup.h"
#include "unpackbudget.h"

#include <QString>

#include <memory>

class QTemporaryDir;

class QIODevice;
class QTemporaryFile;

namespace velunar::courseware {

// Reads the configuration of a courseware executable and places what the player needs at
// start: the project file and the resource folder of the file's mode. The file is scanned in
// chunks and the configuration is unpacked into a temporary file, so even a large single-file
// courseware is never held in memory whole. What is unpacked, the configuration and the
// resources together, is bounded by the courseware's size and the free space (UnpackBudget).
class CoursewareReader {
public:
    enum class Status {
        Ok,
        NotCourseware,        // no separator block in the file
        ConfigurationDamaged, // no trailer, or the configuration does not unpack or parse
    };

    CoursewareReader();
    ~CoursewareReader();
    CoursewareReader(const CoursewareReader &) = delete;
    CoursewareReader &operator=(const CoursewareReader &) = delete;

    // Unpacking is bounded by an UnpackBudget over the courseware's size. A test can give the
    // free space it measures; before open().
    void setFreeSpace(UnpackBudget::FreeSpace freeSpace) { m_freeSpace = std::move(freeSpace); }

    Status open(const QString &executablePath);
    QString errorString() const { return m_error; }

    QString executablePath() const { return m_path; }
    QString executableFolder() const;
    const Configuration &configuration() const { return m_configuration; }

    // Copies the embedded archive (mode "3") to `out`.
    bool copyArchive(QIODevice &out, QString *error = nullptr) const;
    // Writes the project bytes to `filePath`, byte for byte.
    bool writeProject(const QString &filePath, QString *error = nullptr) const;
    // Fills `folder` with the resources of the file's mode: "1" copies the regular files of the
    // folder "item" next to the executable (none there: `folder` stays empty), "2" unpacks
    // "item.dat" next to it, "3" unpacks the embedded archive; both within the budget.
    bool placeResources(const QString &folder, QString *error = nullptr) const;

private:
    QString m_path;
    QString m_error;
    Configuration m_configuration;
    platform::EndCleanup m_blockOnEnd; // removes the block's folder if a signal ends the program
    // The block lies in a folder of its own that names this process, so that the next start
    // removes it should this run be killed.
    std::unique_ptr<QTemporaryDir> m_blockFolder;
    std::unique_ptr<QTemporaryFile> m_block; // the unpacked configuration block
    qint64 m_archiveOffset = 0;
    UnpackBudget::FreeSpace m_freeSpace;
    // What this courseware has unpacked so far, against its size; placing the resources adds
    // to it.
    mutable UnpackBudget m_budget;
};

} // namespace velunar::courseware
