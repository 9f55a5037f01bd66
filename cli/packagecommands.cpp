// The package command: the editor's packaging pipeline without a window.

#include "carried/carriedfiles.h"
#include "command.h"
#include "courseware/configurationblock.h"
#include "courseware/packager.h"
#include "document/lessonio.h"

#include <QElapsedTimer>

namespace velunar::cli {

namespace {

using courseware::Packager;
using courseware::PackagingOptions;

// Adds the "velunar-cli:" prefix and returns 1, so a caller can return its result directly.
int failWith(const QString &text)
{
    printError(QStringLiteral("velunar-cli: %1").arg(text));
    return 1;
}

// Lines for a watcher: each status, and progress in steps of ten percent.
class ProgressLines {
public:
    void status(const QString &text)
    {
        // Resetting the last tenth makes the first progress report after a status line always
        // print.
        m_lastTenth = -1;
        printError(text);
    }
    void progress(qint64 value, qint64 maximum)
    {
        // Integer tenths: value 35 of 100 gives 3, so values 30 to 39 print one line between them;
        // a maximum of zero or below counts as 10, done.
        const int tenth = maximum > 0 ? int(value * 10 / maximum) : 10;
        if (tenth == m_lastTenth)
            return;
        m_lastTenth = tenth;
        printError(QStringLiteral("  %1/%2").arg(value).arg(maximum));
    }

private:
    int m_lastTenth = -1;
};

// package PROJECT OUTDIR [--mode 1|2|3] [--resolution W*H]
int packageCommand(const QStringList &arguments)
{
    QStringList args = arguments;
    PackagingOptions options = PackagingOptions::fromSettings();
    QSize screen(1024, 768);
    // After an option and its value are removed, i is not advanced, so the next argument slides
    // into place; everything else stays in order as a positional argument.
    for (qsizetype i = 0; i < args.size();) {
        const QString option = args.at(i);
        if (option != QLatin1String("--mode") && option != QLatin1String("--resolution")) {
            ++i;
            continue;
        }
        // An option given as the last argument has no value and fails with exit 1.
        if (i + 1 >= args.size())
            return failWith(QStringLiteral("%1 needs a value").arg(option));
        const QString value = args.at(i + 1);
        if (option == QLatin1String("--mode")) {
            if (value != QLatin1String("1") && value != QLatin1String("2") &&
                value != QLatin1String("3"))
                return failWith(QStringLiteral("the mode is 1, 2 or 3, not \"%1\"").arg(value));
            // A mode replaces the options read from settings as a whole; when --mode is given
            // twice, the later one wins.
            options = PackagingOptions::forMode(value);
        } else {
            // Replacing 'x' with '*' lets both 1024x768 and 1024*768 reach parseResolution in the
            // W*H form.
            QString text = value;
            const std::optional<QSize> size =
                courseware::parseResolution(text.replace(QLatin1Char('x'), QLatin1Char('*')));
            if (!size)
                return failWith(QStringLiteral("\"%1\" is not a resolution W*H").arg(value));
            screen = *size;
        }
        args.remove(i, 2);
    }
    // The registration allows 2 to 6 arguments; once the option pairs are removed, exactly PROJECT
    // and OUTDIR must remain.
    if (args.size() != 2)
        return failWith(QStringLiteral("usage: package PROJECT OUTDIR [--mode 1|2|3] "
                                       "[--resolution W*H]"));
    const QString projectPath = args.at(0);
    document::Lesson lesson;
    QString error;
    if (!document::LessonIO::load(projectPath, lesson, &error))
        return failWith(QStringLiteral("项目文件读取失败! %1: %2").arg(projectPath, error));

    // An empty player program stops the command before the packager is built.
    const QByteArray player = velunar::editor::carriedPlayerProgram();
    if (player.isEmpty())
        return failWith(QStringLiteral("项目打包失败! the player program (lessonview.program) is "
                                       "missing beside velunar-cli or in ../lib/velunar"));
    Packager packager(options, {player, velunar::editor::carriedBackground}, screen);
    ProgressLines lines;
    packager.setStatusHandler([&lines](const QString &text) { lines.status(text); });
    packager.setProgressHandler(
        [&lines](qint64 value, qint64 maximum) { lines.progress(value, maximum); });
    QElapsedTimer timer;
    timer.start();
    // Missing files are reported and left out, as a script cannot be asked.
    const auto reportMissing = [](const QString &message) {
        printError(message);
        return true;
    };
    // On failure the packager's message becomes the error and exit 1; on success that message goes
    // to standard error and only the result line, with output path, mode and elapsed milliseconds,
    // goes to standard output.
    if (!packager.run(
            args.at(1), lesson, projectPath, [] { return true; }, reportMissing))
        return failWith(packager.message().text);
    printError(packager.message().text);
    printLine(QStringLiteral("%1 (mode %2, %3 ms)")
                  .arg(packager.outputFolder() + packager.executableName(), packager.modeText())
                  .arg(timer.elapsed()));
    return 0;
}

const CommandRegistration registration({QStringLiteral("package"),
                                        QStringLiteral("PROJECT OUTDIR [--mode 1|2|3] "
                                                       "[--resolution W*H]"),
                                        2, 6, packageCommand});

} // namespace

} // namespace velunar::cli
