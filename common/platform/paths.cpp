#include "paths.h"

#include "carriedruntime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace velunar::platform {

namespace {

std::mutex &overrideMutex()
{
    static std::mutex m;
    return m;
}

QString &overrideFolder()
{
    static QString folder;
    return folder;
}

QString withoutTrailingSlash(const QString &path)
{
    QString p = QDir::cleanPath(path);
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are invalid
// and ignored), else the fallback under the home folder.
QString xdgFolder(const char *variable, const QString &fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (value.startsWith(u'/'))
        return withoutTrailingSlash(value);
    return withoutTrailingSlash(QDir::homePath() + u'/' + fallbackUnderHome);
}

QString configHome()
{
    return xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

bool isWritableFolder(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder);
    return ::access(native.constData(), W_OK | X_OK) == 0;
}

enum class FolderCheck { Ok, Missing, ReplaceableByUs, Foreign };

// Opens the folder without following a symlink and checks it from the open descriptor, so the
// checks and the mode fix apply to the very folder that was looked at.
FolderCheck checkPrivateFolder(const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT ? FolderCheck::Missing : FolderCheck::Foreign;
    if (st.st_uid != ::getuid())
        return FolderCheck::Foreign;
    if (!S_ISDIR(st.st_mode))
        return FolderCheck::ReplaceableByUs;

    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return FolderCheck::Foreign;
    FolderCheck result = FolderCheck::Foreign;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) {
        if ((st.st_mode & 07777) == 0700 || ::fchmod(fd, 0700) == 0)
            result = FolderCheck::Ok;
    }
    ::close(fd);
    return result;
}

bool ensurePrivateFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // A few rounds cover a folder that another process of ours creates at the same moment.
    for (int round = 0; round < 3; ++round) {
        switch (checkPrivateFolder(path)) {
        case FolderCheck::Ok:
            return true;
        case FolderCheck::Foreign:
            return false;
        case FolderCheck::ReplaceableByUs:
            if (::unlink(path.constData()) != 0 && errno != ENOENT)
                return false;
            [[fallthrough]];
        case FolderCheck::Missing:
            if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
                return false;
            break;
        }
    }
    return checkPrivateFolder(path) == FolderCheck::Ok;
}

// velunar-<uid> and velunar-<uid>.1 to .15.
constexpr int kUsualNames = 16;
// Names a fresh private folder to the processes this one starts.
constexpr char kFreshFolderVariable[] = "VELUNAR_TEMP_FOLDER";

// $XDG_RUNTIME_DIR when it can be trusted: absolute, a real folder (no link), ours, and closed
// to everyone else.
QString runtimeFolder()
{
    const QString value = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!value.startsWith(u'/'))
        return {};
    const QString folder = withoutTrailingSlash(value);
    struct stat st;
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return {};
    return folder;
}

void removeFreshFolderIfEmpty();

// The folder made by freshPrivateFolder(); removed at exit when the run has left it empty.
QString &freshFolder()
{
    static QString folder;
    return folder;
}

QString freshPrivateFolder(const QString &base, const QString &name)
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (!freshFolder().isEmpty() && QFileInfo(freshFolder()).path() == base &&
        checkPrivateFolder(QFile::encodeName(freshFolder())) == FolderCheck::Ok)
        return freshFolder();
    // mkdtemp makes the folder new, with mode 0700, under a name nobody could have prepared.
    QByteArray pattern = QFile::encodeName(base + u'/' + name + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return {};
    const bool first = freshFolder().isEmpty();
    freshFolder() = QFile::decodeName(pattern);
    if (first)
        std::atexit(removeFreshFolderIfEmpty);
    qputenv(kFreshFolderVariable, pattern);
    return freshFolder();
}

void removeFreshFolderIfEmpty()
{
    if (!freshFolder().isEmpty())
        ::rmdir(QFile::encodeName(freshFolder()).constData());
}

