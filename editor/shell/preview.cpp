/*
 * Shows the project in the player program. previewFile picks the project file or writes a
 * temporary copy. writePlayerCopy writes the carried player bytes into the run's temporary folder,
 * or into playerCopyPath when that folder is unknown. runPreview then starts the player with the
 * file, the run temp folder name and the page, and afterwards removes a temporary copy. The
 * process runner is a function-local static that tests replace through setPlayerProcessRunner;
 * when it is empty, runPlayerAndWait is used.
 */
#include "shell/preview.h"

#include "carried/carriedfiles.h"
#include "document/lessonio.h"
#include "platform/fileops.h"
#include "platform/tempnames.h"
#include "session/editorstate.h"
#include "shell/commanddispatcher.h"
#include "shell/runfolders.h"
#include "ui/prompter.h"

#include <QEventLoop>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QProcess>

namespace velunar::editor {

namespace {

const QString playerCopyName = QStringLiteral("lessonview.dll");

PlayerProcessRunner &processRunner()
{
    // Empty until setPlayerProcessRunner stores a runner.
    static PlayerProcessRunner runner;
    return runner;
}

std::optional<QString> saveTemporaryCopy(EditorState &state, const QString &failure, QWidget *owner)
{
    // An empty temporary path counts as a failed save and gets the same message.
    const QString path = platform::newTempPath();
    if (!path.isEmpty() && document::LessonIO::save(state.lesson, path))
        return path;
    // Without a prompter the failure passes silently.
    if (state.prompter)
        state.prompter->message(
            {failure, QString(), ui::Prompter::Icon::Error, ui::Prompter::Buttons::Ok, owner});
    return std::nullopt;
}

void runPreview(EditorState &state, int page, QWidget *owner)
{
    // A failed temporary save has already shown its message.
    const std::optional<QString> file = previewFile(state, owner);
    if (!file)
        return;
    // A failure to write or start the player ends the command without a message.
    const QString program = writePlayerCopy(state);
    if (program.isEmpty())
        return;
    // The order is fixed: file, run temp folder name, start page.
    const QStringList arguments{*file, state.runTempFolderName, QString::number(page)};
    const PlayerProcessRunner &runner = processRunner();
    if (runner)
        runner(program, arguments);
    else
        runPlayerAndWait(program, arguments);
    // The temporary copy has served once the player has ended; it would only pile up.
    if (*file != state.projectPath)
        QFile::remove(*file);
}

} // namespace

int runPlayerAndWait(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop,
                     [&loop](QProcess::ProcessError error) {
                         // Only a failure to start ends the loop from here. A crash or normal end
                         // arrives through finished.
                         if (error == QProcess::FailedToStart)
                             loop.quit();
                     });
    process.start();
    // A timeout of -1 waits without limit for the start to succeed or fail.
    if (!process.waitForStarted(-1))
        return -1;
    // Paint and timer events go on, so the editor's windows stay drawn; the reader's clicks
    // and keys wait until the preview has ended.
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A crashed player reports -1, like one that never started.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void setPlayerProcessRunner(PlayerProcessRunner runner)
{
    processRunner() = std::move(runner);
}

std::optional<QString> previewFile(EditorState &state, QWidget *owner)
{
    // Pending edits always go to a temporary copy, so previewing never writes the project file.
    if (state.isModified())
        return saveTemporaryCopy(state, QStringLiteral("保存项目到临时文件失败!无法进行预览。"),
                                 owner);
    // Saved and unchanged: the player reads the project file itself.
    if (QFileInfo(state.projectPath).isFile())
        return state.projectPath;
    // A new project that has never been saved gets its own failure text.
    return saveTemporaryCopy(state, QStringLiteral("保存新建项目到临时文件失败!无法进行预览。"),
                             owner);
}

QString playerCopyFile(const EditorState &state)
{
    // An empty run folder name, or a run folder that is not an existing directory, falls back to
    // playerCopyPath().
    const QString runFolder =
        state.runTempFolderName.isEmpty() ? QString() : runTempFolderPath(state.runTempFolderName);
    if (!runFolder.isEmpty() && QFileInfo(runFolder).isDir())
        return runFolder + QLatin1Char('/') + playerCopyName;
    return playerCopyPath();
}

QString writePlayerCopy(const EditorState &state)
{
    // Always the carried bytes: a file found under that name may hold anything.
    const QString path = playerCopyFile(state);
    const QByteArray program = carriedPlayerProgram();
    // Empty carried bytes count as a failure, like a failed write.
    if (program.isEmpty() || !platform::writeFileReplacing(path, program, true))
        return QString();
    return path;
}

void previewFromMainWindow(EditorState &state, QWidget *owner)
{
    if (!state.hasProject()) {
        if (state.prompter)
            state.prompter->message({noProjectMessage(), QString(), ui::Prompter::Icon::Information,
                                     ui::Prompter::Buttons::Ok, owner});
        return;
    }
    // The main window's preview always starts on page 1.
    runPreview(state, 1, owner);
}

void previewPage(EditorState &state, int page, QWidget *owner)
{
    runPreview(state, page, owner);
}

} // namespace velunar::editor
