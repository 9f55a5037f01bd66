#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace velunar::document {
class Lesson;
}

namespace velunar::editor {

// The recovery files of modified projects, in the "recovery" folder of the user's data folder.
// Each editor process keeps at most one: "<pid>.epm", the project in its on-disk form, and
// "<pid>.json" beside it naming the project's own path and the writing process (its id and start
// time, so a process id the system has handed on does not pass for the writer). A project file
// is never written here and a recovery file never replaces one.
class RecoveryFiles {
public:
    struct Entry {
        QString projectFile;  // the saved lesson
        QString infoFile;     // the writer and the original path
        QString originalPath; // the project file, or the bare name of a new project
        QDateTime written;
    };

    // The folder: the user's data folder + "/recovery" (created on demand, mode 0700).
    static QString defaultFolder();
    explicit RecoveryFiles(const QString &folder = defaultFolder());

    QString folder() const { return m_folder; }
    // This process's recovery file.
    QString ownProjectFile() const;
    QString ownInfoFile() const;

    // Writes the lesson as this process's recovery file, each file replaced in one step. False
    // when it could not be written (the previous recovery file then stays as it was).
    bool write(const document::Lesson &lesson, const QString &originalPath) const;
    // Removes this process's recovery file, if any.
    void removeOwn() const;
    bool hasOwn() const;

    // The recovery files of editors that ended without removing theirs (killed or crashed),
    // oldest first. Those of editors still running are left out; an information file whose
    // project file is missing (a writer killed between the two writes) is removed.
    QList<Entry> leftBehind() const;
    static void remove(const Entry &entry);

private:
    QString m_folder;
};

} // namespace velunar::editor
