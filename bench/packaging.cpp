// Packaging benchmark: generates a resource set of realistic media sizes (random bytes, so it
// does not compress, as real JPEG, MP3 and video files do not), packages it with
// `velunar-cli package` in each mode, and measures `cp -r` and `zip -r -6` of the same files
// in the same run. Each measured command runs as a child process, so its wall time and peak
// resident memory (wait4's ru_maxrss) are its own. The mode "3" courseware is then started
// (player self-test: configuration found, resources unpacked, nothing shown) and measured too.
//
//   bench_packaging [MEGABYTES=300] [WORK_FOLDER]
//
// The generated files and the outputs live in a temporary folder under WORK_FOLDER ($TMPDIR or
// /tmp by default) and are removed at the end.

#include "document/projectdocument.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct Measure {
    int exitCode = -1;
    double seconds = 0;
    long peakKb = 0;
};

// Runs a program with its arguments (no shell) and an optional extra environment.
Measure runMeasured(const QStringList &command, const QStringList &extraEnvironment = {})
{
    std::vector<QByteArray> storage;
    std::vector<char *> argv;
    for (const QString &a : command)
        storage.push_back(QFile::encodeName(a));
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> envStorage;
    for (char **e = environ; *e; ++e)
        envStorage.emplace_back(*e);
    for (const QString &e : extraEnvironment)
        envStorage.push_back(e.toUtf8());
    std::vector<char *> envp;
    for (QByteArray &e : envStorage)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The commands' own output would drown the table.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    Measure m;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return m;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m.peakKb = usage.ru_maxrss;
    return m;
}

bool writeRandomFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 left = size; left > 0;) {
        const qint64 n = qMin<qint64>(left, chunk.size());
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(chunk.data()),
                                              chunk.size() / 4);
        if (file.write(chunk.constData(), n) != n)
            return false;
        left -= n;
    }
    return true;
}

struct Kind {
    const char *folder;
    const char *extension;
    qint64 fileSize;
    double share; // of the whole set
};

// Typical classroom media: photos and scans of a few hundred KB, songs of a few MB, clips of
// tens of MB; the video clips take the largest share, as they do in real courseware.
const Kind kinds[] = {
    {"pictures", "jpg", 350 * 1024, 0.10},    {"music", "mp3", 4 * 1024 * 1024 + 300 * 1024, 0.25},
    {"video", "mp4", 28 * 1024 * 1024, 0.60}, {"animations", "swf", 800 * 1024, 0.03},
    {"documents", "doc", 200 * 1024, 0.02},
};

// Generates the files and a project that uses every one of them; returns the project path.
QString generate(const QString &source, qint64 totalBytes, qint64 *written, int *fileCount)
{
    velunar::document::ProjectDocument project;
    project.newDocument(QStringLiteral("基准课件"));
    project.setText(QStringLiteral("@1"), QStringLiteral("#背景1"));
    int pages = 0;
    const auto newPage = [&](const QString &background) {
        const QString name = QStringLiteral("页面%1").arg(++pages);
        project.insertChild(QStringLiteral("@1"), name, background);
        project.addAttribute(QStringLiteral("@1/") + name, QStringLiteral("顺序"),
                             QString::number(pages));
        return QStringLiteral("@1/") + name;
    };
    *written = 0;
    *fileCount = 0;
    QStringList documents;
    for (const Kind &kind : kinds) {
        const QString folder = QDir(source).filePath(QLatin1String(kind.folder));
        QDir().mkpath(folder);
        const qint64 share = qint64(double(totalBytes) * kind.share);
        const int count = int(qMax<qint64>(1, share / kind.fileSize));
        for (int i = 0; i < count; ++i) {
            const QString path = QStringLiteral("%1/%2 %3.%4")
                                     .arg(folder, QLatin1String(kind.folder))
                                     .arg(i + 1, 3, 10, QLatin1Char('0'))
                                     .arg(QLatin1String(kind.extension));
            if (!writeRandomFile(path, kind.fileSize))
                return {};
            *written += kind.fileSize;
            ++*fileCount;
            const QString ext = QLatin1String(kind.extension);
            if (ext == QLatin1String("jpg")) {
                const QString page = newPage(path);
                project.insertChild(page, QStringLiteral("图片框1"), path);
            } else if (ext == QLatin1String("mp3")) {
                project.insertChild(newPage(QStringLiteral("#背景2")), QStringLiteral("音乐框1"),
                                    path);
            } else if (ext == QLatin1String("mp4")) {
                project.insertChild(newPage(QStringLiteral("#背景3")), QStringLiteral("视频框1"),
                                    path);
            } else if (ext == QLatin1String("swf")) {
                project.insertChild(newPage(QStringLiteral("#背景4")), QStringLiteral("动画框1"),
                                    path);
            } else {
                documents.append(path);
            }
        }
    }
    const QString last = newPage(QStringLiteral("#背景5"));
    project.insertChild(last, QStringLiteral("附加资源"), QString::number(documents.size()));
    project.insertChild(last + QStringLiteral("/附加资源"), QStringLiteral("文档"),
                        documents.join(QLatin1Char(';')));
    const QString projectPath = QDir(source).filePath(QStringLiteral("基准课件.epm"));
    return project.save(projectPath) ? projectPath : QString();
}

