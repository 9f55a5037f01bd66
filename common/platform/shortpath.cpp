/*
 * Gives a file whose path has blanks a blank-free alias: a symlink in a per-process folder under
 * privateTempFolder()/links. ownLinksFolder creates that folder with mkdtemp on first use, marks
 * it with markRunFolder and caches its path in a static. removeShortPathLinks deletes the folder
 * and clears the cache under the same mutex. A link is named by the first 20 hex digits of the
 * SHA-256 of the target's absolute path, plus the extension with its blanks stripped. One file
 * therefore maps to the same link for the whole run.
 */
#include "shortpath.h"

#include "fileops.h"
#include "paths.h"
#include "runowner.h"
#include "tempnames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace velunar::platform {

namespace {

bool hasBlank(const QString &text)
{
    for (QChar c : text) {
        if (c.isSpace())
            return true;
    }
    return false;
}

QString withoutBlanks(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (!c.isSpace())
            out += c;
    }
    return out;
}

std::mutex &linksMutex()
{
    static std::mutex m;
    return m;
}

// This process's links folder, once made; empty before.
QString &ownLinks()
{
    static QString folder;
    return folder;
}

QString linksParent(const QString &temp)
{
    return temp + QStringLiteral("/links");
}

// This process's folder inside "links", made and marked on first use.
QString ownLinksFolder(const QString &temp)
{
    std::lock_guard lock(linksMutex());
    QString &folder = ownLinks();
    const QString links = linksParent(temp);
    // The cached folder is reused only while it still exists under the links folder of the current
    // temp folder. Otherwise a new one is made, for example after removeShortPathLinks or when
    // privateTempFolder() has changed.
    if (!folder.isEmpty() && QFileInfo(folder).path() == links && QFileInfo(folder).isDir())
        return folder;
    folder.clear();
    if (!QDir(links).exists() && !QDir().mkdir(links))
        return {};
    QByteArray pattern = QFile::encodeName(links + QStringLiteral("/run-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return {};
    const QString made = QFile::decodeName(pattern);
    // An unmarked folder would never be cleaned up by removeEndedRuns, so it is dropped at once.
    if (!markRunFolder(made)) {
        removeFolderTree(made);
        return {};
    }
    folder = made;
    return folder;
}

} // namespace

void removeShortPathLinks()
{
    std::lock_guard lock(linksMutex());
    QString &folder = ownLinks();
    if (folder.isEmpty())
        return;
    removeFolderTree(folder);
    // Fails while another run still has links in it.
    QDir().rmdir(QFileInfo(folder).path());
    folder.clear();
}

std::optional<QString> shortPath(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return std::nullopt;
    if (!hasBlank(path))
        return path;

    const QString temp = privateTempFolder();
    if (temp.isEmpty())
        return std::nullopt;
    const QString links = ownLinksFolder(temp);
    if (links.isEmpty())
        return std::nullopt;

    const QString target = info.absoluteFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(target.toUtf8(), QCryptographicHash::Sha256).toHex().left(20);
    QString name = QString::fromLatin1(hash);
    const QString suffix = withoutBlanks(info.suffix());
    if (!suffix.isEmpty())
        name += u'.' + suffix;
    const QString link = links + u'/' + name;
    // The temp folder's own path may contain blanks, and then no link inside it can help.
    if (hasBlank(link))
        return std::nullopt;

    // A link that already points at the same target is returned as it is, with no new link made.
    if (QFile::symLinkTarget(link) == target)
        return link;
    // Make the link under a fresh name and rename it into place, so a reader never finds the
    // name missing or pointing elsewhere.
    const QString fresh = links + u'/' + newTempName(links);
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(fresh).constData()) != 0)
        return std::nullopt;
    if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()) != 0) {
        ::unlink(QFile::encodeName(fresh).constData());
        return std::nullopt;
    }
    return link;
}

} // namespace velunar::platform
