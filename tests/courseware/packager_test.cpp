/*
 * Tests Packager, which turns a project document into a courseware package. It collects every file
 * the project refers to and rewrites each reference to a bare file name in a working copy. It then
 * copies the files into category folders and builds the executable from a player program with the
 * packed configuration. Tests drive it through run, with a confirm callback and an optional
 * handler asked about missing files, or step by step with createOutputFolder and collect. The
 * PackagerTest fixture points TMPDIR at its own folder so leftovers can be counted. Results are
 * read back with CoursewareReader and filesUnder.
 */
#include "courseware_helper.h"

#include "../platform/fifofeeder_helper.h"

#include "carried/carriedfiles.h"
#include "courseware/configurationblock.h"
#include "courseware/coursewareexecutable.h"
#include "courseware/coursewareformat.h"
#include "courseware/coursewarereader.h"
#include "courseware/packager.h"
#include "courseware/packedblock.h"
#include "courseware/resourcearchive.h"
#include "document/lessonio.h"
#include "document/projectdocument.h"
#include "text/gbk.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

using namespace velunar::courseware;
using namespace coursewaretest;
using velunar::document::ProjectDocument;
using velunar::editor::carriedBackground;

namespace {

// Milliseconds of processor time since start: a busy machine does not count.
qint64 cpuMs(std::clock_t start)
{
    // Multiplying before dividing keeps sub-second times from rounding to 0, and the cast to
    // qint64 keeps the product from overflowing a narrow clock_t.
    return qint64(std::clock() - start) * 1000 / CLOCKS_PER_SEC;
}

QStringList entriesOf(const QString &folder)
{
    // Sorted, so comparisons do not depend on the order in which the file system lists entries;
    // hidden entries are included so stray files show up too.
    QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    entries.sort();
    return entries;
}

// Every file under a folder, as relative path -> bytes.
QMap<QString, QByteArray> filesUnder(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Recurses into sub-folders. Keys are paths relative to folder, such as 音乐/歌.mp3, and QMap
    // keeps them sorted for direct comparison with an expected map.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

// A project built through the document operations, with files of its own in a source folder.
class Project {
public:
    // Every project starts with the root text "#背景1", which packaging must leave as it is.
    explicit Project(const QString &sourceFolder) : m_source(sourceFolder)
    {
        m_document.newDocument(QStringLiteral("测试课件"));
        m_document.setText(QStringLiteral("@1"), QStringLiteral("#背景1"));
    }

    // A file of the given bytes in the source folder (sub-folders allowed); its path.
    QString file(const QString &relative, const QByteArray &bytes)
    {
        const QString path = QDir(m_source).filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, bytes);
        return path;
    }
    QString missing(const QString &name) const { return QDir(m_source).filePath(name); }

    // Adds page N, counting from 1, and gives it an order attribute equal to N. Returns its path
    // @1/页面N for later components and checks.
    QString page(const QString &background)
    {
        const QString name = QStringLiteral("页面%1").arg(++m_pages);
        m_document.insertChild(QStringLiteral("@1"), name, background);
        m_document.addAttribute(QStringLiteral("@1/") + name, QStringLiteral("顺序"),
                                QString::number(m_pages));
        return QStringLiteral("@1/") + name;
    }
    void component(const QString &page, const QString &name, const QString &text)
    {
        // Inserts the component with the given text. A name already on the page adds a second
        // child, which the one-name test confirms with childCount.
        m_document.insertChild(page, name, text);
        m_document.addAttribute(page + QLatin1Char('/') + name, QStringLiteral("左边"),
                                QStringLiteral("10"));
    }
    void resources(const QString &page, const QString &list, const QStringList &paths)
    {
        // The 附加资源 element is made once per page with text "0". Each call adds a list named by
        // category whose text is the paths joined by ';', empty when no paths are given.
        const QString element = page + QStringLiteral("/附加资源");
        if (!m_document.text(element))
            m_document.insertChild(page, QStringLiteral("附加资源"), QStringLiteral("0"));
        m_document.insertChild(element, list, paths.join(QLatin1Char(';')));
    }

    ProjectDocument &document() { return m_document; }

private:
    QString m_source;
    ProjectDocument m_document;
    int m_pages = 0;
};

PackagingOptions optionsFor(const char *mode)
{
    // autoOpen "1" is the value under which the settings test expects opensOutputFolder to be
    // false.
    PackagingOptions options = PackagingOptions::forMode(QString::fromLatin1(mode));
    options.autoOpen = QStringLiteral("1");
    return options;
}

Packager packagerFor(const char *mode)
{
    // The fake player is built once and shared by every packager. Backgrounds come from
    // carriedBackground, and the 1280x800 resolution must come back as 1280*800 in the
    // configuration.
    static const QByteArray player = fakePlayerProgram();
    return Packager(optionsFor(mode), {player, carriedBackground}, QSize(1280, 800));
}

// Packages into folder/out and returns whether it worked.
bool package(Packager &packager, const ProjectDocument &document, const QString &outputFolder,
             const QString &projectPath = QStringLiteral("/home/t/课件1.epm"))
{
    // The confirm callback always says yes. The default project path gives the executable the name
    // 课件1, which the tests look for.
    return packager.run(outputFolder, velunar::document::LessonIO::read(document), projectPath,
                        [] { return true; });
}

// The packaged project of a courseware executable, loaded.
ProjectDocument packagedProject(const QString &executable)
{
    // A reader failure yields an empty document, so the checks that follow fail on empty texts.
    CoursewareReader reader;
    ProjectDocument document;
    if (reader.open(executable) == CoursewareReader::Status::Ok)
        document.loadFromBytes(reader.configuration().project);
    return document;
}

// Keeps the packager's temporary files in a folder of the test's own.
class PackagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // qgetenv gives a null array when TMPDIR is unset, which TearDown uses to unset it again
        // rather than set it empty.
        m_oldTmp = qgetenv("TMPDIR");
        QDir().mkpath(path(QStringLiteral("tmp")));
        qputenv("TMPDIR", QFile::encodeName(path(QStringLiteral("tmp"))));
    }
    void TearDown() override
    {
        if (m_oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTmp);
    }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    // The files left in the private temporary folder.
    QStringList tempLeftovers() const
    {
        // Lists what lies one level inside each folder of the private temporary folder. An empty
        // folder left there adds nothing, while any file left in one counts.
        const QString privateTemp = path(QStringLiteral("tmp"));
        QStringList left;
        for (const QString &folder : entriesOf(privateTemp))
            left += entriesOf(QDir(privateTemp).filePath(folder));
        return left;
    }

    QTemporaryDir m_dir;
    QByteArray m_oldTmp;
};

} // namespace

