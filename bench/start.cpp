// Editor start: the time from starting the editor to the first paint of its main window, next to
// a bare Qt window of the same size (bench_barewindow), the two started in turn in one run.
//
//   bench_start [EDITOR] [REPETITIONS]
//
// EDITOR defaults to Velunar beside this program. Both run on the platform the environment
// names (QT_QPA_PLATFORM), each with a fresh settings folder.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

// Processor time (user and system, all threads) the process has used so far, in milliseconds;
// the machine may be busy, so this is steadier than the time on the clock.
double cpuMilliseconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = fields[11].toDouble() + fields[12].toDouble(); // utime, stime
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

struct Start {
    double ms = -1;  // on the clock
    double cpu = -1; // processor time
};

// From the start of the process to its "painted" line; the size it reports in size.
Start timeToFirstPaint(const QString &program, const QStringList &arguments, bool editor,
                       QString *size)
{
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (editor)
        env.insert(QStringLiteral("VELUNAR_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    double ms = -1, cpu = -1;
    while (process.waitForReadyRead(20000)) {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (line.startsWith("painted ")) {
                ms = double(timer.nsecsElapsed()) / 1e6;
                cpu = cpuMilliseconds(process.processId());
                if (size)
                    *size = QString::fromLatin1(line.mid(8));
            }
        }
        if (ms >= 0)
            break;
    }
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    return {ms, cpu};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString here = QCoreApplication::applicationDirPath();
    const QString editor =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir(here).filePath(QStringLiteral("Velunar"));
    const QString bare = QDir(here).filePath(QStringLiteral("bench_barewindow"));
    const int repetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 9;

    QString size;
    if (timeToFirstPaint(editor, {}, true, &size).ms < 0 || size.isEmpty()) {
        std::fprintf(stderr, "the editor did not report its first paint\n");
        return 1;
    }
    std::vector<double> editorMs, bareMs, editorCpu, bareCpu;
    for (int i = 0; i < repetitions; ++i) {
        const Start e = timeToFirstPaint(editor, {}, true, nullptr);
        const Start b = timeToFirstPaint(bare, {size}, false, nullptr);
        editorMs.push_back(e.ms);
        editorCpu.push_back(e.cpu);
        bareMs.push_back(b.ms);
        bareCpu.push_back(b.cpu);
    }
    const double e = median(editorMs), b = median(bareMs);
    const double ec = median(editorCpu), bc = median(bareCpu);
    std::printf("start to first paint, median of %d (window %s): editor %.1f ms | bare Qt window "
                "%.1f ms | ratio %.2f; processor time editor %.0f ms | bare %.0f ms | ratio %.2f\n",
                repetitions, qPrintable(size), e, b, e / b, ec, bc, ec / bc);
    return 0;
}
