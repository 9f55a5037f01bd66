/*
 * Runs the publish-as-web-page dialog, in which the author picks or types an output folder, may
 * tick the SCORM box, and starts an export. The export runs on a worker thread while a local event
 * loop keeps the dialog painting and answering clicks. The worker's progress reports are queued
 * back to the dialog and drawn as a status line and a 0–1000 bar. startExport, cancelOrClose,
 * reject and closeEvent share m_busy and m_running, so the cancel button, Escape and the close box
 * all stop a running export instead of closing the window under it.
 */
#include "shell/webexportwindow.h"

#include "carried/carriedfiles.h"
#include "platform/process.h"
#include "session/editorstate.h"
#include "shell/skin.h"
#include "ui/modalrunner.h"
#include "ui/prompter.h"
#include "webexport/transcodingconverter.h"
#include "webexport/webexporter.h"
#include "widgets/resourcelocation.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

namespace velunar::editor {

namespace {

using ui::Prompter;
using webexport::WebExporter;

// Names the control and gives it a fixed geometry in pixels. It returns the same pointer, typed as
// T, so a caller can create, place and keep a control in one expression.
template <typename T> T *place(T *control, const QString &name, int x, int y, int w, int h)
{
    control->setObjectName(name);
    control->setGeometry(x, y, w, h);
    return control;
}

QString projectFolder(const QString &projectPath)
{
    // An empty project path gives an empty folder. Callers test for that to skip resolving
    // relative paths and to start the folder browser without a folder.
    return projectPath.isEmpty() ? QString() : QFileInfo(projectPath).absolutePath();
}

QString readyText()
{
    // The idle status text, shown when the dialog opens and again after a failed export.
    return QStringLiteral("请选择一个新的文件夹存放网页课件");
}

} // namespace

WebExportWindow::WebExportWindow(EditorState &state, webexport::WebMediaConverter *converter,
                                 QWidget *parent)
    : QDialog(parent), m_state(state), m_converter(converter)
{
    // With no converter given, the dialog creates and owns a TranscodingConverter, so m_converter
    // is never null by the time startExport uses it.
    if (!m_converter) {
        m_ownConverter = std::make_unique<webexport::TranscodingConverter>();
        m_converter = m_ownConverter.get();
    }
    setObjectName(QStringLiteral("发布为网页"));
    setWindowTitle(QStringLiteral("发布为网页"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont dialogFont = font();
    dialogFont.setPixelSize(12);
    setFont(dialogFont);
    // The size is fixed because buildControls places every control at absolute coordinates.
    setFixedSize(420, 200);
    buildControls();
}

WebExportWindow::~WebExportWindow() = default;

void WebExportWindow::buildControls()
{
    auto *picture = place(new QLabel(this), QStringLiteral("图片框1"), 15, 13, 33, 34);
    picture->setPixmap(skin::programIcon(32));
    picture->setAlignment(Qt::AlignCenter);
    place(new QLabel(QStringLiteral("网页课件存放的文件夹（须为新文件夹）："), this),
          QStringLiteral("标签1"), 64, 10, 320, 16);
    m_folderEdit = place(new QLineEdit(this), QStringLiteral("编辑框1"), 64, 29, 306, 22);
    m_browseButton = place(new QPushButton(QStringLiteral("…"), this), QStringLiteral("文件夹按钮"),
                           374, 29, 28, 22);
    // Only the start button is the default, so Enter publishes; the other buttons have autoDefault
    // off so that focusing them does not take Enter.
    m_browseButton->setAutoDefault(false);
    m_browseButton->setToolTip(QStringLiteral("选择文件夹"));
    m_scormBox =
        place(new QCheckBox(QStringLiteral("打包为 SCORM 1.2 课件包（上传到学习平台）"), this),
              QStringLiteral("SCORM复选框"), 64, 58, 338, 20);
    m_statusLabel =
        place(new QLabel(readyText(), this), QStringLiteral("进度标签"), 16, 92, 388, 16);
    m_progressBar = place(new QProgressBar(this), QStringLiteral("进度条1"), 16, 112, 388, 16);
    m_progressBar->setTextVisible(false);
    // The range 0–1000 is what showProgress scales its 0–1 completion into.
    m_progressBar->setRange(0, 1000);
    m_progressBar->hide();
    m_startButton = place(new QPushButton(QStringLiteral("发 布(&S)"), this),
                          QStringLiteral("确定按钮"), 64, 150, 85, 27);
    m_startButton->setDefault(true);
    m_openButton = place(new QPushButton(QStringLiteral("打 开(&O)"), this),
                         QStringLiteral("打开按钮"), 167, 150, 85, 27);
    m_openButton->setAutoDefault(false);
    m_openButton->hide();
    m_cancelButton = place(new QPushButton(QStringLiteral("取 消"), this),
                           QStringLiteral("取消按钮"), 270, 150, 85, 27);
    m_cancelButton->setAutoDefault(false);

    connect(m_browseButton, &QPushButton::clicked, this, &WebExportWindow::browse);
    connect(m_startButton, &QPushButton::clicked, this, &WebExportWindow::startExport);
    connect(m_cancelButton, &QPushButton::clicked, this, &WebExportWindow::cancelOrClose);
    connect(m_openButton, &QPushButton::clicked, this, &WebExportWindow::openResult);
    m_folderEdit->setFocus();
}

// For example, a projectPath of "/w/lesson.v2.epm" gives the base "lesson.v2", because
// completeBaseName drops only the last suffix. An empty path falls back to "课件".
QString WebExportWindow::proposeOutputFolder(const QString &chosen, const QString &projectPath)
{
    QString base = QFileInfo(projectPath).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("课件");
    const QDir folder(chosen);
    QString name = base + QStringLiteral("_网页");
    // n starts at 2, so the tries run "base_网页", then "base_网页2", "base_网页3" and so on, stopping
    // at the first name with nothing on disk.
    for (int n = 2; QFileInfo::exists(folder.filePath(name)); ++n)
        name = base + QStringLiteral("_网页%1").arg(n);
    return QDir::cleanPath(folder.filePath(name));
}

void WebExportWindow::browse()
{
    const QString chosen =
        m_state.prompter->browseFolder(QStringLiteral("请选择网页课件存放在哪个文件夹中。"),
                                       projectFolder(m_state.projectPath), this);
    // A cancelled browser returns an empty string, which leaves the typed text as it was.
    if (!chosen.isEmpty())
        m_folderEdit->setText(proposeOutputFolder(chosen, m_state.projectPath));
}

void WebExportWindow::showProgress(int index, int count, const QString &file, double fraction)
{
    m_statusLabel->setText(
        QStringLiteral("正在处理第 %1 个文件（共 %2 个）：%3").arg(index).arg(count).arg(file));
    // index counts from 1. For file 3 of 4 at fraction 0.5, the value is (2 + 0.5) / 4 = 0.625,
    // which sets the bar to 625. A count of 0 shows a full bar.
    const double whole = count > 0 ? (index - 1 + fraction) / count : 1;
    m_progressBar->setValue(int(whole * 1000));
}

void WebExportWindow::setBusy(bool busy)
{
    m_busy = busy;
    // The cancel button is left enabled, so cancelOrClose can still be reached while busy.
    m_startButton->setEnabled(!busy);
    m_browseButton->setEnabled(!busy);
    m_scormBox->setEnabled(!busy);
    m_folderEdit->setReadOnly(busy);
}

void WebExportWindow::startExport()
{
    // The nested event loop below can deliver another start request while an export runs; this
    // guard keeps a second export from starting on top of it.
    if (m_busy)
        return;
    m_openButton->hide();
    // The open button is hidden and the old result cleared first, so a failed or cancelled run
    // never opens an earlier output.
    m_resultPath.clear();
    // A folder typed without a leading "/" lies in the project's folder.
    QString output = m_folderEdit->text().trimmed();
    if (!output.isEmpty() && QDir::isRelativePath(output) &&
        !projectFolder(m_state.projectPath).isEmpty()) {
        output = QDir(projectFolder(m_state.projectPath)).filePath(output);
        // The resolved absolute path is written back into the edit, so the author sees where the
        // output goes.
        m_folderEdit->setText(output);
    }
    // An empty message means the folder can be used; otherwise the dialog shows the message and
    // stays idle.
    if (const QString problem = WebExporter::outputFolderProblem(output); !problem.isEmpty()) {
        m_state.prompter->inform(problem, QString(), Prompter::Icon::Information);
        return;
    }

    const QString folder = projectFolder(m_state.projectPath);
    WebExporter::Sources sources;
    // The project folder is captured by value, so the lambda holds no reference into m_state.
    sources.locate = [folder](const QString &text) {
        return widgets::locateResource(text, folder);
    };
    sources.builtinBackground = [](int n) { return carriedBackground(n); };
    WebExporter::Options options;
    options.scorm = m_scormBox->isChecked();
    options.ruffleFolder = WebExporter::defaultRuffleFolder();
    WebExporter exporter(*m_converter, sources, options);
    exporter.setProgressHandler([this](const WebExporter::Progress &p) {
        // The handler is called from the worker thread. Invoking a functor with this as the
        // context queues it onto the dialog's thread, with p copied into the lambda.
        QMetaObject::invokeMethod(
            this, [this, p] { showProgress(p.index, p.count, p.file, p.fraction); });
    });

    m_statusLabel->setText(QStringLiteral("正在准备..."));
    m_progressBar->setValue(0);
    m_progressBar->show();
    setBusy(true);
    // m_running lets cancelOrClose reach an exporter that lives on this stack frame. It is reset
    // to null before the frame ends.
    m_running = &exporter;
    WebExporter::Result result;
    const document::Lesson &lesson = m_state.lesson;
    QEventLoop loop;
    // The lambda captures exporter, result and lesson by reference. This holds only because wait()
    // below runs before any of them goes out of scope.
    QThread *worker = QThread::create(
        [&exporter, &result, &lesson, output] { result = exporter.run(lesson, output); });
    // finished is emitted on the worker thread, so quit is queued to the loop. It still ends exec
    // when the worker finishes before exec has started.
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // The window keeps painting, shows the queued progress and takes the cancel button.
    loop.exec();
    // wait() ensures the thread has really ended before it is deleted.
    worker->wait();
    delete worker;
    // Delivers progress calls still queued for this dialog now, so that a late showProgress cannot
    // overwrite the final status text set below.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    m_running = nullptr;
    setBusy(false);

    // A cancelled run shows the exporter's message in the status line only, with no message box.
    if (result.cancelled) {
        m_statusLabel->setText(result.message);
        m_progressBar->hide();
        return;
    }
    if (!result.ok) {
        m_statusLabel->setText(readyText());
        m_progressBar->hide();
        m_state.prompter->inform(result.message, QString(), Prompter::Icon::Error);
        return;
    }
    // The bar is filled explicitly, since the last progress report may have been below 1.
    m_progressBar->setValue(m_progressBar->maximum());
    m_statusLabel->setText(
        result.problems.isEmpty()
            ? QStringLiteral("发布完成：%1").arg(output)
            : QStringLiteral("发布完成，有 %1 个文件未能放入").arg(result.problems.size()));
    // For a SCORM package the folder holding openPath is opened; otherwise openPath itself is.
    m_resultPath = options.scorm ? QFileInfo(result.openPath).absolutePath() : result.openPath;
    m_openButton->show();
    m_openButton->setFocus();
    // Once an export has finished there is nothing to cancel, so the same button now closes the
    // dialog through cancelOrClose.
    m_cancelButton->setText(QStringLiteral("关 闭"));
    m_state.prompter->inform(result.message, QString(),
                             result.problems.isEmpty() ? Prompter::Icon::Information
                                                       : Prompter::Icon::Warning);
}

void WebExportWindow::cancelOrClose()
{
    // While busy, this button asks the exporter to stop and never closes the dialog. startExport's
    // loop ends once the worker returns, and then shows result.message.
    if (m_busy) {
        if (m_running)
            m_running->cancel();
        m_statusLabel->setText(QStringLiteral("正在取消..."));
        return;
    }
    QDialog::reject();
}

void WebExportWindow::openResult()
{
    // m_resultPath is empty unless the latest start finished successfully.
    if (!m_resultPath.isEmpty())
        platform::openWithDesktop(m_resultPath);
}

void WebExportWindow::reject()
{
    // Escape while the export runs cancels it; the window stays until the worker has ended.
    cancelOrClose();
}

void WebExportWindow::closeEvent(QCloseEvent *event)
{
    // Ignoring the close keeps the dialog alive, together with the exporter on startExport's
    // stack, until the worker has ended.
    if (m_busy) {
        cancelOrClose();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void openWebExportWindow(EditorState &state, QWidget *parent)
{
    // Passing a null converter makes the window build and own its own converter.
    WebExportWindow window(state, nullptr, parent);
    state.modalRunner->run(window);
}

} // namespace velunar::editor