// The executable writer that packs the configuration on the way gives the same bytes as
// packing first and inserting the packed block, and reports its progress up to the whole.
TEST(CoursewareExecutable, PackingOnTheWayMatchesTheInsertedPackedBlock)
{
    Configuration configuration{QStringLiteral("800*600"), QStringLiteral("3"), "PROJECT", 0};
    QByteArray archive(700 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < archive.size(); ++i)
        archive[i] = char((i * 131) ^ (i >> 7));
    // Mode 3 with a 700 KB archive in a fixed, varied pattern, so the block is large and not a
    // single repeated byte.
    QByteArray block = configurationBlock(configuration, archive);
    const QByteArray player = fakePlayerProgram();

    QBuffer in(&block);
    in.open(QIODevice::ReadOnly);
    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    QList<qint64> reported;
    // Packs the block while writing the executable and reports progress as a count of input bytes;
    // nullptr passes no error string.
    ASSERT_TRUE(writeCoursewareExecutablePacking(player, in, block.size(), out, nullptr,
                                                 [&](qint64 done) { reported.append(done); }));
    // value_or turns a refusal of the reference writer into an empty array, so the comparison
    // fails instead of throwing.
    EXPECT_EQ(written, coursewareExecutable(player, packBlock(block)).value_or(QByteArray()));
    ASSERT_FALSE(reported.isEmpty());
    // Progress must end at the block's full size and never go back.
    EXPECT_EQ(reported.last(), block.size());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));

    // A player program without its trailer writes nothing.
    in.seek(0);
    QByteArray none;
    QBuffer nowhere(&none);
    nowhere.open(QIODevice::WriteOnly);
    QString error;
    // The input was rewound, since the first run read it to the end. A player without a trailer
    // must be refused before anything reaches the output.
    EXPECT_FALSE(
        writeCoursewareExecutablePacking("no trailer here", in, block.size(), nowhere, &error));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(PackagingOptions, ModeAndMessageFollowTheOptions)
{
    struct Case {
        const char *build, *pack, *mode, *messageStart;
    };
    // buildOption "1" gives mode 3 whatever packOption is. With buildOption "2", packOption "0"
    // gives mode 2, and the other values tried, "1" and "3", give mode 1.
    const Case cases[] = {
        {"1", "1", "3", "项目打包成独立的可执行文件成功!"},
        {"1", "0", "3", "项目打包成独立的可执行文件成功!"},
        {"2", "0", "2", "项目打包成功!如果要在其它电脑中运行本课件项目，你需要同时复制资源数据包"},
        {"2", "1", "1",
         "项目打包成功!如果要在其它电脑中运行本课件项目，你需要同时复制课件执行程序"},
        {"2", "3", "1",
         "项目打包成功!如果要在其它电脑中运行本课件项目，你需要同时复制课件执行程序"},
    };
    for (const Case &c : cases) {
        PackagingOptions options;
        options.buildOption = QString::fromLatin1(c.build);
        options.packOption = QString::fromLatin1(c.pack);
        EXPECT_EQ(options.modeText(), QLatin1String(c.mode)) << c.build << "/" << c.pack;
        EXPECT_TRUE(options.successMessage().startsWith(QString::fromUtf8(c.messageStart)))
            << c.build << "/" << c.pack;
        // forMode must build options whose modeText gives the same mode back.
        EXPECT_EQ(PackagingOptions::forMode(QLatin1String(c.mode)).modeText(),
                  QLatin1String(c.mode));
    }
}

TEST_F(PackagerTest, ProposesDataThenTheFirstFreeNumberedName)
{
    const QString chosen = path(QStringLiteral("课件"));
    QDir().mkpath(chosen);
    // Proposals end with a slash, and a trailing slash on the chosen folder is not doubled.
    EXPECT_EQ(Packager::proposeOutputFolder(chosen), chosen + QStringLiteral("/data/"));
    EXPECT_EQ(Packager::proposeOutputFolder(chosen + QLatin1Char('/')),
              chosen + QStringLiteral("/data/"));
    QDir().mkpath(chosen + QStringLiteral("/data"));
    // Once data exists, three-digit numbered names follow, starting at 001.
    EXPECT_EQ(Packager::proposeOutputFolder(chosen), chosen + QStringLiteral("/data001/"));
    // A plain file takes a name as a folder does.
    writeFile(chosen + QStringLiteral("/data001"), "x");
    EXPECT_EQ(Packager::proposeOutputFolder(chosen), chosen + QStringLiteral("/data002/"));
    // data001 is a file and data002 to data010 are folders, so the first free name is data011.
    for (int n = 2; n <= 10; ++n)
        QDir().mkpath(chosen + QStringLiteral("/data%1").arg(n, 3, 10, QLatin1Char('0')));
    EXPECT_EQ(Packager::proposeOutputFolder(chosen), chosen + QStringLiteral("/data011/"));
}

TEST_F(PackagerTest, OutputFolderMustBeNew)
{
    Project project(path(QStringLiteral("src")));
    project.page(QStringLiteral("#背景2"));
    Packager empty = packagerFor("1");
    // An empty path is refused with an Information message, not an error.
    EXPECT_FALSE(empty.createOutputFolder(QString()));
    EXPECT_EQ(empty.message().text, QStringLiteral("请先选择项目文件保存目录!"));
    EXPECT_EQ(empty.message().icon, Packager::Icon::Information);

    const QString out = path(QStringLiteral("out"));
    Packager first = packagerFor("1");
    ASSERT_TRUE(package(first, project.document(), out)) << first.message().text.toStdString();
    // outputFolder keeps a trailing slash.
    EXPECT_EQ(first.outputFolder(), out + QLatin1Char('/'));
    const QStringList made = entriesOf(out);

    // The same folder again, and a folder whose parent is missing.
    for (const QString &again : {out, out + QLatin1Char('/'), path(QStringLiteral("no/such"))}) {
        // The existing folder, written with and without a trailing slash, and a path whose parent
        // is missing, must all fail with the folder-creation message.
        Packager second = packagerFor("1");
        EXPECT_FALSE(package(second, project.document(), again));
        EXPECT_EQ(second.message().text, QStringLiteral("创建项目打包所需的子文件夹失败!"));
        EXPECT_EQ(second.message().icon, Packager::Icon::Information);
    }
    // Refused runs leave the earlier output exactly as it was.
    EXPECT_EQ(entriesOf(out), made);
}

