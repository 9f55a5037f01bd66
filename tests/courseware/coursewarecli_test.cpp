/*
 * Runs the built velunar-cli as a child process and compares what it writes with the library the
 * tests link: pack-block and unpack-block against packBlock, info and extract against executables
 * from coursewareBytes, and player-program against carriedPlayerProgram. cli collects the exit
 * code and both output streams of each run; for bad input, commands must exit with 1 and leave a
 * message on standard error.
 */
#include "courseware_helper.h"

#include "carried/carriedfiles.h"
#include "courseware/packedblock.h"
#include "courseware/resourcearchive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velunar::courseware;
using namespace coursewaretest;

namespace {

struct CliRun {
    // Stays -1 when the process did not exit normally, so a crash or a run that was killed never
    // counts as success.
    int exitCode = -1;
    QString out;
    QString err;
};

CliRun cli(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(VELUNAR_BIN_DIR "/velunar-cli"), args);
    // Waits at most 30 s; a command that hangs is killed, so the test fails instead of blocking.
    if (!process.waitForFinished(30000))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

Configuration configuration(const char *mode, const QByteArray &project)
{
    // Resolution 800*600 with the given mode and project; the info test expects these values back.
    return {QStringLiteral("800*600"), QString::fromLatin1(mode), project, 0};
}

} // namespace

TEST(CoursewareCli, PackAndUnpackBlockFiles)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.bin"));
    const QString packed = dir.filePath(QStringLiteral("packed.bin"));
    const QString out = dir.filePath(QStringLiteral("out.bin"));
    // Empty, one-byte and 100 KiB inputs; the packed file must match packBlock byte for byte, so
    // the CLI and the library stay in step.
    for (const QByteArray &data : {QByteArray(), QByteArray("x"), QByteArray(100 * 1024, 'q')}) {
        SCOPED_TRACE(data.size());
        ASSERT_TRUE(writeFile(in, data));
        ASSERT_EQ(cli({QStringLiteral("pack-block"), in, packed}).exitCode, 0);
        EXPECT_EQ(readFile(packed), packBlock(data));
        ASSERT_EQ(cli({QStringLiteral("unpack-block"), packed, out}).exitCode, 0);
        EXPECT_EQ(readFile(out), data);
    }

    // Bad input: exit 1 with a reason, and no output file is left behind.
    QByteArray truncated = packBlock(QByteArray(5000, 'z'));
    // Dropping the last 4 bytes cuts off the end of the block.
    truncated.chop(4);
    for (const QByteArray &bad : {QByteArray("not a block at all"), truncated}) {
        ASSERT_TRUE(writeFile(in, bad));
        // The old output is removed first, so the check below sees only what this run left.
        QFile::remove(out);
        const CliRun run = cli({QStringLiteral("unpack-block"), in, out});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_FALSE(run.err.isEmpty());
        EXPECT_FALSE(QFile::exists(out));
    }
    // A missing input file must also give exit 1.
    EXPECT_EQ(
        cli({QStringLiteral("pack-block"), dir.filePath(QStringLiteral("missing")), out}).exitCode,
        1);
}

TEST(CoursewareCli, InfoAndExtractForEveryMode)
{
    QTemporaryDir dir;
    const QByteArray project = readFile(QStringLiteral(VELUNAR_FIXTURES "/courseware/tiny.epm"));
    ASSERT_FALSE(project.isEmpty());
    const QByteArray player = velunar::editor::carriedPlayerProgram();

    // Resources: the folder "item" and the same as "item.dat".
    const QString item = dir.filePath(QStringLiteral("item"));
    // Chinese folder and file names test non-ASCII paths both in the archive and in the extracted
    // tree.
    QDir().mkpath(item + QStringLiteral("/图片"));
    QDir().mkpath(item + QStringLiteral("/音乐"));
    writeFile(item + QStringLiteral("/图片/系统背景3.jpg"), velunar::editor::carriedBackground(3));
    writeFile(item + QStringLiteral("/音乐/歌.mp3"), "music");
    const QString archive = dir.filePath(QStringLiteral("item.dat"));
    ASSERT_TRUE(writeResourceArchive(item, archive));
    const QByteArray archiveBytes = readFile(archive);

    for (const char *mode : {"1", "2", "3"}) {
        SCOPED_TRACE(mode);
        const QString exe = dir.filePath(QStringLiteral("课件%1").arg(mode));
        // Only mode 3 carries the archive inside the executable; for modes 1 and 2, info must
        // report archive-bytes 0.
        const QByteArray zip = QByteArray(mode) == "3" ? archiveBytes : QByteArray();
        ASSERT_TRUE(writeFile(exe, coursewareBytes(player, configuration(mode, project), zip)));

        const CliRun info = cli({QStringLiteral("info"), exe});
        EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
        EXPECT_EQ(info.out, QStringLiteral("resolution: 800*600\nmode: %1\nproject-bytes: %2\n"
                                           "archive-bytes: %3\n")
                                .arg(mode)
                                .arg(project.size())
                                .arg(zip.size()));

        const QString target = dir.filePath(QStringLiteral("out%1").arg(mode));
        const CliRun extract = cli({QStringLiteral("extract"), exe, target});
        ASSERT_EQ(extract.exitCode, 0) << extract.err.toStdString();
        // Every mode must yield the project as a7211_.epm and the same item files; for modes 1 and
        // 2 these files are not in the executable, and the item folder and item.dat lie in the
        // same directory as the executable.
        EXPECT_EQ(readFile(target + QStringLiteral("/a7211_.epm")), project);
        EXPECT_EQ(readFile(target + QStringLiteral("/item/图片/系统背景3.jpg")),
                  velunar::editor::carriedBackground(3));
        EXPECT_EQ(readFile(target + QStringLiteral("/item/音乐/歌.mp3")), QByteArray("music"));
    }

    // Not courseware, or damaged: exit 1 with a reason.
    const QString foreign = dir.filePath(QStringLiteral("foreign"));
    // The bare player program has no configuration block, so it is not courseware.
    writeFile(foreign, player);
    QByteArray damaged = coursewareBytes(player, configuration("1", project));
    damaged.chop(3); // the trailer is cut
    const QString broken = dir.filePath(QStringLiteral("broken"));
    writeFile(broken, damaged);
    // Both info and extract must refuse each of the two files, with exit 1 and a message.
    for (const QString &path : {foreign, broken}) {
        for (const QStringList &args :
             {QStringList{QStringLiteral("info"), path},
              QStringList{QStringLiteral("extract"), path, dir.filePath(QStringLiteral("x"))}}) {
            const CliRun run = cli(args);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_FALSE(run.err.isEmpty());
        }
    }
}

TEST(CoursewareCli, PlayerProgramIsTheCarriedBytes)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("lessonview.dll"));
    ASSERT_EQ(cli({QStringLiteral("player-program"), out}).exitCode, 0);
    EXPECT_EQ(readFile(out), velunar::editor::carriedPlayerProgram());
    // The output file must be executable as well as hold the carried bytes.
    EXPECT_TRUE(QFileInfo(out).isExecutable());
}
