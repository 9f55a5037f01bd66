/*
 * Writes a Desktop Entry file on the user's desktop that starts a program, from a shortcut's link
 * name, target, arguments, icon location and description. desktopLauncherFileName makes the file
 * name, quoteExecArgument and escapeValue build the Exec line, and iconValue picks the Icon.
 * Whatever already has the name is removed before writeFileReplacing writes the entry. Window
 * style and hotkey are accepted but not used.
 */
#include "desktoplauncher.h"

#include "fileops.h"
#include "paths.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace velunar::platform {

namespace {

// The escapes of a Desktop Entry string value.
QString escapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // Only a leading space needs the \s escape; a space inside the value is kept as it is.
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u' ' && i == 0)
            out += QStringLiteral("\\s");
        else
            out += c;
    }
    return out;
}

QString iconValue(const QString &iconLocation, bool useIcon)
{
    if (!useIcon || iconLocation.isEmpty())
        return QStringLiteral("application-x-executable");
    // A location such as "app.exe,0" or "icons.dll,-3" ends in an icon index. The index is
    // stripped only when the whole string is not an existing file, so a file really named that way
    // is kept.
    static const QRegularExpression index(QStringLiteral(",-?\\d+$"));
    QString icon = iconLocation;
    if (!QFileInfo::exists(icon))
        icon.remove(index);
    return icon;
}

} // namespace

QString desktopLauncherFileName(const QString &linkName)
{
    QString name = linkName;
    // Either separator counts, and the extension is dropped only when there is a folder part:
    // "C:\Links\Game.lnk" gives "Game" and then "Game.desktop", while a bare "Game.lnk" loses
    // ".lnk" below.
    const qsizetype separator = std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/'));
    if (separator >= 0) {
        name = name.mid(separator + 1);
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot >= 0)
            name.truncate(dot);
    }
    static const QString desktop = QStringLiteral(".desktop");
    static const QString lnk = QStringLiteral(".lnk");
    if (name.endsWith(lnk, Qt::CaseInsensitive))
        name.chop(lnk.size());
    if (!name.endsWith(desktop, Qt::CaseInsensitive))
        name += desktop;
    const QString stem = name.chopped(desktop.size());
    // A name with nothing usable before ".desktop" is refused; for example, a link name of "\"
    // gives ".desktop" with an empty stem.
    if (stem.isEmpty() || stem == QStringLiteral(".") || stem == QStringLiteral(".."))
        return {};
    return name;
}

QString quoteExecArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString escaped;
    bool needsQuotes = argument.isEmpty();
    for (QChar c : argument) {
        if (reserved.contains(c) || c == u'\r')
            needsQuotes = true;
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            escaped += u'\\';
        if (c == u'%')
            escaped += u'%'; // "%%" is a literal percent, not a field code
        escaped += c;
    }
    if (!needsQuotes)
        return escaped;
    return u'"' + escaped + u'"';
}

bool createDesktopShortcut(const QString &linkName, const QString &targetPath,
                           const QString &arguments, const QString &iconLocation, bool useIcon,
                           int windowStyle, const QString &description, const QString &hotkey)
{
    Q_UNUSED(windowStyle);
    Q_UNUSED(hotkey);
    const QString fileName = desktopLauncherFileName(linkName);
    // "/" is the only folder separator of a target here; a backslash is part of a name.
    const qsizetype separator = targetPath.lastIndexOf(u'/');
    // A target without "/" has no folder to work in, so no launcher is made.
    if (fileName.isEmpty() || separator < 0)
        return false;
    // "/bin/app" works in "/bin"; "/app" works in "/".
    const QString workingFolder = separator == 0 ? QStringLiteral("/") : targetPath.left(separator);

    const QString folder = desktopFolder();
    if (!QFileInfo(folder).isDir())
        return false;
    const QString launcherPath = folder + u'/' + fileName;

    // Whatever has the name goes first; a symlink goes as a link, its target is not written.
    const QByteArray native = QFile::encodeName(launcherPath);
    struct stat st;
    // lstat does not follow links, so a link at the name is unlinked itself; a folder at the name,
    // or a failed unlink, ends with false.
    if (::lstat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || ::unlink(native.constData()) != 0)
            return false;
    }

    QStringList command{targetPath};
    // Each part of the split arguments is quoted on its own, so an argument holding spaces stays
    // one argument.
    command += QProcess::splitCommand(arguments);
    QStringList quoted;
    for (const QString &part : std::as_const(command))
        quoted += quoteExecArgument(part);

    QString entry = QStringLiteral("[Desktop Entry]\n"
                                   "Type=Application\n"
                                   "Version=1.0\n");
    // chopped(8) removes ".desktop", leaving the stem as the shown name.
    entry += QStringLiteral("Name=") + escapeValue(fileName.chopped(8)) + u'\n';
    if (!description.isEmpty())
        entry += QStringLiteral("Comment=") + escapeValue(description) + u'\n';
    // The string escapes go on top of the Exec quoting, so one backslash in an argument becomes
    // four in the file, as the two escaping layers of Exec require.
    entry += QStringLiteral("Exec=") + escapeValue(quoted.join(u' ')) + u'\n';
    entry += QStringLiteral("Path=") + escapeValue(workingFolder) + u'\n';
    // Without an icon, or when it is turned off, a generic theme icon name is used.
    entry += QStringLiteral("Icon=") + escapeValue(iconValue(iconLocation, useIcon)) + u'\n';
    entry += QStringLiteral("Terminal=false\n");
    return writeFileReplacing(launcherPath, entry.toUtf8(), true);
}

} // namespace velunar::platform
