#include "courseware_helper.h"

#include "carried/carriedfiles.h"
#include "courseware/coursewareformat.h"
#include "courseware/resourcearchive.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace velunar::courseware;
using namespace coursewaretest;
using velunar::editor::carriedBackground;
using velunar::editor::carriedPlayerProgram;

namespace {

QByteArray tinyProject()
{
    return readFile(QStringLiteral(VELUNAR_FIXTURES "/courseware/tiny.epm"));
}

struct PlayerRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts a courseware executable in self-test mode with its own temporary folder.
PlayerRun runPlayer(const QString &program, const QString &tempFolder)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELUNAR_PLAYER_SELFTEST"), QStringLiteral("1"));
    env.insert(QStringLiteral("TMPDIR"), tempFolder);
    process.setProcessEnvironment(env);
    process.start(program, {});
    if (!process.waitForFinished(30000))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

bool writeProgram(const QString &path, const QByteArray &bytes)
{
    return writeFile(path, bytes) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

Configuration tinyConfiguration(const char *mode)
{
    return {QStringLiteral("1024*768"), QString::fromLatin1(mode), tinyProject(), 0};
}

} // namespace

TEST(CarriedFiles, PlayerProgramEndsWithItsTrailer)
{
    const QByteArray program = carriedPlayerProgram();
    const QByteArray marker = trailerMarker().toByteArray();
    ASSERT_GT(program.size(), 4096);
    EXPECT_TRUE(program.startsWith("\x7f"
                                   "ELF"));
    EXPECT_EQ(program.lastIndexOf(marker), program.size() - marker.size());
    EXPECT_EQ(program.at(program.size() - marker.size() - 1), '\0'); // the padding byte
    // The bare player holds the marker itself, further up (a carried runtime holds it packed)...
    const QString launcher = QStringLiteral(VELUNAR_BIN_DIR "/../runtime/launcher");
    const bool carriesRuntime = QFileInfo::exists(launcher);
    if (!carriesRuntime) {
        EXPECT_LT(program.indexOf(marker), program.size() - marker.size());
    }
    // ...but never the packed separator, which it makes at run time.
    EXPECT_EQ(program.indexOf(separatorBlock()), -1);
    // The image starts as the stripped launcher when the player carries its runtime, else as
    // the built player itself: same program headers and entry point.
    const QByteArray built =
        readFile(carriesRuntime ? launcher : QStringLiteral(VELUNAR_BIN_DIR "/lessonview"));
    ASSERT_FALSE(built.isEmpty());
    EXPECT_EQ(program.left(32), built.left(32));
    if (carriesRuntime) {
        EXPECT_TRUE(program.startsWith(built)) << "the launcher is not at the front";
    }
    EXPECT_EQ(built.indexOf(separatorBlock()), -1);

    EXPECT_TRUE(velunar::editor::carriedUpdater().startsWith("\x7f"
                                                             "ELF"));
    const QByteArray icon = velunar::editor::carriedIcon();
    EXPECT_EQ(icon.size(), 3638);
    EXPECT_TRUE(icon.startsWith(QByteArray("\0\0\1\0\2\0", 6)));
}

TEST(CarriedFiles, TwelveDistinctBackgrounds)
{
    QSet<QByteArray> seen;
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        const QByteArray jpeg = carriedBackground(n);
        ASSERT_TRUE(jpeg.startsWith("\xff\xd8\xff"));
        const QImage image = QImage::fromData(jpeg, "JPG");
        EXPECT_EQ(image.size(), n == 3 ? QSize(1004, 610) : QSize(1024, 768));
        seen.insert(jpeg);
    }
    EXPECT_EQ(seen.size(), 12);
    EXPECT_TRUE(carriedBackground(0).isEmpty());
    EXPECT_TRUE(carriedBackground(13).isEmpty());
}

