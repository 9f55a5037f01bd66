/*
 * Wraps another prompter and gives file and folder dialogs a remembered starting folder. Before a
 * dialog opens, its starting folder is taken from the settings entry for its file kind, which
 * comes from its filter. After a non-empty choice, that choice's folder is stored back. All other
 * prompts pass straight through.
 */
#include "shell/foldermemoryprompter.h"

#include "settings/settings.h"
#include "ui/filefilter.h"

#include <QDir>
#include <QFileInfo>

namespace velunar::editor {

namespace {

// Folder browsers keep theirs under a kind of their own.
const QString folderKind = QStringLiteral("目录");

// A slash of either kind means the name carries its own folder, not just a bare file name.
bool namesFolder(const QString &fileName)
{
    return fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'));
}

} // namespace

ui::Prompter::FileDialog FolderMemoryPrompter::withRememberedFolder(const FileDialog &dialog)
{
    FileDialog shown = dialog;
    // Example: a fileName of "D:/work/pic.png" with D:/work present leaves the dialog as given,
    // and the remembered folder is not used.
    if (namesFolder(dialog.fileName) && QFileInfo(dialog.fileName).absoluteDir().exists())
        return shown;
    const QString folder = settings::lastFolder(ui::fileKindOfFilter(dialog.filter));
    // A remembered folder that no longer exists is ignored, so the dialog keeps its own start.
    if (!folder.isEmpty() && QDir(folder).exists())
        shown.initialFolder = folder;
    return shown;
}

void FolderMemoryPrompter::remember(const FileDialog &dialog, const QString &chosen)
{
    if (chosen.isEmpty())
        return;
    // Stores the folder that contains the chosen file, not the file itself. A cancelled dialog
    // returns an empty string and stores nothing.
    settings::setLastFolder(ui::fileKindOfFilter(dialog.filter), QFileInfo(chosen).absolutePath());
}

QString FolderMemoryPrompter::openFile(const FileDialog &dialog)
{
    const QString chosen = m_inner.openFile(withRememberedFolder(dialog));
    remember(dialog, chosen);
    return chosen;
}

QString FolderMemoryPrompter::saveFile(const FileDialog &dialog)
{
    const QString chosen = m_inner.saveFile(withRememberedFolder(dialog));
    remember(dialog, chosen);
    return chosen;
}

QString FolderMemoryPrompter::browseFolder(const QString &title, const QString &initialFolder,
                                           QWidget *owner)
{
    QString start = initialFolder;
    const QString remembered = settings::lastFolder(folderKind);
    // A starting folder given by the caller wins. The remembered one is used only when none is
    // given and it still exists.
    if (start.isEmpty() && !remembered.isEmpty() && QDir(remembered).exists())
        start = remembered;
    const QString chosen = m_inner.browseFolder(title, start, owner);
    if (!chosen.isEmpty())
        settings::setLastFolder(folderKind, chosen);
    return chosen;
}

} // namespace velunar::editor