TEST_F(PackagerTest, EachModeLeavesExactlyItsFiles)
{
    Project project(path(QStringLiteral("src")));
    const QString page = project.page(project.file(QStringLiteral("bg.jpg"), "JPEGDATA"));
    project.component(page, QStringLiteral("音乐框1"),
                      project.file(QStringLiteral("song.mp3"), QByteArray(5000, 'm')));
    struct Case {
        const char *mode;
        QStringList entries;
    };
    // Mode 1 leaves a resource folder item beside the executable, mode 2 an archive item.dat, and
    // mode 3 the executable alone. In sorted order the ASCII names come first.
    const Case cases[] = {
        {"1", {QStringLiteral("item"), QStringLiteral("课件1")}},
        {"2", {QStringLiteral("item.dat"), QStringLiteral("课件1")}},
        {"3", {QStringLiteral("课件1")}},
    };
    for (const Case &c : cases) {
        const QString out = path(QStringLiteral("out%1").arg(QLatin1String(c.mode)));
        Packager packager = packagerFor(c.mode);
        ASSERT_TRUE(package(packager, project.document(), out)) << c.mode;
        EXPECT_EQ(packager.message().text, optionsFor(c.mode).successMessage());
        EXPECT_EQ(packager.message().icon, Packager::Icon::Information);
        EXPECT_EQ(entriesOf(out), c.entries) << c.mode;
        const QFileInfo executable(out + QStringLiteral("/课件1"));
        EXPECT_TRUE(executable.isExecutable()) << c.mode;
        // Each successful run must leave nothing in the private temporary folder.
        EXPECT_TRUE(tempLeftovers().isEmpty()) << tempLeftovers().join(' ').toStdString();

        CoursewareReader reader;
        ASSERT_EQ(reader.open(executable.filePath()), CoursewareReader::Status::Ok) << c.mode;
        EXPECT_EQ(reader.configuration().mode, QLatin1String(c.mode));
        EXPECT_EQ(reader.configuration().resolution, QStringLiteral("1280*800"));
    }
}

TEST_F(PackagerTest, ExecutableNameReplacesTheProjectExtensionCaseSensitively)
{
    Project project(path(QStringLiteral("src")));
    project.page(QString());
    // Only a lower-case .epm is removed, so LESSON.EPM keeps its whole name. Backslashes count as
    // folder separators, and x.epm.epm loses both endings.
    const struct {
        QString project, executable;
    } cases[] = {
        {QStringLiteral("/a/课件1.epm"), QStringLiteral("课件1")},
        {QStringLiteral("C:\\课件\\第二课.epm"), QStringLiteral("第二课")},
        {QStringLiteral("/a/LESSON.EPM"), QStringLiteral("LESSON.EPM")},
        {QStringLiteral("/a/x.epm.epm"), QStringLiteral("x")},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString out = path(QStringLiteral("name%1").arg(++n));
        Packager packager = packagerFor("1");
        ASSERT_TRUE(package(packager, project.document(), out, c.project));
        // Mode 1 also leaves the item folder; both lists are sorted before they are compared.
        QStringList wanted({QStringLiteral("item"), c.executable});
        wanted.sort();
        EXPECT_EQ(entriesOf(out), wanted) << c.executable.toStdString();
    }
}

TEST_F(PackagerTest, BuiltinBackgroundsAndSharedPicturesBecomeOneFileEach)
{
    Project project(path(QStringLiteral("src")));
    const QString shared = project.file(QStringLiteral("a/共用.jpg"), "SHARED");
    const QString page1 = project.page(QStringLiteral("#背景3"));
    const QString page2 = project.page(QStringLiteral("#背景3"));
    const QString page3 = project.page(shared);
    const QString page4 = project.page(QStringLiteral("#背景12"));
    project.component(page2, QStringLiteral("图片框1"), shared);

    // Five references name three distinct files, built-in backgrounds 3 and 12 and the shared
    // picture, and each is stored once.
    const QString out = path(QStringLiteral("out"));
    Packager packager = packagerFor("1");
    ASSERT_TRUE(package(packager, project.document(), out));
    const QString pictures = out + QStringLiteral("/item/图片");
    EXPECT_EQ(entriesOf(pictures),
              QStringList({QStringLiteral("共用.jpg"), QStringLiteral("系统背景12.jpg"),
                           QStringLiteral("系统背景3.jpg")}));
    // A built-in background is written as 系统背景N.jpg with the bytes carriedBackground gives for N.
    EXPECT_EQ(readFile(pictures + QStringLiteral("/系统背景3.jpg")), carriedBackground(3));
    EXPECT_EQ(readFile(pictures + QStringLiteral("/系统背景12.jpg")), carriedBackground(12));
    EXPECT_EQ(readFile(pictures + QStringLiteral("/共用.jpg")), QByteArray("SHARED"));
    // Only the picture category has content, so item holds that folder alone.
    EXPECT_EQ(entriesOf(out + QStringLiteral("/item")), QStringList({QStringLiteral("图片")}));

    const ProjectDocument packaged = packagedProject(out + QStringLiteral("/课件1"));
    EXPECT_EQ(packaged.text(page1), QStringLiteral("系统背景3.jpg"));
    EXPECT_EQ(packaged.text(page2), QStringLiteral("系统背景3.jpg"));
    EXPECT_EQ(packaged.text(page3), QStringLiteral("共用.jpg"));
    EXPECT_EQ(packaged.text(page4), QStringLiteral("系统背景12.jpg"));
    EXPECT_EQ(packaged.text(page2 + QStringLiteral("/图片框1")), QStringLiteral("共用.jpg"));
    // The root text (the default background) is not a reference to package.
    EXPECT_EQ(packaged.text(QStringLiteral("@1")), QStringLiteral("#背景1"));
}