// The player program is one file the programs share, found from their folder: beside them (a
// copy in a folder of its own) before ../lib/velunar (installed under /usr, and the build folder).
TEST(CarriedFiles, PlayerProgramFileIsFoundBesideTheProgramsOrInLibVelunar)
{
    struct Case {
        const char *name;
        bool beside;
        bool inLib;
        const char *expected; // relative to the temporary folder; empty for none
    };
    const Case cases[] = {
        {"installed layout", false, true, "lib/velunar/lessonview.program"},
        {"a folder of its own", true, false, "bin/lessonview.program"},
        {"beside wins", true, true, "bin/lessonview.program"},
        {"neither", false, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("bin")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("lib/velunar")));
        if (c.beside)
            ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("bin/lessonview.program")), "b"));
        if (c.inLib)
            ASSERT_TRUE(
                writeFile(dir.filePath(QStringLiteral("lib/velunar/lessonview.program")), "l"));
        const QString found =
            velunar::editor::playerProgramFile(dir.filePath(QStringLiteral("bin")));
        const QString expected =
            *c.expected == 0
                ? QString()
                : QFileInfo(dir.filePath(QLatin1String(c.expected))).canonicalFilePath();
        EXPECT_EQ(found, expected);
    }
    // A folder of that name is no program.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("bin/lessonview.program")));
    EXPECT_TRUE(velunar::editor::playerProgramFile(dir.filePath(QStringLiteral("bin"))).isEmpty());
    EXPECT_TRUE(velunar::editor::playerProgramFile(QString()).isEmpty());
}

// Only a file that ends with the padding byte and the trailer's marker serves as the player
// program: a cut-off or foreign file would become courseware that never finds its data.
TEST(CarriedFiles, OnlyAFileEndingInTheTrailerIsMappedAsThePlayerProgram)
{
    const QByteArray marker = trailerMarker().toByteArray();
    const QByteArray image("\x7f"
                           "ELF image bytes");
    struct Case {
        const char *name;
        QByteArray bytes;
        bool accepted;
    };
    const Case cases[] = {
        {"image, padding, marker", image + '\0' + marker, true},
        {"no padding byte", image + marker, false},
        {"cut short in the marker", image + '\0' + marker.left(7), false},
        {"no trailer", image, false},
        {"the marker alone", marker, false},
        {"empty", QByteArray(), false},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        ASSERT_TRUE(writeFile(path, c.bytes));
        const QByteArray mapped = velunar::editor::mappedPlayerProgram(path);
        EXPECT_EQ(mapped, c.accepted ? c.bytes : QByteArray());
    }
    EXPECT_TRUE(
        velunar::editor::mappedPlayerProgram(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

// The programs that package courseware find the one player program file and do not carry a copy
// of it (with its runtime, over 100 MB each).
TEST(CarriedFiles, NoProgramCarriesItsOwnCopyOfThePlayerProgram)
{
    const QByteArray program = carriedPlayerProgram();
    ASSERT_GT(program.size(), 8192);
    // Pieces from all through it: the packed runtime, or the player's code. A program may share
    // some of the player's code (the libraries both link), but a copy holds every piece.
    constexpr int pieces = 16;
    for (const char *name : {"Velunar", "velunar-cli", "velunar-cli-model", "velunar-cli-gui"}) {
        SCOPED_TRACE(name);
        const QString path = QStringLiteral(VELUNAR_BIN_DIR "/") + QLatin1String(name);
        if (!QFileInfo::exists(path))
            continue; // not built in this build
        const QByteArray bytes = readFile(path);
        ASSERT_FALSE(bytes.isEmpty());
        int found = 0;
        for (int i = 1; i <= pieces; ++i)
            found += bytes.contains(program.mid(program.size() / (pieces + 1) * i, 256));
        EXPECT_LT(found, pieces);
    }
}

TEST(PlayerStart, CoursewareFromTheCarriedPlayerFindsItsConfiguration)
{
    QTemporaryDir dir;
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temp);

    // Mode 3: everything inside the executable.
    QDir().mkpath(dir.filePath(QStringLiteral("item/图片")));
    writeFile(dir.filePath(QStringLiteral("item/图片/系统背景1.jpg")), carriedBackground(1));
    const QString archive = dir.filePath(QStringLiteral("item.dat"));
    ASSERT_TRUE(writeResourceArchive(dir.filePath(QStringLiteral("item")), archive));
    const QString single = dir.filePath(QStringLiteral("single/课件 3"));
    QDir().mkpath(QFileInfo(single).path());
    ASSERT_TRUE(writeProgram(single, coursewareBytes(carriedPlayerProgram(), tinyConfiguration("3"),
                                                     readFile(archive))));
    PlayerRun run = runPlayer(single, temp);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(
        run.out.startsWith(QStringLiteral("courseware: 测试课件 mode 3 resolution 1024*768")))
        << run.out.toStdString();
    // The run folder held the project and the unpacked resources, and is gone afterwards.
    const QString privateTemp = QDir(temp).filePath(QStringLiteral("velunar-%1").arg(getuid()));
    EXPECT_TRUE(run.out.contains(privateTemp + QStringLiteral("/lessonview-")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("/item/a7211_.epm resources ")));
    EXPECT_TRUE(entriesOf(privateTemp).isEmpty()) << entriesOf(privateTemp).join(' ').toStdString();

    // Mode 2: "item.dat" next to the executable.
    const QString withArchive = dir.filePath(QStringLiteral("课件2"));
    ASSERT_TRUE(
        writeProgram(withArchive, coursewareBytes(carriedPlayerProgram(), tinyConfiguration("2"))));
    run = runPlayer(withArchive, temp);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("mode 2")));
    EXPECT_TRUE(entriesOf(privateTemp).isEmpty());

    // Mode 1: the folder "item" next to the executable; the project is written beside it and
    // removed at the end.
    const QString withFolder = dir.filePath(QStringLiteral("课件1"));
    ASSERT_TRUE(
        writeProgram(withFolder, coursewareBytes(carriedPlayerProgram(), tinyConfiguration("1"))));
    run = runPlayer(withFolder, temp);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("mode 1")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("resources %1/item/").arg(dir.path())))
        << run.out.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a7211_.epm"))));
}

