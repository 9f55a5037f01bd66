/*
 * Runs the project commands against the shared editor state and the main window view. Each command
 * that replaces the open lesson first passes savePrompt, which may run saveOperation; it then
 * loads or builds the lesson, resets the undo history and shows the new path. The undo stack's
 * clean state stands for "saved": saveTo marks it clean, and a connection to its cleanChanged
 * signal keeps the "*" in the caption in step. After New and Open, the project option picks what
 * follows, through hooks the application installs.
 */
#include "document/projectlifecycle.h"
#include "ui/filefilter.h"

#include "document/defaulttextboxes.h"
#include "document/lessonio.h"
#include "document/mainwindowview.h"
#include "document/recentprojects.h"
#include "platform/paths.h"
#include "session/editorstate.h"
#include "settings/settings.h"
#include "ui/screen.h"

#include <QFileInfo>

namespace velunar::editor {

namespace {

using ui::Prompter;

const QString programName = QStringLiteral("Velunar");
const QString projectFilter = ui::projectFileFilter();
const QString readFailedText = QStringLiteral("项目文件读取失败!");
const QString savedText = QStringLiteral("项目文件保存成功!");
const QString noProjectText = QStringLiteral("当前没有打开课件项目!");
const QString savePromptText = QStringLiteral("当前项目已被编辑,要保存当前项目吗?");
const QString modifiedMark = QStringLiteral("*");

QString saveFailedText(const QString &path)
{
    return QStringLiteral("保存项目文件到“") + path + QStringLiteral("”失败!");
}

} // namespace

ProjectLifecycle::ProjectLifecycle(EditorState &state, MainWindowView &view)
    : m_state(state), m_view(view)
{
    // The lambda captures this, and the undo stack is not owned here, so the destructor cuts this
    // connection before the object goes away.
    m_cleanChanged = QObject::connect(&m_state.undoStack, &QUndoStack::cleanChanged,
                                      &m_state.undoStack, [this] { updateCaption(); });
}

ProjectLifecycle::~ProjectLifecycle()
{
    QObject::disconnect(m_cleanChanged);
}

void ProjectLifecycle::setOpenPageWindowHook(std::function<void()> hook)
{
    m_openPageWindow = std::move(hook);
}

void ProjectLifecycle::setStartPreviewHook(std::function<void()> hook)
{
    m_startPreview = std::move(hook);
}

Prompter::Answer ProjectLifecycle::tell(const QString &text, Prompter::Icon icon,
                                        Prompter::Buttons buttons)
{
    // Every notice goes through the prompter, with the view's dialog owner as parent; the callers
    // here ignore the answer.
    return m_state.prompter->message({text, QString(), icon, buttons, m_view.dialogOwner()});
}

void ProjectLifecycle::showInWindow(const QString &caption, const QString &status)
{
    m_view.setCaption(caption);
    m_view.setStatusText(status);
    m_view.restoreSystemMenu();
    // The caption just set carries no mark, so updateCaption then adds the "*" when the state is
    // modified.
    m_view.projectOpenChanged(m_state.hasProject());
    updateCaption();
}

void ProjectLifecycle::updateCaption()
{
    // The captions this editor sets begin with its name, so a leading "*" is the mark.
    QString caption = m_view.caption();
    // For example, "Velunar - /home/a/x.epm" becomes "*Velunar - /home/a/x.epm" while the project
    // is modified, and the leading "*" is stripped once the stack is clean again.
    if (caption.startsWith(modifiedMark))
        caption.remove(0, 1);
    const QString shown = (m_state.isModified() ? modifiedMark : QString()) + caption;
    // Returning early when nothing changes spares a caption update and a system menu restore each
    // time cleanChanged fires.
    if (m_view.caption() == shown)
        return;
    m_view.setCaption(shown);
    m_view.restoreSystemMenu();
}

void ProjectLifecycle::startHistory()
{
    // Clearing drops the previous project's steps, and setClean makes the new lesson count as
    // saved. The caption is refreshed here because no cleanChanged arrives when the stack was
    // clean already.
    m_state.undoStack.clear();
    m_state.undoStack.setClean();
    updateCaption();
}

void ProjectLifecycle::adoptPath(const QString &path)
{
    // The path is stored first, so showInWindow refreshes the view from the new state.
    m_state.projectPath = path;
    showInWindow(programName + QStringLiteral(" - ") + path, path);
}

bool ProjectLifecycle::hasBeenSaved() const
{
    // A new project's path is a bare name; it must not pick up a file of that name that happens
    // to lie in the working directory.
    const QFileInfo info(m_state.projectPath);
    // A saved project whose file has since been deleted counts as unsaved, so Save asks for a path
    // again.
    return !m_state.projectPath.isEmpty() && info.isAbsolute() && info.isFile();
}

bool ProjectLifecycle::saveTo(const QString &path)
{
    // On failure the undo stack is left alone, so the project stays marked modified and the recent
    // list is untouched.
    if (!document::LessonIO::save(m_state.lesson, path)) {
        tell(saveFailedText(path), Prompter::Icon::Error);
        return false;
    }
    tell(savedText, Prompter::Icon::Information);
    // When the stack was dirty, setClean emits cleanChanged, which clears the "*" through the
    // constructor's connection.
    m_state.undoStack.setClean();
    RecentProjects::note(path);
    m_view.recentProjectsChanged();
    return true;
}

QString ProjectLifecycle::askSavePath(const QString &title)
{
    Prompter::FileDialog dialog;
    dialog.title = title;
    dialog.filter = projectFilter;
    dialog.defaultExtension = QStringLiteral("epm");
    // Only a real file path is offered as the name; a new project's bare name is not.
    if (hasBeenSaved())
        dialog.fileName = m_state.projectPath;
    dialog.owner = m_view.dialogOwner();
    return m_state.prompter->saveFile(dialog);
}

bool ProjectLifecycle::saveOperation()
{
    if (hasBeenSaved())
        return saveTo(m_state.projectPath);

    const QString chosen = askSavePath(QStringLiteral("保存项目:"));
    if (chosen.isEmpty())
        return false; // cancelled: nothing was saved, so the caller must not discard anything
    if (!saveTo(chosen))
        return false;
    // The path is adopted only after a successful save, so a failed save leaves the project under
    // its old name.
    adoptPath(chosen);
    return true;
}

void ProjectLifecycle::saveProject()
{
    if (!m_state.hasProject()) {
        tell(noProjectText, Prompter::Icon::Information);
        return;
    }
    saveOperation();
}

void ProjectLifecycle::saveProjectAs()
{
    if (!m_state.hasProject()) {
        tell(noProjectText, Prompter::Icon::Information);
        return;
    }
    // Save As asks even for a saved project, and askSavePath offers the current file as the name.
    const QString chosen = askSavePath(QStringLiteral("项目另存为:"));
    if (chosen.isEmpty())
        return;
    if (saveTo(chosen))
        adoptPath(chosen);
}

bool ProjectLifecycle::savePrompt(Prompter::Buttons buttons)
{
    // An unmodified project asks nothing and lets the command go on.
    if (!m_state.isModified())
        return true;
    Prompter::Message question{savePromptText, QString(), Prompter::Icon::Question, buttons,
                               m_view.dialogOwner()};
    // Leaving the question with Esc or the close button means "keep working"; only an explicit
    // No throws the changes away.
    question.escapeCancels = true;
    switch (m_state.prompter->message(question)) {
    case Prompter::Answer::Yes:
        return saveOperation();
    case Prompter::Answer::No:
        return true;
    // Cancel, Esc and the close button all land here.
    default:
        return false;
    }
}

void ProjectLifecycle::newProject()
{
    if (!savePrompt())
        return;

    // The counter goes up before the name is made, so from 0 the first new project is number 1;
    // openRecovered can raise the counter beforehand.
    ++m_state.newProjectCounter;
    const QString name = QStringLiteral("新项目") + QString::number(m_state.newProjectCounter);
    // A bare name, so hasBeenSaved is false and the first Save asks for a file.
    m_state.projectPath = name;
    showInWindow(programName + QStringLiteral(" —") + name, name);

    // The lesson is built complete, with page 1 on the default background and default text boxes
    // sized for the screen, and only then moved into the state.
    document::Lesson lesson(name);
    lesson.setDefaultBackground(settings::defaultBackground());
    document::LessonPage &first =
        lesson.appendPage(document::LessonPage(1, settings::defaultBackground()));
    addDefaultTextBoxes(first, m_state.screen->size());
    m_state.lesson = std::move(lesson);

    startHistory();
    applyProjectOption();
}

void ProjectLifecycle::openProject()
{
    if (!savePrompt())
        return;

    // The folder is set only when empty; nothing here changes it afterwards, so the same folder is
    // offered each time.
    if (m_openFolder.isEmpty())
        m_openFolder = platform::programFolder() + QStringLiteral("/item");
    Prompter::FileDialog dialog;
    dialog.title = QStringLiteral("请选择要打开的课件项目:");
    dialog.filter = projectFilter;
    dialog.defaultExtension = QStringLiteral("epm");
    dialog.initialFolder = m_openFolder;
    dialog.owner = m_view.dialogOwner();
    const QString chosen = m_state.prompter->openFile(dialog);
    if (chosen.isEmpty())
        return;
    // The project option runs only when the file was loaded.
    if (loadAndAdopt(chosen))
        applyProjectOption();
}

bool ProjectLifecycle::loadAndAdopt(const QString &path)
{
    // Load before adopting: a file that cannot be read leaves the open project as it was
    // instead of an open project without a document.
    document::Lesson loaded;
    if (!document::LessonIO::load(path, loaded)) {
        tell(readFailedText, Prompter::Icon::None);
        return false;
    }
    m_state.lesson = std::move(loaded);
    startHistory();
    adoptPath(path);
    // Noted only after loading, so a file that cannot be read never enters the recent list.
    RecentProjects::note(path);
    m_view.recentProjectsChanged();
    return true;
}

bool ProjectLifecycle::openProjectFile(const QString &path)
{
    if (!savePrompt())
        return false;
    // The path is made absolute so a relative name from the command line is still noted by
    // RecentProjects::note and counts for hasBeenSaved, both of which ignore relative paths.
    if (!loadAndAdopt(QFileInfo(path).absoluteFilePath()))
        return false;
    applyProjectOption();
    return true;
}

bool ProjectLifecycle::openRecovered(const QString &recoveryFile, const QString &originalPath)
{
    if (!savePrompt())
        return false;
    // The file is loaded into a local lesson first, so an unreadable recovery file leaves the open
    // project as it was.
    document::Lesson loaded;
    if (!document::LessonIO::load(recoveryFile, loaded)) {
        tell(readFailedText, Prompter::Icon::None);
        return false;
    }
    m_state.lesson = std::move(loaded);
    // Modified until it is saved: the recovered changes are in no project file yet.
    m_state.undoStack.clear();
    // resetClean leaves the stack with no clean state, so isModified stays true until a save calls
    // setClean.
    m_state.undoStack.resetClean();
    if (QFileInfo(originalPath).isAbsolute()) {
        adoptPath(originalPath);
    } else {
        // A new project of an earlier run keeps its name; later New commands count on from it.
        m_state.projectPath = originalPath;
        // For example, "新项目3" leaves "3" and raises the counter to at least 3, so the next New is
        // number 4. A remainder that is not a number reads as 0 and leaves the counter alone.
        const QString number = QString(originalPath).remove(QStringLiteral("新项目"));
        m_state.newProjectCounter = qMax(m_state.newProjectCounter, number.toInt());
        showInWindow(programName + QStringLiteral(" —") + originalPath, originalPath);
    }
    updateCaption();
    return true;
}

void ProjectLifecycle::closeProject()
{
    if (!savePrompt())
        return;
    // The lesson and path are reset before showInWindow, which passes m_state.hasProject() on to
    // the view.
    m_state.lesson = document::Lesson();
    m_state.projectPath.clear();
    startHistory();
    showInWindow(programName, QString());
}

void ProjectLifecycle::applyProjectOption()
{
    // Each hook is checked first, since either may be unset until the application installs it.
    switch (settings::projectAction()) {
    case settings::ProjectAction::StartPreview:
        if (m_startPreview)
            m_startPreview();
        break;
    case settings::ProjectAction::OpenPageWindow:
        if (m_openPageWindow)
            m_openPageWindow();
        break;
    case settings::ProjectAction::Nothing:
        m_view.showSideMenuGroup(1);
        break;
    }
}

} // namespace velunar::editor