TEST_F(PackagerTest, EmptyCategoriesGetNoFolderAndMissingFilesAreStillNamed)
{
    Project project(path(QStringLiteral("src")));
    const QString page = project.page(QString());
    // "无" in a picture or video box is kept as it is and makes no folder. A missing animation
    // still makes its category folder, but nothing is copied into it.
    project.component(page, QStringLiteral("图片框1"), QStringLiteral("无"));
    project.component(page, QStringLiteral("视频框1"), QStringLiteral("无"));
    project.component(page, QStringLiteral("动画框1"), project.missing(QStringLiteral("gone.swf")));
    project.resources(page, QStringLiteral("音乐"), {}); // emptied by deleting its only entry
    project.resources(page, QStringLiteral("文档"),
                      {project.file(QStringLiteral("讲义.txt"), "notes"),
                       project.missing(QStringLiteral("lost.doc"))});

    const QString out = path(QStringLiteral("out"));
    Packager packager = packagerFor("1");
    ASSERT_TRUE(package(packager, project.document(), out));
    EXPECT_EQ(entriesOf(out + QStringLiteral("/item")),
              QStringList({QStringLiteral("动画"), QStringLiteral("文档")}));
    EXPECT_TRUE(entriesOf(out + QStringLiteral("/item/动画")).isEmpty());
    EXPECT_EQ(entriesOf(out + QStringLiteral("/item/文档")),
              QStringList({QStringLiteral("讲义.txt")}));

    // Missing files keep their bare names in the packaged project, so the list still names
    // lost.doc beside the copied 讲义.txt, and an empty page text stays empty.
    const ProjectDocument packaged = packagedProject(out + QStringLiteral("/课件1"));
    EXPECT_EQ(packaged.text(page), QString());
    EXPECT_EQ(packaged.text(page + QStringLiteral("/图片框1")), QStringLiteral("无"));
    EXPECT_EQ(packaged.text(page + QStringLiteral("/动画框1")), QStringLiteral("gone.swf"));
    EXPECT_EQ(packaged.text(page + QStringLiteral("/附加资源/音乐")), QString());
    EXPECT_EQ(packaged.text(page + QStringLiteral("/附加资源/文档")),
              QStringLiteral("讲义.txt;lost.doc"));
}

TEST_F(PackagerTest, CollectingReadsTheDocumentInMemoryAndLeavesItUnchanged)
{
    Project project(path(QStringLiteral("src")));
    // None of these paths exists. collect still lists them, so it records references without
    // needing the files.
    const QString page = project.page(QStringLiteral("C:\\老师\\背景.bmp"));
    // A text box whose text looks like a Windows path is not a file reference, so it is neither
    // collected nor rewritten.
    project.component(page, QStringLiteral("文本框1"), QStringLiteral("C:\\不是文件"));
    project.component(page, QStringLiteral("视频框2"), QStringLiteral("D:\\v\\课.avi"));
    project.resources(page, QStringLiteral("音乐"),
                      {QStringLiteral("C:\\a\\1.mp3"), QStringLiteral("/home/b/2.mp3")});
    project.resources(page, QStringLiteral("其它"), {QStringLiteral("/x/y.z")});
    // A snapshot of the source document's bytes, compared after collect to show it is unchanged.
    const QByteArray before = project.document().toBytes();

    const QString out = path(QStringLiteral("out"));
    Packager packager = packagerFor("1");
    // In this step-by-step use, createOutputFolder comes before collect.
    ASSERT_TRUE(packager.createOutputFolder(out));
    ASSERT_TRUE(packager.collect(velunar::document::LessonIO::read(project.document()),
                                 QStringLiteral("/p/课件1.epm")));
    EXPECT_EQ(project.document().toBytes(), before);
    EXPECT_EQ(packager.collected(Packager::Pictures),
              QStringList({QStringLiteral("C:\\老师\\背景.bmp")}));
    EXPECT_EQ(packager.collected(Packager::Videos), QStringList({QStringLiteral("D:\\v\\课.avi")}));
    EXPECT_EQ(packager.collected(Packager::Music),
              QStringList({QStringLiteral("C:\\a\\1.mp3"), QStringLiteral("/home/b/2.mp3")}));
    EXPECT_TRUE(packager.collected(Packager::Documents).isEmpty());

    // The working copy holds the rewritten references. Each path is cut to its file name after
    // either separator, and the 附加资源 element keeps its "0".
    const ProjectDocument copy = velunar::document::LessonIO::write(packager.workingCopy());
    EXPECT_EQ(copy.text(page), QStringLiteral("背景.bmp"));
    EXPECT_EQ(copy.text(page + QStringLiteral("/文本框1")), QStringLiteral("C:\\不是文件"));
    EXPECT_EQ(copy.text(page + QStringLiteral("/视频框2")), QStringLiteral("课.avi"));
    EXPECT_EQ(copy.text(page + QStringLiteral("/附加资源/音乐")), QStringLiteral("1.mp3;2.mp3"));
    EXPECT_EQ(copy.text(page + QStringLiteral("/附加资源/其它")), QStringLiteral("y.z"));
    EXPECT_EQ(copy.text(page + QStringLiteral("/附加资源")), QStringLiteral("0"));

    // Without a document there is nothing to collect.
    Packager unread = packagerFor("1");
    ASSERT_TRUE(unread.createOutputFolder(path(QStringLiteral("out2"))));
    // An empty Lesson stands for a document that could not be read, and collect refuses it with
    // the read-failure message.
    EXPECT_FALSE(unread.collect(velunar::document::Lesson(), QStringLiteral("/p/x.epm")));
    EXPECT_EQ(unread.message().text, QStringLiteral("项目文件读取失败!"));
}

TEST_F(PackagerTest, StatusTextsAndProgressInOrder)
{
    Project project(path(QStringLiteral("src")));
    for (int i = 0; i < 3; ++i) {
        const QString page = project.page(QStringLiteral("#背景%1").arg(i + 1));
        project.component(page, QStringLiteral("视频框1"),
                          project.file(QStringLiteral("v%1.avi").arg(i), QByteArray(1000, 'v')));
    }
    Packager packager = packagerFor("3");
    QStringList statuses;
    QList<QPair<qint64, qint64>> steps;
    // Each status also appends a (-1, -1) marker to steps, splitting the progress reports into one
    // run per status.
    packager.setStatusHandler([&](const QString &text) {
        statuses.append(text);
        steps.append({-1, -1});
    });
    packager.setProgressHandler([&](qint64 value, qint64 maximum) {
        steps.append({value, maximum});
    });
    ASSERT_TRUE(package(packager, project.document(), path(QStringLiteral("out"))));
    EXPECT_EQ(statuses, QStringList({QStringLiteral("正在收集项目信息..."),
                                     QStringLiteral("正在复制资源文件..."),
                                     QStringLiteral("正在打包项目文件..."),
                                     QStringLiteral("正在生成可执行文件...")}));
    // Collecting counts pages, copying counts entries, the last two steps count percent; each
    // run of progress starts at 0 and ends at its maximum without going back.
    QList<qint64> maxima;
    // For each run, the first value must be 0 and sets the maximum. Later values must not go down
    // and must keep that maximum, and the last must equal it.
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (steps[i].first < 0)
            continue;
        if (i == 0 || steps[i - 1].first < 0) {
            EXPECT_EQ(steps[i].first, 0);
            maxima.append(steps[i].second);
        } else {
            EXPECT_GE(steps[i].first, steps[i - 1].first);
            EXPECT_EQ(steps[i].second, maxima.last());
        }
        if (i + 1 == steps.size() || steps[i + 1].first < 0) {
            EXPECT_EQ(steps[i].first, steps[i].second);
        }
    }
    // Collecting counts 3 pages, and copying counts 6 entries: 3 built-in backgrounds and 3
    // videos. Packing and building the executable count in percent.
    EXPECT_EQ(maxima, QList<qint64>({3, 6, 100, 100}));
}

