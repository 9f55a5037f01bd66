/*
 * Finds the desktop file id of the application that opens a kind of file, by the freedesktop
 * rules. defaultApplicationFor() and defaultApplicationForMimeType() build a list of type names
 * and hand it to lookUpFirst(). That function scans the installed .desktop entries and reads every
 * mimeapps.list once, then asks lookUp() for each name in turn until one yields an id. lookUp()
 * tries Default Applications, then Added Associations, then each installed entry's own MimeType
 * list, honouring Removed Associations. Environment and files are read afresh on each call;
 * nothing is cached.
 */
#include "mimeapps.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QSet>
#include <QStringList>

namespace velunar::platform {

namespace {

// The variable counts only when absolute; a relative or unset value such as "share" gives home +
// "/" + fallback.
QString homeFolder(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return value.startsWith(u'/') ? value : QDir::homePath() + u'/' + fallback;
}

// An unset or empty variable uses the fallback; entries that are not absolute are dropped, so
// "/a:rel::/b" gives "/a" and "/b".
QStringList folderList(const char *variable, const QString &fallback)
{
    QStringList folders;
    const QString value = qEnvironmentVariable(variable);
    for (const QString &folder : (value.isEmpty() ? fallback : value).split(u':')) {
        if (folder.startsWith(u'/'))
            folders += folder;
    }
    return folders;
}

QStringList applicationFolders()
{
    // The user's folder comes first so its entries outrank the system's.
    QStringList folders{homeFolder("XDG_DATA_HOME", QStringLiteral(".local/share"))};
    folders += folderList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (QString &folder : folders)
        folder += QStringLiteral("/applications");
    return folders;
}

// mimeapps.list files, most important first.
QStringList mimeappsLists()
{
    // Order of importance: config home, config dirs, then the application folders (user first,
    // then system).
    QStringList files{homeFolder("XDG_CONFIG_HOME", QStringLiteral(".config"))};
    files += folderList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    files += applicationFolders();
    for (QString &file : files)
        file += QStringLiteral("/mimeapps.list");
    return files;
}

// Group name -> key -> value of a freedesktop key file (UTF-8, "#" comments).
using KeyFile = QHash<QString, QHash<QString, QString>>;

// An unreadable file gives an empty result; keys met before any group header land under the empty
// group name.
KeyFile readKeyFile(const QString &path)
{
    KeyFile groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return groups;
    QString group;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // A repeated key keeps its first value; a line with no "=" or starting with "=" is
        // skipped.
        if (eq > 0 && !groups[group].contains(line.left(eq).trimmed()))
            groups[group][line.left(eq).trimmed()] = line.mid(eq + 1).trimmed();
    }
    return groups;
}

QStringList listValue(const QString &value)
{
    // "a.desktop;b.desktop;" gives two ids; the empty piece after the last ";" is dropped.
    return value.split(u';', Qt::SkipEmptyParts);
}

struct Application {
    QStringList mimeTypes;
};

// Installed applications by desktop file id ("sub/app.desktop" has the id "sub-app.desktop");
// an id found in a more important folder hides the same id further down, and a hidden entry
// counts as removed.
QHash<QString, Application> installedApplications(QStringList *order)
{
    QHash<QString, Application> apps;
    QSet<QString> seen;
    for (const QString &folder : applicationFolders()) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files += it.next();
        // Sorting fixes the order within a folder, which decides which entry claims a shared id.
        files.sort();
        for (const QString &file : std::as_const(files)) {
            // For folder "/usr/share/applications" and file ".../kde/app.desktop" this gives
            // "kde-app.desktop".
            const QString id = file.mid(folder.size() + 1).replace(u'/', u'-');
            if (seen.contains(id))
                continue;
            // A hidden entry still marks its id as seen, so it hides the same id in less important
            // folders.
            seen.insert(id);
            const KeyFile entry = readKeyFile(file);
            const auto group = entry.value(QStringLiteral("Desktop Entry"));
            if (group.value(QStringLiteral("Hidden")) == QStringLiteral("true"))
                continue;
            apps.insert(id, {listValue(group.value(QStringLiteral("MimeType")))});
            // The hash keeps no order, so the folder order is recorded separately for the final
            // fallback.
            order->append(id);
        }
    }
    return apps;
}

QString lookUp(const QString &mimeType, const QHash<QString, Application> &apps,
               const QStringList &order, const QList<KeyFile> &lists)
{
    QSet<QString> removed;
    // Defaults first, file by file; removals of a more important file apply further down.
    for (const KeyFile &list : lists) {
        for (const QString &id :
             listValue(list.value(QStringLiteral("Default Applications")).value(mimeType))) {
            // A removal listed in the same file does not block that file's own default, since
            // removals are added only after its defaults are checked.
            if (apps.contains(id) && !removed.contains(id))
                return id;
        }
        for (const QString &id :
             listValue(list.value(QStringLiteral("Removed Associations")).value(mimeType)))
            removed.insert(id);
    }
    // Removals are gathered anew for the added associations.
    removed.clear();
    for (const KeyFile &list : lists) {
        for (const QString &id :
             listValue(list.value(QStringLiteral("Added Associations")).value(mimeType))) {
            if (apps.contains(id) && !removed.contains(id))
                return id;
        }
        for (const QString &id :
             listValue(list.value(QStringLiteral("Removed Associations")).value(mimeType)))
            removed.insert(id);
    }
    // Here removed holds the removals of every file, so any of them bars an entry's own MimeType
    // claim.
    for (const QString &id : order) {
        if (!removed.contains(id) && apps.value(id).mimeTypes.contains(mimeType))
            return id;
    }
    return {};
}

QString lookUpFirst(const QStringList &mimeTypes)
{
    QStringList order;
    // Entries and lists are read once and shared by every name tried.
    const QHash<QString, Application> apps = installedApplications(&order);
    QList<KeyFile> lists;
    for (const QString &file : mimeappsLists())
        lists += readKeyFile(file);
    for (const QString &mimeType : mimeTypes) {
        const QString id = lookUp(mimeType, apps, order, lists);
        if (!id.isEmpty())
            return id;
    }
    return {};
}

} // namespace

QString defaultApplicationFor(const QString &path)
{
    // Matching by extension alone means the file need not exist.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return {};
    QStringList names{type.name()};
    names += type.aliases();
    names += type.allAncestors();
    // The generic binary type is an ancestor of most types, so leaving it in would let any
    // application claiming it win.
    names.removeAll(QStringLiteral("application/octet-stream"));
    return lookUpFirst(names);
}

QString defaultApplicationForMimeType(const QString &mimeType)
{
    if (mimeType.isEmpty())
        return {};
    return lookUpFirst({mimeType});
}

} // namespace velunar::platform
