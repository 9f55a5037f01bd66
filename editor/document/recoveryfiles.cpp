/*
 * Writes and finds recovery files named by process id. write puts the information file and then
 * the project file, each through an atomic file. leftBehind scans the folder for other processes'
 * information files, keeps those whose writer no longer runs, and pairs each with its project
 * file. Incomplete pairs are removed along the way, and the rest come back oldest first.
 */
#include "document/recoveryfiles.h"

#include "document/lessonio.h"
#include "platform/atomicfile.h"
#include "platform/paths.h"
#include "platform/runowner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace velunar::editor {

namespace {

// A recovery file is a small project; a larger information file is no information file of ours.
constexpr qint64 maxInfoBytes = 64 * 1024;

bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    platform::AtomicFile file(path);
    file.setPermissions(0600);
    if (!file.open())
        return false;
    // A short write cancels, so whatever file is already at path stays and no partial file
    // replaces it.
    if (file.write(bytes) != bytes.size()) {
        file.cancel();
        return false;
    }
    return file.commit();
}

qint64 ownPid()
{
    return QCoreApplication::applicationPid();
}

} // namespace

QString RecoveryFiles::defaultFolder()
{
    return platform::userDataFolder() + QStringLiteral("/recovery");
}

RecoveryFiles::RecoveryFiles(const QString &folder) : m_folder(folder) {}

QString RecoveryFiles::ownProjectFile() const
{
    // For example, process 4242 writes "<folder>/4242.epm" and "<folder>/4242.json".
    return m_folder + QStringLiteral("/%1.epm").arg(ownPid());
}

QString RecoveryFiles::ownInfoFile() const
{
    return m_folder + QStringLiteral("/%1.json").arg(ownPid());
}

bool RecoveryFiles::write(const document::Lesson &lesson, const QString &originalPath) const
{
    if (!QDir(m_folder).exists()) {
        if (!QDir().mkpath(m_folder))
            return false;
        // Permissions are set only on a folder made here; an existing folder keeps its own.
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The information first: a writer killed between the two writes leaves an information file
    // without a project, which is dropped, never a project without its path.
    QJsonObject info;
    info.insert(QStringLiteral("path"), originalPath);
    info.insert(QStringLiteral("pid"), ownPid());
    // The start time is stored as a decimal string, and leftBehind reads it back with toULongLong;
    // an absent value reads as 0.
    info.insert(QStringLiteral("started"), QString::number(platform::processStartTime(ownPid())));
    if (!writeAtomically(ownInfoFile(), QJsonDocument(info).toJson(QJsonDocument::Compact)))
        return false;
    return writeAtomically(ownProjectFile(), document::LessonIO::toBytes(lesson));
}

void RecoveryFiles::removeOwn() const
{
    QFile::remove(ownProjectFile());
    QFile::remove(ownInfoFile());
}

bool RecoveryFiles::hasOwn() const
{
    return QFileInfo::exists(ownProjectFile());
}

QList<RecoveryFiles::Entry> RecoveryFiles::leftBehind() const
{
    QList<Entry> entries;
    const QDir dir(m_folder);
    const QFileInfoList infos =
        dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo &infoFile : infos) {
        bool numbered = false;
        const qint64 pid = infoFile.completeBaseName().toLongLong(&numbered);
        // Files not named by a number, this process's own file and any file over maxInfoBytes are
        // skipped before reading.
        if (!numbered || pid == ownPid() || infoFile.size() > maxInfoBytes)
            continue;
        QFile file(infoFile.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject info = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        const quint64 started = info.value(QStringLiteral("started")).toString().toULongLong();
        // The pid inside must match the file name, and a writer still running, by pid and start
        // time, keeps its files out of the list.
        if (info.value(QStringLiteral("pid")).toInteger() != pid ||
            platform::runIsAlive(pid, started))
            continue;
        Entry entry;
        entry.infoFile = infoFile.filePath();
        entry.projectFile = dir.filePath(infoFile.completeBaseName() + QStringLiteral(".epm"));
        entry.originalPath = info.value(QStringLiteral("path")).toString();
        const QFileInfo project(entry.projectFile);
        // A missing or linked project file, or no original path, leaves the pair of no use, so
        // both files are deleted.
        if (!project.isFile() || project.isSymLink() || entry.originalPath.isEmpty()) {
            remove(entry);
            continue;
        }
        entry.written = project.lastModified();
        entries.append(entry);
    }
    // written is the project file's modification time, so the list runs from the oldest write.
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.written < b.written; });
    return entries;
}

void RecoveryFiles::remove(const Entry &entry)
{
    QFile::remove(entry.projectFile);
    QFile::remove(entry.infoFile);
}

} // namespace velunar::editor
