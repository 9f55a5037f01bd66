// Packaging benchmark on a realistic lesson: 85 JPEG photos, 12 WAV sounds, 4 MP4 and 2 AVI
// videos and 4 SWF animations (about 300 MB), made with real encoders (ffmpeg) at bench time,
// and a 1 MB lesson of the same kinds for the start-up comparison. Each lesson is packaged with
// `velunar-cli package` in modes 1, 2 and 3, and the peers run in the same run on the same
// files: cp -r, zip -6 (storing what zip stores by extension), tar | pigz -6 -p2 and unzip. The
// mode-3 courseware is then started (player self-test: page 1 built, nothing shown) next to a
// bare Qt window. Each measured command runs as a child process, so its wall time and peak
// resident memory (wait4's ru_maxrss) are its own.
//
//   bench_packaging [--data FOLDER] [--cli VELUNAR_CLI]... [WORK_FOLDER]
//
// --data keeps the generated lessons in FOLDER and reuses them on the next run (generating takes
// minutes); without it they are made in the work folder and removed at the end. Each --cli adds a
// velunar-cli to compare (an older build next to this one, in one run); by default the
// velunar-cli beside this program. Outputs live in a temporary folder under WORK_FOLDER ($TMPDIR
// or /tmp by default) and are removed at the end.

#include "document/projectdocument.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Runs a program with its arguments (no shell) and an optional extra environment; stdin and
// stdout may be redirected to files (for the tar | pigz pipe, run as two children).
Measure runMeasured(const QStringList &command, const QStringList &extraEnvironment = {},
                    const QString &workingFolder = {})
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
    const QByteArray folder = QFile::encodeName(workingFolder);
    if (!workingFolder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());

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

// A shell line, for the one peer that is a pipe; its peak memory is the largest of its
// processes.
Measure runShell(const QString &line, const QString &workingFolder)
{
    return runMeasured({QStringLiteral("sh"), QStringLiteral("-c"), line}, {}, workingFolder);
}

QString quoted(const QString &path)
{
    QString q = path;
    q.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Runs ffmpeg; its last argument is the output file, written under a temporary name and renamed
// when complete, so a file that exists is whole and a later run keeps it.
bool ffmpeg(const QStringList &arguments)
{
    const QString out = arguments.last();
    if (QFileInfo::exists(out))
        return true;
    const QFileInfo info(out);
    const QString part = info.absolutePath() + QStringLiteral("/.part.") + info.fileName();
    QStringList command = {QStringLiteral("ffmpeg"), QStringLiteral("-v"), QStringLiteral("error"),
                           QStringLiteral("-y")};
    command += arguments.mid(0, arguments.size() - 1);
    command.append(part);
    return runMeasured(command).exitCode == 0 && QFile::rename(part, out);
}

QStringList lavfi(const QString &graph)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), graph};
}

// The media of one lesson. `scale` 1 gives the realistic lesson; the small lesson has one file of
// each kind at a fraction of the size.
struct LessonShape {
    int photos, sounds, mp4s, avis, animations;
    QString photoSize;    // WxH
    int soundSeconds;     // stereo 44.1 kHz 16-bit WAV: 176 KB a second
    int videoSeconds;     // 1280x720 H.264 at 12 Mbit/s; 640x480 MPEG-4 at 8 Mbit/s
    int animationSeconds; // 320x240 Sorenson video in SWF at 800 kbit/s
};

const LessonShape realistic{85, 12, 4, 2, 4, QStringLiteral("2048x1536"), 30, 10, 10};
const LessonShape small{2, 1, 0, 0, 1, QStringLiteral("640x480"), 2, 0, 2};