TEST_F(PackagerTest, DeclinedOrFailedRunsReportAndLeaveNoTemporaryFiles)
{
    Project project(path(QStringLiteral("src")));
    project.page(QStringLiteral("#背景1"));

    Packager declined = packagerFor("2");
    QStringList statuses;
    declined.setStatusHandler([&](const QString &text) { statuses.append(text); });
    // The confirm callback says no, so run returns false, the last status is the cancel text and
    // the output folder is never made.
    EXPECT_FALSE(declined.run(path(QStringLiteral("no")),
                              velunar::document::LessonIO::read(project.document()),
                              QStringLiteral("/p/课件1.epm"), [] { return false; }));
    EXPECT_EQ(statuses.last(), QStringLiteral("项目打包被取消..."));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("no"))));

    // A player program without its trailer cannot become a courseware executable.
    const QByteArray broken("not a player");
    // This player has no trailer, so the mode 3 run fails when the executable is built. It must
    // still remove its temporary files and its output folder.
    Packager failing(optionsFor("3"), {broken, carriedBackground}, QSize(800, 600));
    EXPECT_FALSE(package(failing, project.document(), path(QStringLiteral("bad"))));
    EXPECT_EQ(failing.message().text, QStringLiteral("项目打包失败!"));
    EXPECT_EQ(failing.message().icon, Packager::Icon::Error);
    EXPECT_TRUE(tempLeftovers().isEmpty()) << tempLeftovers().join(' ').toStdString();
    // The output folder it made goes too, so the same folder can be used again.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("bad"))));
    // With a usable player the same folder now works, which needs the failed run to have removed
    // it.
    Packager again = packagerFor("3");
    EXPECT_TRUE(package(again, project.document(), path(QStringLiteral("bad"))));
}

// Files of one name from different folders, in one category: each distinct content gets a name
// of its own in the resource folder, the same content is stored once, and names that differ
// only in case count as one name. Both picture boxes and the attached list name the file that
// holds their own picture.
TEST_F(PackagerTest, FilesOfOneNameAreStoredOncePerContent)
{
    struct Case {
        const char *name;
        QString first, second; // paths below the source folder
        QByteArray firstBytes, secondBytes;
        QMap<QString, QByteArray> stored; // the picture folder afterwards
        QString firstName, secondName;    // what the packaged project names
    };
    // Names that clash regardless of case get (2) before the extension, or at the end when there
    // is none, and keep the second file's own case. In the last case the page's built-in
    // background holds the plain name. The user's picture, stored once, therefore becomes
    // 系统背景2(2).jpg for both boxes.
    const Case cases[] = {
        {"same name, different content",
         QStringLiteral("a/pic.jpg"),
         QStringLiteral("b/pic.jpg"),
         "AAAA",
         "BBBB",
         {{QStringLiteral("pic.jpg"), "AAAA"}, {QStringLiteral("pic(2).jpg"), "BBBB"}},
         QStringLiteral("pic.jpg"),
         QStringLiteral("pic(2).jpg")},
        {"same name, same content",
         QStringLiteral("a/pic.jpg"),
         QStringLiteral("b/pic.jpg"),
         "AAAA",
         "AAAA",
         {{QStringLiteral("pic.jpg"), "AAAA"}},
         QStringLiteral("pic.jpg"),
         QStringLiteral("pic.jpg")},
        {"case only, different content",
         QStringLiteral("a/图.JPG"),
         QStringLiteral("b/图.jpg"),
         "AAAA",
         "AAAB",
         {{QStringLiteral("图.JPG"), "AAAA"}, {QStringLiteral("图(2).jpg"), "AAAB"}},
         QStringLiteral("图.JPG"),
         QStringLiteral("图(2).jpg")},
        {"case only, same content",
         QStringLiteral("a/Pic.jpg"),
         QStringLiteral("b/pic.JPG"),
         "AAAA",
         "AAAA",
         {{QStringLiteral("Pic.jpg"), "AAAA"}},
         QStringLiteral("Pic.jpg"),
         QStringLiteral("Pic.jpg")},
        {"no extension",
         QStringLiteral("a/README"),
         QStringLiteral("b/readme"),
         "A",
         "B",
         {{QStringLiteral("README"), "A"}, {QStringLiteral("readme(2)"), "B"}},
         QStringLiteral("README"),
         QStringLiteral("readme(2)")},
        {"a built-in background's name",
         QStringLiteral("a/系统背景2.jpg"),
         QStringLiteral("b/系统背景2.jpg"),
         "USER",
         "USER",
         {{QStringLiteral("系统背景2.jpg"), carriedBackground(2)},
          {QStringLiteral("系统背景2(2).jpg"), "USER"}},
         QStringLiteral("系统背景2(2).jpg"),
         QStringLiteral("系统背景2(2).jpg")},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Project project(path(QStringLiteral("src%1").arg(++n)));
        const QString first = project.file(c.first, c.firstBytes);
        const QString second = project.file(c.second, c.secondBytes);
        const QString page = project.page(QStringLiteral("#背景2"));
        project.component(page, QStringLiteral("图片框1"), first);
        project.component(page, QStringLiteral("图片框2"), second);
        // The list names second before first, and the packaged list must keep that order.
        project.resources(page, QStringLiteral("图片"), {second, first});

        const QString out = path(QStringLiteral("out%1").arg(n));
        Packager packager = packagerFor("1");
        ASSERT_TRUE(package(packager, project.document(), out))
            << packager.message().text.toStdString();
        // Every case's page uses #背景2, so its built-in file is always expected; the last case
        // already lists it.
        QMap<QString, QByteArray> stored = c.stored;
        if (!stored.contains(QStringLiteral("系统背景2.jpg")))
            stored.insert(QStringLiteral("系统背景2.jpg"), carriedBackground(2));
        EXPECT_EQ(filesUnder(out + QStringLiteral("/item/图片")), stored);

        const ProjectDocument packaged = packagedProject(out + QStringLiteral("/课件1"));
        EXPECT_EQ(packaged.text(page), QStringLiteral("系统背景2.jpg"));
        EXPECT_EQ(packaged.text(page + QStringLiteral("/图片框1")), c.firstName);
        EXPECT_EQ(packaged.text(page + QStringLiteral("/图片框2")), c.secondName);
        EXPECT_EQ(packaged.text(page + QStringLiteral("/附加资源/图片")),
                  c.secondName + QLatin1Char(';') + c.firstName);
    }
}