TEST(PlayerStart, ForeignAndDamagedFilesAreRefused)
{
    QTemporaryDir dir;
    const QString bare = dir.filePath(QStringLiteral("bare"));
    ASSERT_TRUE(writeProgram(bare, carriedPlayerProgram()));
    PlayerRun run = runPlayer(bare, dir.path());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(QStringLiteral("项目文件读取失败!"))) << run.err.toStdString();

    QByteArray damaged = coursewareBytes(carriedPlayerProgram(), tinyConfiguration("1"));
    const qsizetype at = damaged.indexOf(separatorBlock()) + separatorBlock().size() + 12;
    damaged[at] = char(damaged.at(at) ^ 0x21);
    const QString broken = dir.filePath(QStringLiteral("broken"));
    ASSERT_TRUE(writeProgram(broken, damaged));
    run = runPlayer(broken, dir.path());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(QStringLiteral("读取屏保程序资源配置信息失败！")))
        << run.err.toStdString();
}

// The session ends the player (SIGTERM) while it unpacks a large single-file courseware: the
// unpacked configuration and the run folder go with it.
TEST(PlayerStart, EndSignalDuringUnpackingLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temp);
    // 48 MB that do not compress, stored: unpacking takes long enough to be caught at it.
    QByteArray noise(48 << 20, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    const QByteArray archive = makeZip({{"视频/noise.bin", noise, true, false}});
    Configuration configuration = tinyConfiguration("3");
    configuration.archiveSize = archive.size();
    const QString program = dir.filePath(QStringLiteral("课件 大"));
    ASSERT_TRUE(
        writeProgram(program, coursewareBytes(carriedPlayerProgram(), configuration, archive)));
    noise.clear();

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELUNAR_PLAYER_SELFTEST"), QStringLiteral("1"));
    env.insert(QStringLiteral("TMPDIR"), temp);
    process.setProcessEnvironment(env);
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted());

    // As soon as the run folder holds unpacked resources, end the player as a session would.
    const QString privateTemp = QDir(temp).filePath(QStringLiteral("velunar-%1").arg(getuid()));
    bool unpacking = false;
    while (!unpacking && process.state() == QProcess::Running) {
        QDirIterator it(privateTemp, {QStringLiteral("noise.bin")}, QDir::Files,
                        QDirIterator::Subdirectories);
        unpacking = it.hasNext();
        if (!unpacking)
            process.waitForFinished(1);
    }
    ASSERT_TRUE(unpacking) << "the player ended before it was seen unpacking";
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "ended by the signal";

    qint64 leftBytes = 0;
    QStringList left;
    for (QDirIterator it(privateTemp, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        left << it.next();
        leftBytes += it.fileInfo().isFile() ? it.fileInfo().size() : 0;
    }
    EXPECT_TRUE(left.isEmpty()) << leftBytes << " bytes left: " << left.join(' ').toStdString();
}