qint64 treeSize(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile())
        return info.size();
    qint64 total = 0;
    for (const QFileInfo &entry :
         QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        total += treeSize(entry.filePath());
    return total;
}

QString programFolder()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

void printRow(const char *name, const Measure &m, qint64 outputBytes, const Measure &cp,
              const Measure &zip)
{
    std::printf("%-26s %8.2f s %9.1f MB %9.1f MB %8.2fx %8.2fx%s\n", name, m.seconds,
                double(m.peakKb) / 1024.0, double(outputBytes) / (1024.0 * 1024.0),
                cp.seconds > 0 ? m.seconds / cp.seconds : 0.0,
                zip.seconds > 0 ? m.seconds / zip.seconds : 0.0, m.exitCode == 0 ? "" : "  FAILED");
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 300;
    const QString base = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
    QTemporaryDir work(QDir(base).filePath(QStringLiteral("bench_packaging-XXXXXX")));
    if (!work.isValid() || megabytes <= 0) {
        std::fprintf(stderr, "usage: bench_packaging [MEGABYTES=300] [WORK_FOLDER]\n");
        return 2;
    }
    const QString cli = QDir(programFolder()).filePath(QStringLiteral("velunar-cli"));
    if (!QFileInfo(cli).isExecutable()) {
        std::fprintf(stderr, "bench_packaging: %s is missing; build velunar-cli first\n",
                     qPrintable(cli));
        return 2;
    }
    const QString source = work.filePath(QStringLiteral("src"));
    qint64 written = 0;
    int files = 0;
    std::printf("generating %lld MB of resources...\n", static_cast<long long>(megabytes));
    std::fflush(stdout);
    const QString project = generate(source, megabytes * 1024 * 1024, &written, &files);
    if (project.isEmpty()) {
        std::fprintf(stderr, "bench_packaging: cannot write the resource set\n");
        return 1;
    }
    std::printf("resource set: %d files, %.1f MB in %s\n\n", files,
                double(written) / (1024.0 * 1024.0), qPrintable(source));
    // Warm the page cache the same way for everyone.
    runMeasured({QStringLiteral("cat"), project});
    runMeasured({QStringLiteral("cp"), QStringLiteral("-r"), source,
                 work.filePath(QStringLiteral("warm"))});
    QDir(work.filePath(QStringLiteral("warm"))).removeRecursively();

    const QString cpOut = work.filePath(QStringLiteral("cp-out"));
    const Measure cp = runMeasured({QStringLiteral("cp"), QStringLiteral("-r"), source, cpOut});
    const qint64 cpBytes = treeSize(cpOut);
    QDir(cpOut).removeRecursively();
    const QString zipOut = work.filePath(QStringLiteral("out.zip"));
    // zip stores paths relative to the current folder: run it from inside the source.
    const QString here = QDir::currentPath();
    QDir::setCurrent(source);
    const Measure zipInSource =
        runMeasured({QStringLiteral("zip"), QStringLiteral("-r"), QStringLiteral("-6"),
                     QStringLiteral("-q"), zipOut, QStringLiteral(".")});
    QDir::setCurrent(here);
    const qint64 zipBytes = QFileInfo(zipOut).size();
    QFile::remove(zipOut);

    std::printf("%-26s %10s %12s %12s %9s %9s\n", "command", "time", "peak RSS", "output",
                "vs cp -r", "vs zip");
    printRow("cp -r", cp, cpBytes, cp, zipInSource);
    printRow("zip -r -6", zipInSource, zipBytes, cp, zipInSource);

    const QString privateTemp = work.filePath(QStringLiteral("tmp"));
    QDir().mkpath(privateTemp);
    const QStringList environment = {QStringLiteral("TMPDIR=") + privateTemp};
    QString singleFile;
    for (const char *mode : {"1", "2", "3"}) {
        const QString out = work.filePath(QStringLiteral("mode%1").arg(QLatin1String(mode)));
        const Measure m = runMeasured({cli, QStringLiteral("package"), project, out,
                                       QStringLiteral("--mode"), QLatin1String(mode)},
                                      environment);
        const QByteArray name = QByteArray("velunar-cli package --mode ") + mode;
        printRow(name.constData(), m, treeSize(out), cp, zipInSource);
        if (QLatin1String(mode) == QLatin1String("3"))
            singleFile = QDir(out).filePath(QStringLiteral("基准课件"));
        else
            QDir(out).removeRecursively();
    }
    const Measure start = runMeasured({singleFile}, {QStringLiteral("TMPDIR=") + privateTemp,
                                                     QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                                                     QStringLiteral("VELUNAR_PLAYER_SELFTEST=1")});
    printRow("player start, mode 3", start, 0, cp, zipInSource);
    std::printf("\nratios: time of the command / time of cp -r and of zip -r -6 in this run.\n");
    return 0;
}