// A page holding two components of one name (a hand-edited project): the player shows the first,
// so the first keeps naming its own stored file, not the second's.
TEST_F(PackagerTest, ASecondComponentOfOneNameLeavesTheFirstItsOwnFile)
{
    Project project(path(QStringLiteral("src")));
    const QString page = project.page(QStringLiteral("#背景1"));
    project.component(page, QStringLiteral("图片框1"),
                      project.file(QStringLiteral("a/pic.jpg"), "AAAA"));
    project.component(page, QStringLiteral("图片框1"),
                      project.file(QStringLiteral("b/pic.jpg"), "BBBB"));
    // Confirms the project really holds two components of one name before packaging.
    ASSERT_EQ(project.document().childCount(page).value_or(0), 2);

    const QString out = path(QStringLiteral("out"));
    Packager packager = packagerFor("1");
    ASSERT_TRUE(package(packager, project.document(), out))
        << packager.message().text.toStdString();
    const ProjectDocument packaged = packagedProject(out + QStringLiteral("/课件1"));
    // Looked up by name, the text is the first component's, and pic.jpg holds the first file's
    // bytes, AAAA.
    EXPECT_EQ(packaged.text(page + QStringLiteral("/图片框1")), QStringLiteral("pic.jpg"));
    EXPECT_EQ(readFile(out + QStringLiteral("/item/图片/pic.jpg")), QByteArray("AAAA"));
}

// Missing files are found before anything is copied and named in one message, each once. The
// author may go on without them (they are left out and still named) or stop, which leaves
// nothing behind.
TEST_F(PackagerTest, MissingFilesAreListedBeforePackaging)
{
    Project project(path(QStringLiteral("src")));
    const QString gone = project.missing(QStringLiteral("gone.mp3"));
    const QString lost = project.missing(QStringLiteral("lost.jpg"));
    const QString page = project.page(lost);
    project.component(page, QStringLiteral("音乐框1"), gone);
    project.component(page, QStringLiteral("音乐框2"),
                      project.file(QStringLiteral("歌.mp3"), "ID3"));
    project.resources(page, QStringLiteral("音乐"), {gone});

    QStringList asked;
    // Builds a missing-files handler that records each message it gets and answers goOn.
    const auto answer = [&asked](bool goOn) {
        return [&asked, goOn](const QString &message) {
            asked.append(message);
            return goOn;
        };
    };
    Packager stopped = packagerFor("1");
    const auto confirm = [] { return true; };
    EXPECT_FALSE(stopped.run(path(QStringLiteral("stopped")),
                             velunar::document::LessonIO::read(project.document()),
                             QStringLiteral("/p/课件1.epm"), confirm, answer(false)));
    // gone is referred to twice, by a music box and the music list, yet the single message names
    // it once, after lost, the page background.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(),
              QStringLiteral("以下文件不存在：\n") + lost + QLatin1Char('\n') + gone);
    // Stopping leaves not even the output folder.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("stopped"))));

    Packager went = packagerFor("1");
    EXPECT_TRUE(went.run(path(QStringLiteral("went")),
                         velunar::document::LessonIO::read(project.document()),
                         QStringLiteral("/p/课件1.epm"), confirm, answer(true)));
    EXPECT_EQ(asked.size(), 2);
    // Going on copies only the file that exists, so the missing ones are absent from item.
    EXPECT_EQ(filesUnder(path(QStringLiteral("went/item"))),
              (QMap<QString, QByteArray>{{QStringLiteral("音乐/歌.mp3"), "ID3"}}));
    const ProjectDocument packaged = packagedProject(path(QStringLiteral("went/课件1")));
    EXPECT_EQ(packaged.text(page + QStringLiteral("/音乐框1")), QStringLiteral("gone.mp3"));

    // A long list names the first files and counts the rest.
    QStringList many;
    for (int i = 0; i < 25; ++i)
        many.append(QStringLiteral("/x/%1.jpg").arg(i));
    // With 25 paths the message has a header, maxListedMissingFiles paths and one line counting
    // the rest. That line must read 5, which matches a limit of 20.
    const QStringList lines = Packager::missingFilesMessage(many).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), 1 + limits::maxListedMissingFiles + 1);
    EXPECT_EQ(lines.last(), QStringLiteral("……另有 5 个文件"));
}

