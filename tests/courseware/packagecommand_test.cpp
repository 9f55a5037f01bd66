/*
 * Runs the velunar-cli package command as a child process and checks what it leaves on disk and
 * prints on stderr. A project saved with ProjectDocument is packaged in a given mode and
 * resolution and read back with CoursewareReader, each run with TMPDIR pointed at a folder of the
 * test. Refused inputs must exit with 1 and a message, and missing resources are named while
 * packaging goes on. PackagingOptions is checked against values written to the settings file.
 */
#include "courseware_helper.h"

#include "carried/carriedfiles.h"
#include "courseware/coursewarereader.h"
#include "courseware/packager.h"
#include "document/projectdocument.h"
#include "platform/paths.h"
#include "settings/settings.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velunar::courseware;
using namespace coursewaretest;

namespace {

// Result of one CLI run; exitCode stays -1 when the process did not exit normally.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the CLI with TMPDIR set, so its temporary files land in the test's folder, and waits up
// to 30 seconds before killing it. A killed or crashed process reports -1, and both output streams
// are decoded as UTF-8.
CliRun cli(const QStringList &args, const QString &tempFolder)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tempFolder);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VELUNAR_BIN_DIR "/velunar-cli"), args);
    if (!process.waitForFinished(30000))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(PackageCommand, PackagesAProjectFileAndFailsWithTheMessage)
{
    QTemporaryDir dir;
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temp);
    const QString song = dir.filePath(QStringLiteral("歌.mp3"));
    writeFile(song, "ID3");
    velunar::document::ProjectDocument project;
    project.newDocument(QStringLiteral("课件"));
    project.insertChild(QStringLiteral("@1"), QStringLiteral("页面1"), QStringLiteral("#背景6"));
    project.insertChild(QStringLiteral("@1/页面1"), QStringLiteral("音乐框1"), song);
    const QString projectPath = dir.filePath(QStringLiteral("第三课.epm"));
    ASSERT_TRUE(project.save(projectPath));

    const QString out = dir.filePath(QStringLiteral("out"));
    // The resolution is given as 1600x900 and must be stored as 1600*900; mode 2 puts an archive
    // beside the executable.
    CliRun run =
        cli({QStringLiteral("package"), projectPath, out, QStringLiteral("--mode"),
             QStringLiteral("2"), QStringLiteral("--resolution"), QStringLiteral("1600x900")},
            temp);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Progress goes to stderr, one line per status and per tenth of a step.
    for (const char *status : {"正在收集项目信息...", "正在复制资源文件...", "正在打包项目文件...",
                               "正在生成可执行文件..."})
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(status))) << status;
    // Progress lines count up to 100, and the last one must reach 100/100.
    EXPECT_TRUE(run.err.contains(QStringLiteral("  100/100\n")));
    // Mode 2 leaves exactly the archive item.dat and an executable named after the project file
    // without .epm.
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("item.dat"), QStringLiteral("第三课")}));
    CoursewareReader reader;
    ASSERT_EQ(reader.open(out + QStringLiteral("/第三课")), CoursewareReader::Status::Ok);
    EXPECT_EQ(reader.configuration().mode, QStringLiteral("2"));
    EXPECT_EQ(reader.configuration().resolution, QStringLiteral("1600*900"));

    // The output folder must not exist; a missing project and a bad mode fail as well.
    const struct {
        QStringList args;
        QString message;
    } failures[] = {
        {{projectPath, out}, QStringLiteral("创建项目打包所需的子文件夹失败!")},
        {{dir.filePath(QStringLiteral("无.epm")), dir.filePath(QStringLiteral("o2"))},
         QStringLiteral("项目文件读取失败!")},
        {{projectPath, dir.filePath(QStringLiteral("o3")), QStringLiteral("--mode"),
          QStringLiteral("4")},
         QStringLiteral("the mode is 1, 2 or 3")},
    };
    // The first failure reuses the output folder made above, the second names a project file that
    // was never saved, and the third asks for mode 4. Each must exit with 1 and print its message
    // on stderr.
    for (const auto &failure : failures) {
        run = cli(QStringList{QStringLiteral("package")} + failure.args, temp);
        EXPECT_EQ(run.exitCode, 1) << failure.message.toStdString();
        EXPECT_TRUE(run.err.contains(failure.message)) << run.err.toStdString();
    }
    // The bad mode is refused before the output folder is made.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("o3"))));
}

// A script cannot be asked: missing files are named on stderr and packaging goes on. A relative
// output folder lies in the working folder.
TEST(PackageCommand, NamesMissingFilesAndGoesOn)
{
    QTemporaryDir dir;
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temp);
    const QString gone = dir.filePath(QStringLiteral("没了.wav"));
    velunar::document::ProjectDocument project;
    project.newDocument(QStringLiteral("课件"));
    project.insertChild(QStringLiteral("@1"), QStringLiteral("页面1"), QStringLiteral("#背景6"));
    project.insertChild(QStringLiteral("@1/页面1"), QStringLiteral("音乐框1"), gone);
    const QString projectPath = dir.filePath(QStringLiteral("课.epm"));
    ASSERT_TRUE(project.save(projectPath));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temp);
    process.setProcessEnvironment(env);
    // The working folder makes the relative output "out" resolve to a folder inside dir.
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral(VELUNAR_BIN_DIR "/velunar-cli"),
                  {QStringLiteral("package"), projectPath, QStringLiteral("out"),
                   QStringLiteral("--mode"), QStringLiteral("3")});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
    // The missing file is listed under the header line, with one path per line.
    EXPECT_TRUE(err.contains(QStringLiteral("以下文件不存在：\n") + gone + QLatin1Char('\n')))
        << err.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("out/课"))).isExecutable());
}

TEST(PackageCommand, OptionsComeFromTheSettingsFile)
{
    QTemporaryDir dir;
    // Settings are read from the program folder, overridden here to an empty temporary folder, so
    // at first no settings file exists and defaults apply.
    velunar::platform::setProgramFolderOverride(dir.path());
    namespace keys = velunar::settings::keys;
    EXPECT_EQ(PackagingOptions::fromSettings().modeText(), QStringLiteral("1")); // no file
    EXPECT_TRUE(PackagingOptions::fromSettings().opensOutputFolder());
    // packOption "0" alone gives mode 2.
    velunar::settings::writeSetting(keys::packOption, QStringLiteral("0"));
    EXPECT_EQ(PackagingOptions::fromSettings().modeText(), QStringLiteral("2"));
    // buildOption "1" then gives mode 3 whatever packOption holds.
    velunar::settings::writeSetting(keys::buildOption, QStringLiteral("1"));
    // With autoOpen set to "1", opensOutputFolder turns false.
    velunar::settings::writeSetting(keys::autoOpen, QStringLiteral("1"));
    EXPECT_EQ(PackagingOptions::fromSettings().modeText(), QStringLiteral("3"));
    EXPECT_FALSE(PackagingOptions::fromSettings().opensOutputFolder());
    // Clears the override so later tests no longer read settings from this temporary folder.
    velunar::platform::setProgramFolderOverride(QString());
}
