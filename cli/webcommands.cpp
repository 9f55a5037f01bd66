// The export-web command: the lesson as a web lesson (or a SCORM package) for any browser.

#include "command.h"

#include "carried/carriedfiles.h"
#include "document/lessonio.h"
#include "webexport/transcodingconverter.h"
#include "webexport/webexporter.h"
#include "widgets/resourcelocation.h"

#include "platform/endsignals.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>

namespace velunar::cli {

namespace {

using webexport::WebExporter;

// export-web PROJECT OUTDIR [--scorm]
int exportWebCommand(const QStringList &arguments)
{
    QStringList args = arguments;
    // Every --scorm is removed wherever it appears, so repeating the flag is harmless. What
    // remains must be exactly PROJECT and OUTDIR.
    const bool scorm = args.removeAll(QStringLiteral("--scorm")) > 0;
    if (args.size() != 2) {
        printError(QStringLiteral("usage: velunar-cli export-web PROJECT OUTDIR [--scorm]"));
        return 2;
    }
    const QString projectPath = args.at(0);
    document::Lesson lesson;
    QString error;
    if (!document::LessonIO::load(projectPath, lesson, &error)) {
        printError(QStringLiteral("velunar-cli: 项目文件读取失败! %1: %2").arg(projectPath, error));
        return 1;
    }
    const QString folder = QFileInfo(projectPath).absolutePath();
    WebExporter::Sources sources;
    // Resource texts are resolved against the project file's folder. The folder is captured by
    // value because the exporter keeps the function after this statement.
    sources.locate = [folder](const QString &text) {
        return widgets::locateResource(text, folder);
    };
    sources.builtinBackground = [](int n) { return editor::carriedBackground(n); };
    WebExporter::Options options;
    options.scorm = scorm;
    options.ruffleFolder = WebExporter::defaultRuffleFolder();

    webexport::TranscodingConverter converter;
    WebExporter exporter(converter, sources, options);
    int lastIndex = 0;
    // Prints only when the index changes, so repeated reports for one file print once. Progress
    // goes to the error stream, which leaves standard output for the final result line.
    exporter.setProgressHandler([&lastIndex](const WebExporter::Progress &progress) {
        if (progress.index == lastIndex)
            return;
        lastIndex = progress.index;
        printError(QStringLiteral("  [%1/%2] %3")
                       .arg(progress.index)
                       .arg(progress.count)
                       .arg(progress.file));
    });
    QElapsedTimer timer;
    timer.start();
    // The export runs on a worker; Ctrl+C or the session ending cancels it, and it removes
    // what it has made before the program ends.
    WebExporter::Result result;
    const QString output = args.at(1);
    QThread *worker = QThread::create(
        [&exporter, &result, &lesson, output] { result = exporter.run(lesson, output); });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    {
        const platform::EndSignals endSignals;
        worker->start();
        loop.exec();
    }
    // If the loop returned while the worker is still running, the export is cancelled. wait() then
    // blocks until run() has returned and filled result.
    if (!worker->isFinished())
        exporter.cancel();
    worker->wait();
    delete worker;
    if (!result.ok) {
        printError(QStringLiteral("velunar-cli: %1").arg(result.message));
        return 1;
    }
    // The exporter's message goes to the error stream even on success. Only the opened path and
    // the elapsed milliseconds go to standard output.
    printError(result.message);
    printLine(QStringLiteral("%1 (%2 ms)").arg(result.openPath).arg(timer.elapsed()));
    return 0;
}

const CommandRegistration registration{{
    QStringLiteral("export-web"),
    QStringLiteral("PROJECT OUTDIR [--scorm]"),
    2,
    3,
    exportWebCommand,
    true,
}};

} // namespace

} // namespace velunar::cli