// Every component kind and every resource category, packaged in each mode, read back with the
// courseware reader: the project text and each resource file must match byte for byte.
TEST_F(PackagerTest, EndToEndEveryModeReadsBackWithTheCoursewareReader)
{
    Project project(path(QStringLiteral("src")));
    QMap<QString, QByteArray> expected; // packaged path below "item" -> bytes
    // Records where each file must land after extraction, as category/bare name, and writes the
    // file into the source folder.
    const auto use = [&](const QString &category, const QString &relative,
                         const QByteArray &bytes) {
        expected.insert(category + QLatin1Char('/') + QFileInfo(relative).fileName(), bytes);
        return project.file(relative, bytes);
    };
    // A 300 KB video in a fixed, varied pattern, so a wrong or shifted byte shows in the
    // comparison.
    QByteArray video(300 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < video.size(); ++i)
        video[i] = char((i * 7919) >> 3);

    const QString page1 = project.page(QStringLiteral("#背景4"));
    expected.insert(QStringLiteral("图片/系统背景4.jpg"), carriedBackground(4));
    // Text box text with symbol characters is not a reference and must pass through packaging
    // unchanged.
    project.component(page1, QStringLiteral("文本框1"), QStringLiteral("第一行★○换行●☆第二行"));
    project.component(page1, QStringLiteral("图片框1"),
                      use(QStringLiteral("图片"), QStringLiteral("p/花 朵.gif"), "GIF89a..."));
    project.component(page1, QStringLiteral("视频框1"),
                      use(QStringLiteral("视频"), QStringLiteral("v/课堂.avi"), video));
    project.component(page1, QStringLiteral("音乐框2"),
                      use(QStringLiteral("音乐"), QStringLiteral("m/歌.mp3"), "ID3 song"));
    project.component(page1, QStringLiteral("动画框1"),
                      use(QStringLiteral("动画"), QStringLiteral("a/转.swf"), "FWS anim"));
    const QString page2 =
        project.page(use(QStringLiteral("图片"), QStringLiteral("b/底.jpg"), "JPG"));
    project.resources(page2, QStringLiteral("视频"),
                      {use(QStringLiteral("视频"), QStringLiteral("r/片1.wmv"), "WMV")});
    project.resources(page2, QStringLiteral("音乐"),
                      {use(QStringLiteral("音乐"), QStringLiteral("r/a/1.wav"), "RIFF1"),
                       use(QStringLiteral("音乐"), QStringLiteral("r/b/2.mid"), "MThd")});
    project.resources(page2, QStringLiteral("动画"),
                      {use(QStringLiteral("动画"), QStringLiteral("r/x.swf"), "CWS")});
    project.resources(page2, QStringLiteral("图片"),
                      {use(QStringLiteral("图片"), QStringLiteral("r/图.bmp"), "BM")});
    project.resources(page2, QStringLiteral("文档"),
                      {use(QStringLiteral("文档"), QStringLiteral("r/教案.doc"), "DOC"),
                       use(QStringLiteral("文档"), QStringLiteral("r/表.xls"), "XLS")});

    // The packaged project: the same document with bare names in every reference.
    ProjectDocument expectedProject = project.document();
    expectedProject.setText(page1, QStringLiteral("系统背景4.jpg"));
    expectedProject.setText(page1 + QStringLiteral("/图片框1"), QStringLiteral("花 朵.gif"));
    expectedProject.setText(page1 + QStringLiteral("/视频框1"), QStringLiteral("课堂.avi"));
    expectedProject.setText(page1 + QStringLiteral("/音乐框2"), QStringLiteral("歌.mp3"));
    expectedProject.setText(page1 + QStringLiteral("/动画框1"), QStringLiteral("转.swf"));
    expectedProject.setText(page2, QStringLiteral("底.jpg"));
    const QString lists = page2 + QStringLiteral("/附加资源/");
    expectedProject.setText(lists + QStringLiteral("视频"), QStringLiteral("片1.wmv"));
    expectedProject.setText(lists + QStringLiteral("音乐"), QStringLiteral("1.wav;2.mid"));
    expectedProject.setText(lists + QStringLiteral("动画"), QStringLiteral("x.swf"));
    expectedProject.setText(lists + QStringLiteral("图片"), QStringLiteral("图.bmp"));
    expectedProject.setText(lists + QStringLiteral("文档"), QStringLiteral("教案.doc;表.xls"));

    // The carried player program is used here instead of the fake one.
    const QByteArray player = velunar::editor::carriedPlayerProgram();
    for (const char *mode : {"1", "2", "3"}) {
        SCOPED_TRACE(mode);
        const QString out = path(QStringLiteral("out%1").arg(QLatin1String(mode)));
        Packager packager(optionsFor(mode), {player, carriedBackground}, QSize(1024, 768));
        // The project path holds a space, so the executable is named 课 件.
        ASSERT_TRUE(package(packager, project.document(), out, QStringLiteral("/p/课 件.epm")))
            << packager.message().text.toStdString();

        CoursewareReader reader;
        ASSERT_EQ(reader.open(out + QStringLiteral("/课 件")), CoursewareReader::Status::Ok)
            << reader.errorString().toStdString();
        EXPECT_EQ(reader.configuration().project, expectedProject.toBytes());
        const QString extracted = path(QStringLiteral("extracted%1").arg(QLatin1String(mode)));
        QString error;
        // placeResources must yield the same files in every mode, whichever form the mode stored
        // them in.
        ASSERT_TRUE(reader.placeResources(extracted, &error)) << error.toStdString();
        const QMap<QString, QByteArray> files = filesUnder(extracted);
        EXPECT_EQ(files.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_TRUE(files.value(it.key()) == it.value()) << it.key().toStdString();
    }
}

// The executable takes the project's name without ".epm". A name that would land on the
// package's own resource folder or archive (also in another case, as on the FAT media packages
// are carried on), or no name at all, is refused before anything is made.
TEST_F(PackagerTest, RefusesAnExecutableNameThatWouldOverwriteItsResources)
{
    Project project(path(QStringLiteral("src")));
    const QString page = project.page(QStringLiteral("#背景1"));
    project.component(page, QStringLiteral("音乐框1"),
                      project.file(QStringLiteral("song.mp3"), QByteArray(3000, 's')));
    // Clashes ignore case: item.dat clashes only in mode 2 and item only in mode 1, and a bare
    // .epm leaves no name. The same names package normally in the other modes.
    const struct {
        const char *mode;
        QString projectName;
        const char *clash; // empty: packaging works
    } cases[] = {
        {"2", QStringLiteral("item.dat.epm"), "item.dat"},
        {"2", QStringLiteral("ITEM.Dat.epm"), "item.dat"},
        {"1", QStringLiteral("item.epm"), "item"},
        {"1", QStringLiteral("Item.epm"), "item"},
        {"1", QStringLiteral(".epm"), ".epm"},
        {"3", QStringLiteral(".epm.epm"), ".epm"},
        {"3", QStringLiteral("item.dat.epm"), ""},
        {"2", QStringLiteral("item.epm"), ""},
        {"1", QStringLiteral("item.dat.epm"), ""},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.projectName.toStdString());
        const QString out = path(QStringLiteral("clash%1").arg(++n));
        Packager packager = packagerFor(c.mode);
        const bool built =
            package(packager, project.document(), out, QStringLiteral("/p/") + c.projectName);
        // An empty clash string marks a case that must package.
        if (!*c.clash) {
            EXPECT_TRUE(built) << packager.message().text.toStdString();
            EXPECT_EQ(packager.message().text, optionsFor(c.mode).successMessage());
            continue;
        }
        EXPECT_FALSE(built);
        EXPECT_EQ(packager.message().icon, Packager::Icon::Error);
        // The message must name the clashing name and contain the 另存为 text.
        EXPECT_TRUE(packager.message().text.contains(QLatin1String(c.clash)))
            << packager.message().text.toStdString();
        EXPECT_TRUE(packager.message().text.contains(QStringLiteral("另存为")));
        // Nothing was made: the output folder is gone again, free for the next try.
        EXPECT_FALSE(QFileInfo::exists(out));
    }
    // A mode "2" package named "item" keeps its executable and its archive apart.
    const QString out = path(QStringLiteral("clash8"));
    // clash8 is the eighth case, mode 2 named item. Its executable item and archive item.dat must
    // both read back.
    const ProjectDocument packaged = packagedProject(out + QStringLiteral("/item"));
    EXPECT_EQ(packaged.text(page + QStringLiteral("/音乐框1")), QStringLiteral("song.mp3"));
    QString error;
    EXPECT_TRUE(unpackResourceArchive(out + QStringLiteral("/item.dat"),
                                      path(QStringLiteral("clash8-unpacked")), &error))
        << error.toStdString();
}

