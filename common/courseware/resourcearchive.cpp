/*
 * Writes a resource archive through ZipWriter into a temporary file that is renamed over the
 * target only once complete, and unpacks an archive by handing the file, or a byte range of it, to
 * ResourceUnpacker. The folder form collects every file below the folder, sorted by relative name,
 * and passes the list to the list form. The path form of unpacking calls the range form with the
 * whole file.
 */
#include "resourcearchive.h"

#include "resourceunpacker.h"
#include "text/gbk.h"
#include "unpackbudget.h"
#include "zipwriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <zip.h>

#include <cstdio>
#include <optional>

namespace velunar::courseware {

namespace {

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool writeResourceArchive(const QString &folder, const QString &archivePath,
                          const std::function<void(int)> &progress, QString *error)
{
    // Absolute, so that the names below it come out relative even for a relative folder.
    const QDir root(QFileInfo(folder).absoluteFilePath());
    if (!root.exists())
        return fail(error, QStringLiteral("no resource folder %1").arg(folder));
    QStringList names;
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(root.relativeFilePath(it.next()));
    // Sorted so that the same folder always yields the same entry order.
    names.sort();
    QList<ZipWriter::File> files;
    for (const QString &name : std::as_const(names))
        files.append({name, root.filePath(name)});

    return writeResourceArchive(files, archivePath, progress, error);
}

bool writeResourceArchive(const QList<ZipWriter::File> &files, const QString &archivePath,
                          const std::function<void(int)> &progress, QString *error)
{
    // Written under a temporary name beside the archive and renamed when complete, so an
    // existing archive is replaced only by a whole one.
    QTemporaryFile out(archivePath + QStringLiteral(".XXXXXX"));
    if (!out.open())
        return fail(error,
                    QStringLiteral("cannot create %1: %2").arg(archivePath, out.errorString()));
    ZipWriter writer(out);
    int last = -1;
    if (progress) {
        writer.setProgressHandler([&progress, &last](qint64 done, qint64 total) {
            // Example: 150 of 600 bytes done is 25 percent; an empty total counts as 100. Each
            // percentage is reported only once.
            const int percent = total > 0 ? int(done * 100 / total) : 100;
            if (percent != last) {
                last = percent;
                progress(percent);
            }
        });
    }
    QString problem;
    if (!writer.write(files, &problem))
        return fail(error, QStringLiteral("cannot write %1: %2").arg(archivePath, problem));
    // Write errors buffered in the temporary file show up here, before the rename could put a bad
    // archive in place.
    if (!out.flush() || out.error() != QFileDevice::NoError)
        return fail(error,
                    QStringLiteral("cannot write %1: %2").arg(archivePath, out.errorString()));
    // Owner read-write and read for everyone else, set before the rename so that the archive
    // appears with these permissions rather than the temporary file's owner-only ones.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::ReadOther);
    out.close();
    if (std::rename(QFile::encodeName(out.fileName()).constData(),
                    QFile::encodeName(archivePath).constData()) != 0)
        return fail(error, QStringLiteral("cannot write %1").arg(archivePath));
    // After the rename the temporary name no longer exists. On every earlier failure, autoremove
    // deletes the partial file.
    out.setAutoRemove(false);
    // Guarantees a final 100 even when the last handler call reported less.
    if (progress && last != 100)
        progress(100);
    return true;
}

bool unpackResourceArchive(const QString &archivePath, const QString &targetFolder, QString *error,
                           UnpackBudget *budget)
{
    return unpackResourceArchive(archivePath, 0, -1, targetFolder, error, budget);
}

bool unpackResourceArchive(const QString &filePath, qint64 offset, qint64 length,
                           const QString &targetFolder, QString *error, UnpackBudget *budget)
{
    // A length of -1 reaches to the end of the file.
    const qint64 size = length >= 0 ? length : QFileInfo(filePath).size() - offset;
    ResourceUnpacker unpacker(filePath, {{offset, qMax<qint64>(size, 0)}}, targetFolder, budget);
    // open validates every entry and creates the folders before unpackAll writes any file.
    return unpacker.open(error) && unpacker.unpackAll(error);
}

} // namespace velunar::courseware
