#include "shell/platformbridge.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QUrl>

#include <atomic>

#if __has_include("platform/paths.h")
#include "platform/paths.h"
#define VELUNAR_HAS_PATHS 1
#endif
#if __has_include("platform/tempnames.h")
#include "platform/tempnames.h"
#define VELUNAR_HAS_TEMPNAMES 1
#endif
#if __has_include("platform/fileops.h")
#include "platform/fileops.h"
#define VELUNAR_HAS_FILEOPS 1
#endif
#if __has_include("platform/fonts.h")
#include "platform/fonts.h"
#define VELUNAR_HAS_FONTS 1
#endif
#if __has_include("platform/process.h")
#include "platform/process.h"
#define VELUNAR_HAS_PROCESS 1
#endif
#if __has_include("carried/carriedfiles.h")
#include "carried/carriedfiles.h"
#define VELUNAR_HAS_CARRIED 1
#endif

#include <unistd.h>

namespace velunar::editor::shellplatform {

namespace {
#ifndef VELUNAR_HAS_PATHS
QString &programFolderOverride()
{
    static QString folder;
    return folder;
}
#endif
} // namespace

QString programFolder()
{
#ifdef VELUNAR_HAS_PATHS
    return platform::programFolder();
#else
    if (!programFolderOverride().isEmpty())
        return programFolderOverride();
    return QCoreApplication::applicationDirPath();
#endif
}

void setProgramFolderOverride(const QString &folder)
{
#ifdef VELUNAR_HAS_PATHS
    platform::setProgramFolderOverride(folder);
#else
    programFolderOverride() = folder;
#endif
}

QString privateTempFolder()
{
#ifdef VELUNAR_HAS_PATHS
    return platform::privateTempFolder();
#else
    QString base = qEnvironmentVariable("TMPDIR");
    if (base.isEmpty())
        base = QStringLiteral("/tmp");
    const QString folder = base + QStringLiteral("/velunar-%1").arg(getuid());
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
#endif
}

QString newTempName(const QString &folder)
{
#ifdef VELUNAR_HAS_TEMPNAMES
    return platform::newTempName(folder);
#else
    static std::atomic<qint64> counter{0};
    static QElapsedTimer ticks;
    if (!ticks.isValid())
        ticks.start();
    qint64 number = QDateTime::currentMSecsSinceEpoch() + counter++;
    for (;;) {
        const QString name = QString::number(number, 16) + QStringLiteral(".tmp");
        if (!QFileInfo::exists(folder + QLatin1Char('/') + name))
            return name;
        ++number;
    }
#endif
}

bool removeFolderTree(const QString &path)
{
#ifdef VELUNAR_HAS_FILEOPS
    return platform::removeFolderTree(path);
#else
    if (path.isEmpty() || QDir(path).isRoot())
        return false;
    return QDir(path).removeRecursively();
#endif
}

void installFontSubstitutions()
{
#ifdef VELUNAR_HAS_FONTS
    platform::installFontSubstitutions();
#else
    const QStringList song = {QStringLiteral("AR PL UMing CN"),
                              QStringLiteral("Noto Serif CJK SC")};
    const QStringList sans = {QStringLiteral("Noto Sans CJK SC"),
                              QStringLiteral("WenQuanYi Micro Hei")};
    const QStringList kai = {QStringLiteral("AR PL UKai CN")};
    QFont::insertSubstitutions(QStringLiteral("宋体"), song);
    QFont::insertSubstitutions(QStringLiteral("新宋体"), song);
    QFont::insertSubstitutions(QStringLiteral("仿宋"), song);
    QFont::insertSubstitutions(QStringLiteral("黑体"), sans);
    QFont::insertSubstitutions(QStringLiteral("微软雅黑"), sans);
    QFont::insertSubstitutions(QStringLiteral("楷体"), kai);
#endif
}

bool openWithDesktop(const QString &pathOrUrl)
{
#ifdef VELUNAR_HAS_PROCESS
    return platform::openWithDesktop(pathOrUrl);
#else
    const QUrl url =
        pathOrUrl.contains(QLatin1String("://")) ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl);
    return QDesktopServices::openUrl(url);
#endif
}

QByteArray builtinBackground(int n)
{
#ifdef VELUNAR_HAS_CARRIED
    return carriedBackground(n);
#else
    Q_UNUSED(n);
    return {};
#endif
}

} // namespace velunar::editor::shellplatform