// A run that is killed cannot remove its run folder, a full copy of the resources: the next
// player to start removes it, while the folder of a run that still lives stays.
TEST(PlayerStart, TheNextStartRemovesAKilledRunsFolder)
{
    QTemporaryDir dir;
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temp);
    QDir().mkpath(dir.filePath(QStringLiteral("item/图片")));
    writeFile(dir.filePath(QStringLiteral("item/图片/系统背景1.jpg")), carriedBackground(1));
    const QString archive = dir.filePath(QStringLiteral("item.dat"));
    ASSERT_TRUE(writeResourceArchive(dir.filePath(QStringLiteral("item")), archive));
    // The offscreen screen's size (800 × 800), so no resolution question holds the player up.
    Configuration configuration = tinyConfiguration("3");
    configuration.resolution = QStringLiteral("800*800");
    const QString program = dir.filePath(QStringLiteral("课件"));
    ASSERT_TRUE(writeProgram(
        program, coursewareBytes(carriedPlayerProgram(), configuration, readFile(archive))));
    const QString privateTemp = QDir(temp).filePath(QStringLiteral("velunar-%1").arg(getuid()));

    // Starts the courseware as a reader would and waits until its run folder holds the project.
    const auto startShowing = [&](QProcess &process, const QStringList &before) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), temp);
        process.setProcessEnvironment(env);
        process.start(program, {});
        if (!process.waitForStarted())
            return QString();
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            for (const QString &name : entriesOf(privateTemp)) {
                if (!before.contains(name) &&
                    QFile::exists(privateTemp + u'/' + name + QStringLiteral("/item/a7211_.epm")))
                    return name;
            }
            if (process.state() != QProcess::Running || process.waitForFinished(10) ||
                waited.hasExpired(30000))
                return QString();
        }
    };
    QProcess killed;
    const QString killedFolder = startShowing(killed, {});
    ASSERT_FALSE(killedFolder.isEmpty()) << killed.readAllStandardError().toStdString();
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(30000));
    ASSERT_TRUE(QFile::exists(privateTemp + u'/' + killedFolder));

    QProcess living;
    const QString livingFolder = startShowing(living, {killedFolder});
    ASSERT_FALSE(livingFolder.isEmpty());

    const PlayerRun run = runPlayer(program, temp);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(entriesOf(privateTemp), QStringList({livingFolder}));

    ::kill(pid_t(living.processId()), SIGTERM);
    ASSERT_TRUE(living.waitForFinished(30000));
    EXPECT_TRUE(entriesOf(privateTemp).isEmpty()) << entriesOf(privateTemp).join(' ').toStdString();
}