// One XDG_DESKTOP_DIR="..." value: "$HOME/..." or an absolute path, with shell escapes.
QString desktopDirValue(QStringView raw)
{
    QStringView v = raw.trimmed();
    if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
        v = v.mid(1, v.size() - 2);
    QString value;
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == u'\\' && i + 1 < v.size())
            ++i;
        value += v[i];
    }
    const QString home = QDir::homePath();
    if (value.startsWith(QLatin1String("$HOME")))
        value = home + value.mid(5);
    else if (value.startsWith(QLatin1String("${HOME}")))
        value = home + value.mid(7);
    if (!value.startsWith(u'/'))
        return {};
    return withoutTrailingSlash(value);
}

} // namespace

QString programFolder()
{
    {
        std::lock_guard lock(overrideMutex());
        if (!overrideFolder().isEmpty())
            return overrideFolder();
    }
    const QString folder = executableFolder();
    if (isWritableCopy(folder))
        return folder;
    const QString data =
        xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/velunar");
    QDir().mkpath(data);
    return data;
}

bool isWritableCopy(const QString &executableFolder)
{
    return !executableFolder.isEmpty() && isWritableFolder(executableFolder) &&
           !QFileInfo::exists(executableFolder + QStringLiteral("/../share/velunar/packaged"));
}

bool isWritableCopy()
{
    return isWritableCopy(executableFolder());
}

QString userDataFolder()
{
    const QString folder =
        xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/velunar");
    if (!QDir(folder).exists() && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

void setProgramFolderOverride(const QString &folder)
{
    std::lock_guard lock(overrideMutex());
    overrideFolder() = folder.isEmpty() ? QString() : withoutTrailingSlash(folder);
}

QString executablePath()
{
    // Started from a carried runtime, the running binary is the unpacked player; the program
    // the reader started is the file the launcher names.
    const QString started = CarriedRuntime::programFile();
    return started.isEmpty() ? QFile::symLinkTarget(QStringLiteral("/proc/self/exe")) : started;
}

QString executableFolder()
{
    const QString exe = executablePath();
    if (exe.isEmpty())
        return {};
    return withoutTrailingSlash(QFileInfo(exe).absolutePath());
}

QString privateTempFolder()
{
    // A $TMPDIR that names no folder is ignored, as the C library's temporary files do.
    QString base = withoutTrailingSlash(QDir::tempPath());
    if (!QFileInfo(base).isDir())
        base = QStringLiteral("/tmp");
    const QString name = QStringLiteral("velunar-%1").arg(::getuid());
    // A fresh folder made by a parent process (the editor for the preview it starts) comes
    // first, so both settle on one folder.
    const QString handedDown = qEnvironmentVariable(kFreshFolderVariable);
    if (QFileInfo(handedDown).path() == base &&
        QFileInfo(handedDown).fileName().startsWith(name + u'-') &&
        checkPrivateFolder(QFile::encodeName(handedDown)) == FolderCheck::Ok)
        return handedDown;
    for (int i = 0; i < kUsualNames; ++i) {
        const QString folder = base + u'/' + (i == 0 ? name : name + QStringLiteral(".%1").arg(i));
        if (ensurePrivateFolder(folder))
            return folder;
    }
    // Every usual name is held by someone else: the session's runtime folder, which only we
    // can enter, or else a folder under a fresh random name.
    const QString runtime = runtimeFolder();
    if (!runtime.isEmpty() && ensurePrivateFolder(runtime + QStringLiteral("/velunar")))
        return runtime + QStringLiteral("/velunar");
    return freshPrivateFolder(base, name);
}

QString sharedInstallInfoFile()
{
    const QString config = configHome();
    if (!QFileInfo::exists(config)) {
        QDir().mkpath(config);
        QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return config + QStringLiteral("/orinthtech.ini");
}

QString desktopFolder()
{
    QString desktop;
    QFile dirs(configHome() + QStringLiteral("/user-dirs.dirs"));
    if (dirs.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&dirs);
        QString line;
        while (in.readLineInto(&line)) {
            const QStringView t = QStringView(line).trimmed();
            if (t.startsWith(QLatin1String("XDG_DESKTOP_DIR="))) // the last assignment wins
                desktop = desktopDirValue(t.mid(16));
        }
    }
    if (desktop.isEmpty())
        desktop = withoutTrailingSlash(QDir::homePath() + QStringLiteral("/Desktop"));
    return desktop;
}

QString executableSuffix()
{
    return {};
}

} // namespace velunar::platform