// Resources are copied only from regular files. A device, a FIFO or a folder stops packaging
// with a message that names it, at once and without writing endlessly; a missing file is still
// skipped as before.
TEST_F(PackagerTest, ResourcesThatAreNotRegularFilesStopPackaging)
{
    const QString fifo = path(QStringLiteral("pipe.mp3"));
    ASSERT_TRUE(testfifo::makeFifo(fifo));
    const QString folder = path(QStringLiteral("folder.avi"));
    ASSERT_TRUE(QDir().mkpath(folder));
    int n = 0;
    // A FIFO named like music, a character device and a folder named like video. Each is listed as
    // a music resource beside a missing video that by itself would only be skipped.
    for (const QString &hostile : {fifo, QStringLiteral("/dev/zero"), folder}) {
        SCOPED_TRACE(hostile.toStdString());
        Project project(path(QStringLiteral("src")));
        const QString page = project.page(QStringLiteral("#背景1"));
        project.component(page, QStringLiteral("视频框1"),
                          project.missing(QStringLiteral("gone.avi")));
        project.resources(page, QStringLiteral("音乐"), {hostile});
        std::optional<testfifo::FifoFeeder> feeder;
        // The feeder offers 64 MiB to the FIFO. fed() reports whether it was opened, which
        // packaging must not do.
        if (hostile == fifo)
            feeder.emplace(fifo, qint64(64) << 20);
        const QString out = path(QStringLiteral("hostile%1").arg(++n));
        Packager packager = packagerFor("1");
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(package(packager, project.document(), out));
        // Refusal must come within 5 seconds, so packaging cannot have copied endlessly from
        // /dev/zero or the FIFO.
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_EQ(packager.message().icon, Packager::Icon::Error);
        EXPECT_TRUE(packager.message().text.startsWith(QStringLiteral("项目打包失败!\n")))
            << packager.message().text.toStdString();
        EXPECT_TRUE(packager.message().text.contains(hostile));
        // A failed run leaves nothing behind, not even the output folder it made.
        EXPECT_FALSE(QFileInfo::exists(out));
        if (feeder) {
            EXPECT_FALSE(feeder->fed()) << "the FIFO was opened";
        }
    }
}

// A copy that meets a full disk stops packaging and says so; the cut-short copy is removed. Run
// on a real small file system, which only root can mount.
TEST_F(PackagerTest, AFullDiskWhileCopyingStopsPackaging)
{
    const QString disk = path(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(disk));
    // A 512 KB file system cannot take the 1 MB video, so the copy runs out of space partway.
    const SmallDisk mounted(disk, 512 * 1024);
    if (!mounted.ok())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    Project project(path(QStringLiteral("src")));
    const QString page = project.page(QStringLiteral("#背景1"));
    project.component(page, QStringLiteral("视频框1"),
                      project.file(QStringLiteral("film.avi"), QByteArray(1 << 20, 'v')));
    Packager packager = packagerFor("1");
    EXPECT_FALSE(package(packager, project.document(), disk + QStringLiteral("/out")));
    EXPECT_EQ(packager.message().icon, Packager::Icon::Error);
    EXPECT_TRUE(packager.message().text.startsWith(QStringLiteral("项目打包失败!\n")))
        << packager.message().text.toStdString();
    EXPECT_TRUE(packager.message().text.contains(QStringLiteral("film.avi")));
    // The failed run removes the output folder together with the cut-short copy.
    EXPECT_FALSE(QFileInfo::exists(disk + QStringLiteral("/out")));
}

TEST_F(PackagerTest, CollectingALargeProjectTakesLinearTime)
{
    // 20,000 pages: every text of a page was found by a search through all pages.
    constexpr int pages = 20000;
    // Builds the project text directly: 20,000 pages, each with a background path and a video path
    // that carry its page number.
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<课件>");
    for (int k = 1; k <= pages; ++k) {
        text += QStringLiteral("\r\n\t<页面%1 顺序=\"%1\">D:\\图\\%1.jpg\r\n\t\t<视频框1>"
                               "D:\\v\\%1.avi</视频框1>\r\n\t</页面%1>")
                    .arg(k);
    }
    text += QStringLiteral("\r\n</课件>");
    velunar::document::Lesson lesson;
    // The text is encoded to GBK, matching its declared encoding, before it is loaded.
    ASSERT_TRUE(velunar::document::LessonIO::loadFromBytes(velunar::text::toGbk(text), lesson));

    Packager packager = packagerFor("1");
    ASSERT_TRUE(packager.createOutputFolder(path(QStringLiteral("out"))));
    // Only collect is timed, in processor time, so loading the project and making the folder do
    // not count.
    const std::clock_t started = std::clock();
    ASSERT_TRUE(packager.collect(lesson, QStringLiteral("/p/课件1.epm")));
    EXPECT_LT(cpuMs(started), 2000);
    // Each page has its own background path, so all 20,000 pictures are collected.
    EXPECT_EQ(packager.collected(Packager::Pictures).size(), pages);
    EXPECT_EQ(packager.collected(Packager::Videos).last(), QStringLiteral("D:\\v\\20000.avi"));
    const ProjectDocument copy = velunar::document::LessonIO::write(packager.workingCopy());
    EXPECT_EQ(copy.text(QStringLiteral("@1/页面20000")), QStringLiteral("20000.jpg"));
    EXPECT_EQ(copy.text(QStringLiteral("@1/页面20000/视频框1")), QStringLiteral("20000.avi"));
}
