#pragma once

#include "configurationblock.h"
#include "platform/endcleanup.h"
#include "resourceunpacker.h"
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

    // Where the resource archive of modes "2" and "3" lies: "item.dat" beside the executable,
    // or the spans of the file that hold the embedded one. A single-file courseware whose
    // archive went in as stored blocks is read in place, without unpacking the configuration.
    QString archiveFile() const;
    QList<ResourceUnpacker::Span> archiveSpans() const;
    // Whether the archive is read from a file of the courseware itself ("item.dat", or the
    // executable's stored blocks) rather than from the unpacked configuration.
    bool archiveInPlace() const;
    // Removes the unpacked configuration once nothing is read from it any more.
    void releaseBlock();
    // What this courseware may still unpack; for an unpacker of its archive.
    UnpackBudget *budget() const { return &m_budget; }

    // Copies the embedded archive (mode "3") to `out`.
    bool copyArchive(QIODevice &out, QString *error = nullptr) const;
    // Writes the project bytes to `filePath`, byte for byte.
    bool writeProject(const QString &filePath, QString *error = nullptr) const;
    // Fills `folder` with the resources of the file's mode: "1" copies the regular files of the
    // folder "item" next to the executable (none there: `folder` stays empty), "2" unpacks
    // "item.dat" next to it, "3" unpacks the embedded archive; both within the budget.
    bool placeResources(const QString &folder, QString *error = nullptr) const;

private:
    // The single-file fast path: inflates only the fields before the archive and finds the
    // stored blocks that hold it. False (nothing changed) for any other form.
    bool openInPlace(QIODevice &file, qint64 start, qint64 size);

    QString m_path;
    QString m_error;
    Configuration m_configuration;
    platform::EndCleanup m_blockOnEnd; // removes the block's folder if a signal ends the program
    // The block lies in a folder of its own that names this process, so that the next start
    // removes it should this run be killed.
    std::unique_ptr<QTemporaryDir> m_blockFolder;
    std::unique_ptr<QTemporaryFile> m_block; // the unpacked configuration block
    qint64 m_archiveOffset = 0;
    // The embedded archive read in place in the executable (stored blocks); empty when the
    // configuration was unpacked into m_block.
    QList<ResourceUnpacker::Span> m_archiveInPlace;
    UnpackBudget::FreeSpace m_freeSpace;
    // What this courseware has unpacked so far, against its size; placing the resources adds
    // to it.
    mutable UnpackBudget m_budget;
};

} // namespace velunar::courseware
