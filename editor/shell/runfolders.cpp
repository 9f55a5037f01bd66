#include "shell/runfolders.h"

#include "shell/platformbridge.h"

#include "platform/runowner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velunar::editor {

QString itemFolderPath()
{
    return shellplatform::programFolder() + QStringLiteral("/item");
}

void ensureItemFolder()
{
    const QString path = itemFolderPath();
    if (!QFileInfo(path).isDir())
        QDir().mkpath(path);
}

QString makeRunTempFolder()
{
    const QString temp = shellplatform::privateTempFolder();
    const QString tempName = shellplatform::newTempName(temp);
    QString path = temp + QLatin1Char('/') + tempName;
    if (path.endsWith(QLatin1String(".tmp")))
        path.chop(4);
    if (!QFileInfo(path).isDir() && QDir().mkpath(path)) {
        // Names this editor, so the folder goes at the next start should it be killed.
        platform::markRunFolder(path);
        for (int n = 1; n <= 12; ++n) {
            QFile file(path + QStringLiteral("/temp%1.jpg").arg(n, 2, 10, QLatin1Char('0')));
            // A failed write leaves the file missing; only the player, which reads it, notices.
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(shellplatform::builtinBackground(n));
        }
    }
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString runTempFolderPath(const QString &name)
{
    return shellplatform::privateTempFolder() + QLatin1Char('/') + name;
}

void removeRunTempFolder(const QString &name)
{
    // A name with a separator or a dot name would point outside this run's folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return;
    shellplatform::removeFolderTree(runTempFolderPath(name));
}

QString playerCopyPath()
{
    return shellplatform::privateTempFolder() + QStringLiteral("/lessonview.dll");
}

void removePlayerCopy()
{
    QFile::remove(playerCopyPath());
}

} // namespace velunar::editor
