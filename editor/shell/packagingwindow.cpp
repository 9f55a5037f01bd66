/*
 * A modal window that takes an output folder and drives a Packager through createOutputFolder,
 * collect, the missing-files question, the confirmation, build and the optional opening of the
 * output folder. A failing step shows the packager's message and stops, and a declined question
 * cancels the packager. The build runs on a worker thread inside a local event loop that excludes
 * user input. Meanwhile m_busy blocks Escape, closing and a second start. The status and progress
 * handlers bring the worker's reports back to this window's thread. A successful run accepts the
 * dialog.
 */
#include "shell/packagingwindow.h"

#include "carried/carriedfiles.h"
#include "session/editorstate.h"
#include "shell/skin.h"
#include "ui/modalrunner.h"
#include "ui/prompter.h"
#include "ui/screen.h"
#include "widgets/dialogfit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

namespace velunar::editor {

namespace {

using courseware::Packager;
using ui::Prompter;

// The outer size the layout was drawn for; the constructor subtracts the frame, giving 379 × 152.
constexpr int outerWidth = 385;
constexpr int outerHeight = 184;
constexpr int clientHeight = 152;

// Names a control and sets its fixed pixel geometry, then returns it so creation and placement
// stay one expression; the window uses no layout manager.
template <typename T> T *place(T *control, const QString &name, int x, int y, int w, int h)
{
    control->setObjectName(name);
    control->setGeometry(x, y, w, h);
    return control;
}

// Packager::Icon::None, and any value outside the switch, map to Prompter::Icon::None.
Prompter::Icon iconOf(Packager::Icon icon)
{
    switch (icon) {
    case Packager::Icon::Information:
        return Prompter::Icon::Information;
    case Packager::Icon::Error:
        return Prompter::Icon::Error;
    case Packager::Icon::None:
        break;
    }
    return Prompter::Icon::None;
}

// The project file's folder: the project path up to its last separator, exclusive.
QString projectFolder(const QString &projectPath)
{
    // The later of either separator counts, so both separator styles work. "C:\a\b.epm" gives cut
    // 4 and "C:\a". "lesson.epm" gives -1 and an empty folder.
    const qsizetype cut =
        qMax(projectPath.lastIndexOf(QLatin1Char('/')), projectPath.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? QString() : projectPath.left(cut);
}

} // namespace

PackagingWindow::PackagingWindow(EditorState &state, const Packager::Carried &carried,
                                 QWidget *parent)
    : QDialog(parent), m_state(state), m_carried(carried)
{
    setObjectName(QStringLiteral("课件项目打包"));
    setWindowTitle(QStringLiteral("课件项目打包"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont dialogFont = font();
    dialogFont.setPixelSize(12);
    setFont(dialogFont);
    // The layout was drawn for a 385 × 184 window with a thin frame.
    resize(outerWidth - 6, outerHeight - 32);
    widgets::fitClientHeight(*this, clientHeight);
    buildControls();
}

QString PackagingWindow::browseTitle()
{
    return QStringLiteral(
        "请选择将项目打包至哪个文件夹。\r\n项目打包后只需复制指定文件夹下的相关文件"
        "即可在其它电脑中运行。");
}

void PackagingWindow::buildControls()
{
    auto *picture = place(new QLabel(this), QStringLiteral("图片框1"), 15, 13, 33, 34);
    picture->setPixmap(skin::programIcon(32));
    picture->setAlignment(Qt::AlignCenter);
    place(new QLabel(QStringLiteral("请选择课件打包后存放的目录"), this), QStringLiteral("标签1"),
          64, 10, 280, 16);
    m_folderEdit = place(new QLineEdit(this), QStringLiteral("编辑框1"), 64, 29, 280, 18);
    m_browseButton = place(new QPushButton(QStringLiteral("…"), this), QStringLiteral("文件夹按钮"),
                           343, 30, 18, 16);
    // Without auto-default, focusing the browse button does not take Enter away from the default
    // start button.
    m_browseButton->setAutoDefault(false);
    m_statusLabel = place(new QLabel(QStringLiteral("请选择课件打包后存放的目录"), this),
                          QStringLiteral("进度标签"), 16, 60, 344, 16);
    // The status label and progress bar appear only once the output folder has been created.
    m_statusLabel->hide();
    m_progressBar = place(new QProgressBar(this), QStringLiteral("进度条1"), 16, 79, 344, 16);
    m_progressBar->setTextVisible(false);
    m_progressBar->hide();
    m_startButton = place(new QPushButton(QStringLiteral("开 始(&S)"), this),
                          QStringLiteral("确定按钮"), 147, 112, 85, 25);
    m_startButton->setDefault(true);

    connect(m_browseButton, &QPushButton::clicked, this, &PackagingWindow::browse);
    connect(m_startButton, &QPushButton::clicked, this, &PackagingWindow::startPackaging);
    m_folderEdit->setFocus();
}

void PackagingWindow::browse()
{
    // Browsing starts in the project's folder. An empty answer means cancelled and leaves the edit
    // box as it was.
    const QString chosen =
        m_state.prompter->browseFolder(browseTitle(), projectFolder(m_state.projectPath), this);
    // The box gets the packager's proposal for the chosen folder, not the chosen folder itself.
    if (!chosen.isEmpty())
        m_folderEdit->setText(Packager::proposeOutputFolder(chosen));
}

void PackagingWindow::showStatus(const QString &text)
{
    m_statusLabel->setText(text);
    // Repainting at once matters while collect runs on this thread, when no event loop turns to
    // paint.
    m_statusLabel->repaint();
}

void PackagingWindow::showProgress(qint64 value, qint64 maximum)
{
    // The bar counts in int; large counts are scaled down together.
    int shift = 0;
    // Example: maximum 0x100000000 is still above 0x7fffffff after a shift of 1 (0x80000000), so
    // shift becomes 2. The bar then gets range 0..0x40000000, and the value is scaled the same
    // way.
    while ((maximum >> shift) > 0x7fffffff)
        ++shift;
    m_progressBar->setRange(0, int(maximum >> shift));
    m_progressBar->setValue(int(value >> shift));
}

void PackagingWindow::tell(const Packager::Message &message)
{
    // An empty message has nothing to report, so no box appears.
    if (!message.text.isEmpty())
        m_state.prompter->inform(message.text, QString(), iconOf(message.icon));
}

void PackagingWindow::startPackaging()
{
    // The start button is disabled while busy, but startPackaging is public and can still be
    // called.
    if (m_busy)
        return;
    // Without a screen the packager gets an empty QSize.
    const QSize screen = m_state.screen ? m_state.screen->size() : QSize();
    // Options are read from the settings at every start, so changes made in the options dialog
    // apply to the next run.
    const courseware::PackagingOptions options = courseware::PackagingOptions::fromSettings();
    Packager packager(options, m_carried, screen);
    // Reports come from this thread while collecting and from the worker while building; the
    // worker's are queued to this window.
    packager.setStatusHandler([this](const QString &text) {
        if (QThread::currentThread() == thread())
            showStatus(text);
        else
            QMetaObject::invokeMethod(this, [this, text] { showStatus(text); });
    });
    packager.setProgressHandler([this](qint64 value, qint64 maximum) {
        if (QThread::currentThread() == thread())
            showProgress(value, maximum);
        else
            QMetaObject::invokeMethod(this,
                                      [this, value, maximum] { showProgress(value, maximum); });
    });

    // A folder typed without a leading "/" lies in the project's folder, where browsing starts,
    // not in whatever folder the editor was started from. The edit box shows where it goes.
    QString output = m_folderEdit->text();
    // Example: "out" with project "D:/p/x.epm" becomes "D:/p/out". A relative folder stays as
    // typed when the project path has no folder part.
    if (!output.isEmpty() && QDir::isRelativePath(output) &&
        !projectFolder(m_state.projectPath).isEmpty()) {
        output = QDir(projectFolder(m_state.projectPath)).filePath(output);
        m_folderEdit->setText(output);
    }
    // On failure nothing has been shown yet, so the window stays in its first state.
    if (!packager.createOutputFolder(output)) {
        tell(packager.message());
        return;
    }
    m_statusLabel->show();
    m_progressBar->show();
    if (!packager.collect(m_state.lesson, m_state.projectPath)) {
        tell(packager.message());
        return;
    }
    // Missing files are reported before the confirmation. Only Yes goes on.
    if (const QStringList missing = packager.missingFiles(); !missing.isEmpty()) {
        const Prompter::Answer goOn = m_state.prompter->message(
            {Packager::missingFilesMessage(missing) + QStringLiteral("\n\n") +
                 Packager::missingFilesQuestion(),
             QString(), Prompter::Icon::Warning, Prompter::Buttons::YesNo, this});
        if (goOn != Prompter::Answer::Yes) {
            packager.cancel();
            return;
        }
    }
    // This question has no owner window, unlike the missing-files question.
    const Prompter::Answer answer =
        m_state.prompter->message({Packager::confirmationQuestion(), Packager::confirmationTitle(),
                                   Prompter::Icon::Question, Prompter::Buttons::YesNo, nullptr});
    if (answer != Prompter::Answer::Yes) {
        packager.cancel();
        return;
    }
    // The build's message is shown whether it succeeded or failed.
    const bool built = runBuild(packager);
    tell(packager.message());
    if (!built)
        return;
    if (options.opensOutputFolder())
        packager.openOutputFolder();
    // Closing with Accepted ends the modal run.
    accept();
}

bool PackagingWindow::runBuild(Packager &packager)
{
    // Set first, so reject, closeEvent and startPackaging refuse from here until the end of the
    // build.
    m_busy = true;
    m_startButton->setEnabled(false);
    m_browseButton->setEnabled(false);
    m_folderEdit->setReadOnly(true);

    bool built = false;
    QEventLoop loop;
    // The worker's only job is the build. Its result comes back through built, and the thread's
    // finished signal ends the local loop.
    QThread *worker = QThread::create([&packager, &built] { built = packager.build(); });
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // The window keeps painting and shows the queued reports while the worker runs.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Waiting makes sure the thread has fully ended before it is deleted.
    worker->wait();
    delete worker;
    // Reports the worker queued just before it ended.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);

    m_busy = false;
    m_startButton->setEnabled(true);
    m_browseButton->setEnabled(true);
    m_folderEdit->setReadOnly(false);
    return built;
}

// Escape and any other reject do nothing while the build runs.
void PackagingWindow::reject()
{
    if (!m_busy)
        QDialog::reject();
}

void PackagingWindow::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open during the build.
    if (m_busy)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// The window lives on this stack frame until the modal runner returns.
void openPackagingWindow(EditorState &state, QWidget *parent)
{
    PackagingWindow window(state, {carriedPlayerProgram(), carriedBackground}, parent);
    state.modalRunner->run(window);
}

} // namespace velunar::editor