// Makes the files of a lesson in `folder` with ffmpeg and a project that uses every one, one page
// per picture (its picture box) and per media file, documents none. Returns the project path.
QString generate(const QString &folder, const LessonShape &shape)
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
    // A component with the attributes the page renderer reads, so that the player builds the
    // page (and reads its file) as it would a real lesson's.
    const auto component = [&](const QString &page, const QString &name, const QString &file) {
        project.insertChild(page, name, file);
        const QString at = page + QLatin1Char('/') + name;
        const std::pair<const char *, const char *> attributes[] = {
            {"左边", "40"},    {"顶边", "40"},    {"宽度", "640"},    {"高度", "480"},
            {"边框", "0"},     {"背景颜色", "0"}, {"显示方式", "1"},  {"播放动画", "假"},
            {"播放方式", "0"}, {"播放次数", "1"}, {"全局播放", "假"}, {"自动播放", "假"}};
        for (const auto &[key, value] : attributes)
            project.addAttribute(at, QString::fromUtf8(key), QString::fromUtf8(value));
    };
    const auto path = [&](const char *sub, int i, const char *ext) {
        const QString dir = QDir(folder).filePath(QLatin1String(sub));
        QDir().mkpath(dir);
        return QStringLiteral("%1/%2 %3.%4")
            .arg(dir, QLatin1String(sub))
            .arg(i, 3, 10, QLatin1Char('0'))
            .arg(QLatin1String(ext));
    };
    for (int i = 1; i <= shape.photos; ++i) {
        const QString file = path("photos", i, "jpg");
        // A smooth scene with sensor grain: it encodes and compresses like a photo.
        if (!ffmpeg(lavfi(QStringLiteral("gradients=s=%1:seed=%2:nb_colors=6,noise=alls=5:allf=t,"
                                         "format=yuv420p")
                              .arg(shape.photoSize)
                              .arg(i)) +
                    QStringList{QStringLiteral("-frames:v"), QStringLiteral("1"),
                                QStringLiteral("-q:v"), QStringLiteral("6"), file}))
            return {};
        component(newPage(file), QStringLiteral("图片框1"), file);
    }
    for (int i = 1; i <= shape.sounds; ++i) {
        const QString file = path("sounds", i, "wav");
        const QString seconds = QString::number(shape.soundSeconds);
        if (!ffmpeg(
                lavfi(QStringLiteral("anoisesrc=c=pink:a=0.6:d=%1:seed=%2").arg(seconds).arg(i)) +
                lavfi(QStringLiteral("sine=f=%1:d=%2").arg(220 + 40 * i).arg(seconds)) +
                QStringList{QStringLiteral("-filter_complex"),
                            QStringLiteral("amix=inputs=2,aformat=sample_rates=44100"),
                            QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
                            QStringLiteral("pcm_s16le"), file}))
            return {};
        component(newPage(QStringLiteral("#背景2")), QStringLiteral("音乐框1"), file);
    }
    const auto video = [&](const char *ext, int i, const QString &size, const QStringList &codec) {
        const QString file = path("videos", i, ext);
        const QString seconds = QString::number(shape.videoSeconds);
        if (!ffmpeg(lavfi(QStringLiteral("testsrc2=s=%1:r=25:d=%2,noise=alls=6:allf=t")
                              .arg(size, seconds)) +
                    lavfi(QStringLiteral("sine=f=440:d=%1").arg(seconds)) + codec +
                    QStringList{QStringLiteral("-shortest"), file}))
            return false;
        component(newPage(QStringLiteral("#背景3")), QStringLiteral("视频框1"), file);
        return true;
    };
    for (int i = 1; i <= shape.mp4s; ++i) {
        if (!video("mp4", i, QStringLiteral("1280x720"),
                   {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                    QStringLiteral("ultrafast"), QStringLiteral("-b:v"), QStringLiteral("12M"),
                    QStringLiteral("-c:a"), QStringLiteral("aac")}))
            return {};
    }
    for (int i = 1; i <= shape.avis; ++i) {
        if (!video("avi", shape.mp4s + i, QStringLiteral("640x480"),
                   {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-b:v"),
                    QStringLiteral("8M"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")}))
            return {};
    }
    for (int i = 1; i <= shape.animations; ++i) {
        const QString file = path("animations", i, "swf");
        if (!ffmpeg(
                lavfi(QStringLiteral("testsrc=s=320x240:r=12:d=%1").arg(shape.animationSeconds)) +
                QStringList{QStringLiteral("-c:v"), QStringLiteral("flv"), QStringLiteral("-b:v"),
                            QStringLiteral("800k"), QStringLiteral("-f"), QStringLiteral("swf"),
                            file}))
            return {};
        component(newPage(QStringLiteral("#背景4")), QStringLiteral("动画框1"), file);
    }
    const QString projectPath = QDir(folder).filePath(QStringLiteral("基准课件.epm"));
    return project.save(projectPath) ? projectPath : QString();
}

// The lesson in `folder`: made there unless a previous run left it complete.
QString lessonIn(const QString &folder, const LessonShape &shape)
{
    const QString projectPath = QDir(folder).filePath(QStringLiteral("基准课件.epm"));
    const QString doneMark = QDir(folder).filePath(QStringLiteral(".complete"));
    if (QFileInfo::exists(doneMark) && QFileInfo::exists(projectPath))
        return projectPath;
    QDir().mkpath(folder);
    std::printf("generating %s with ffmpeg...\n", qPrintable(folder));
    std::fflush(stdout);
    if (generate(folder, shape).isEmpty())
        return {};
    QFile mark(doneMark);
    mark.open(QIODevice::WriteOnly);
    return projectPath;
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

int fileCount(const QString &path)
{
    int count = 0;
    for (const QFileInfo &entry : QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        count += entry.isDir() ? fileCount(entry.filePath()) : 1;
    return count;
}

QString programFolder()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

void printRow(const QString &name, const Measure &m, qint64 outputBytes)
{
    std::printf("%-44s %8.2f s %9.1f MB %9.1f MB%s\n", qPrintable(name), m.seconds,
                double(m.peakKb) / 1024.0, double(outputBytes) / (1024.0 * 1024.0),
                m.exitCode == 0 ? "" : "  FAILED");
    std::fflush(stdout);
}

struct Peers {
    Measure pigz;
};

// Packages and starts one lesson with each velunar-cli, next to the peers on the same files.
void benchLesson(const QString &label, const QString &project, const QStringList &clis,
                 const QString &work, bool withPeers)
{
    const QString source = QFileInfo(project).absolutePath();
    QDir().mkpath(work);
    std::printf("\n%s: %d files, %.1f MB\n", qPrintable(label), fileCount(source) - 1,
                double(treeSize(source)) / (1024.0 * 1024.0));
    std::printf("%-44s %10s %12s %12s\n", "command", "time", "peak RSS", "output");
    // Warm the page cache the same way for everyone.
    runShell(QStringLiteral("cat -- */* > /dev/null"), source);

    if (withPeers) {
        const QString cpOut = QDir(work).filePath(QStringLiteral("cp-out"));
        const Measure cp = runMeasured({QStringLiteral("cp"), QStringLiteral("-r"), source, cpOut});
        printRow(QStringLiteral("cp -r"), cp, treeSize(cpOut));
        QDir(cpOut).removeRecursively();

        const QString zipOut = QDir(work).filePath(QStringLiteral("out.zip"));
        const Measure zip =
            runMeasured({QStringLiteral("zip"), QStringLiteral("-r"), QStringLiteral("-6"),
                         QStringLiteral("-q"), QStringLiteral("-n"),
                         QStringLiteral(".jpg:.mp4:.avi:.swf"), zipOut, QStringLiteral(".")},
                        {}, source);
        printRow(QStringLiteral("zip -6 -n .jpg:.mp4:.avi:.swf"), zip, QFileInfo(zipOut).size());

        const QString unzipOut = QDir(work).filePath(QStringLiteral("unzip-out"));
        const Measure unzip = runMeasured({QStringLiteral("unzip"), QStringLiteral("-q"), zipOut,
                                           QStringLiteral("-d"), unzipOut});
        printRow(QStringLiteral("unzip of that"), unzip, treeSize(unzipOut));
        QDir(unzipOut).removeRecursively();
        QFile::remove(zipOut);

        const QString tgz = QDir(work).filePath(QStringLiteral("out.tar.gz"));
        const Measure pigz =
            runShell(QStringLiteral("tar -cf - . | pigz -6 -p2 > %1").arg(quoted(tgz)), source);
        printRow(QStringLiteral("tar | pigz -6 -p2"), pigz, QFileInfo(tgz).size());
        QFile::remove(tgz);
    }

    const QString privateTemp = QDir(work).filePath(QStringLiteral("tmp"));
    QDir().mkpath(privateTemp);
    for (int c = 0; c < clis.size(); ++c) {
        const QString cli = clis.at(c);
        const QString tag = clis.size() > 1 ? QStringLiteral(" [%1]").arg(c + 1) : QString();
        QString singleFile;
        for (const char *mode : {"1", "2", "3"}) {
            const QString out =
                QDir(work).filePath(QStringLiteral("mode%1-%2").arg(QLatin1String(mode)).arg(c));
            const Measure m = runMeasured({cli, QStringLiteral("package"), project, out,
                                           QStringLiteral("--mode"), QLatin1String(mode)},
                                          {QStringLiteral("TMPDIR=") + privateTemp});
            printRow(QStringLiteral("velunar-cli package --mode %1").arg(QLatin1String(mode)) + tag,
                     m, treeSize(out));
            if (QLatin1String(mode) == QLatin1String("3"))
                singleFile = QDir(out).filePath(QStringLiteral("基准课件"));
            else
                QDir(out).removeRecursively();
        }
        // Twice: the first start also unpacks the player's runtime where one is carried.
        Measure start;
        for (int i = 0; i < 2; ++i)
            start = runMeasured({singleFile}, {QStringLiteral("TMPDIR=") + privateTemp,
                                               QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                                               QStringLiteral("VELUNAR_PLAYER_SELFTEST=1")});
        printRow(QStringLiteral("mode-3 courseware start to page 1") + tag, start, 0);
        QDir(QFileInfo(singleFile).absolutePath()).removeRecursively();
    }
    const QString bare = QDir(programFolder()).filePath(QStringLiteral("bench_barewindow"));
    if (QFileInfo(bare).isExecutable()) {
        runMeasured({bare}, {QStringLiteral("QT_QPA_PLATFORM=offscreen")});
        printRow(QStringLiteral("a bare Qt window"),
                 runMeasured({bare}, {QStringLiteral("QT_QPA_PLATFORM=offscreen")}), 0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QString dataFolder;
    QStringList clis;
    QString base = QDir::tempPath();
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--data") && i + 1 < argc)
            dataFolder = QFileInfo(QString::fromLocal8Bit(argv[++i])).absoluteFilePath();
        else if (arg == QLatin1String("--cli") && i + 1 < argc)
            clis.append(QFileInfo(QString::fromLocal8Bit(argv[++i])).absoluteFilePath());
        else if (!arg.startsWith(QLatin1String("--")))
            base = arg;
        else {
            std::fprintf(stderr, "usage: bench_packaging [--data FOLDER] [--cli VELUNAR_CLI]... "
                                 "[WORK_FOLDER]\n");
            return 2;
        }
    }
    QTemporaryDir work(QDir(base).filePath(QStringLiteral("bench_packaging-XXXXXX")));
    if (!work.isValid()) {
        std::fprintf(stderr, "bench_packaging: cannot make a work folder in %s\n",
                     qPrintable(base));
        return 2;
    }
    if (clis.isEmpty())
        clis.append(QDir(programFolder()).filePath(QStringLiteral("velunar-cli")));
    for (const QString &cli : clis) {
        if (!QFileInfo(cli).isExecutable()) {
            std::fprintf(stderr, "bench_packaging: %s is missing; build velunar-cli first\n",
                         qPrintable(cli));
            return 2;
        }
    }
    if (dataFolder.isEmpty())
        dataFolder = work.filePath(QStringLiteral("data"));
    const QString large =
        lessonIn(QDir(dataFolder).filePath(QStringLiteral("realistic")), realistic);
    const QString little = lessonIn(QDir(dataFolder).filePath(QStringLiteral("small")), small);
    if (large.isEmpty() || little.isEmpty()) {
        std::fprintf(stderr,
                     "bench_packaging: cannot generate the lessons (is ffmpeg installed?)\n");
        return 1;
    }
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("load average at the start: %.2f %.2f %.2f on %ld cores\n", load[0], load[1],
                load[2], sysconf(_SC_NPROCESSORS_ONLN));
    benchLesson(QStringLiteral("realistic lesson"), large, clis,
                work.filePath(QStringLiteral("large")), true);
    benchLesson(QStringLiteral("small lesson"), little, clis,
                work.filePath(QStringLiteral("small")), false);
    getloadavg(load, 3);
    std::printf("\nload average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}
