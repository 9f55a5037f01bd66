// The player's start-up: preview arguments, courseware executables of the three modes built
// here from a small project (in process, and the real player program once per form), the
// resolution question, the start-up failures and the clean-up after the window.

#include "player_helper.h"

#include "carried/carriedfiles.h"
#include "courseware/configurationblock.h"
#include "courseware/coursewareexecutable.h"
#include "courseware/coursewareformat.h"
#include "courseware/packedblock.h"
#include "courseware/resourcearchive.h"
#include "media/mediaplayer.h"
#include "platform/paths.h"
#include "playerstartup.h"
#include "playerwindow.h"
#include "ui/fixedscreen.h"
#include "ui/manualclock.h"
#include "ui/scriptedprompter.h"
#include "widgets/pageboard.h"
#include "widgets/picturebox.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

using namespace velunar;
using playertest::FakeMci;
using playertest::ProjectBuilder;

namespace {

// Creates the missing parent folders first. Returns true only when every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray fakePlayerProgram()
{
    const QByteArray marker = courseware::trailerMarker().toByteArray();
    // The literal is split after \x7f because "\x7fELF" would otherwise be read as one longer hex
    // escape. The bytes hold the trailer marker twice; coursewareExecutable accepts them as a
    // player program here, and these tests only run it in process.
    return QByteArray("\x7f"
                      "ELF image ") +
           marker + QByteArray("image end") + 'Z' + marker + QByteArray("trailer");
}

QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    // An unreadable file gives empty bytes, which then fail any byte comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entriesOf(const QString &folder)
{
    // Hidden entries are listed too, so a leftover dot file also fails the "folder is empty"
    // checks.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

QImage solidPicture(QColor colour)
{
    // One colour over the whole 64 × 48 image, so any single pixel of the decoded picture shows
    // which file was loaded.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class PlayerStartupTest : public QObject {
    Q_OBJECT

private:
    // Holds every file the tests write, and the TMPDIR for the whole program.
    QTemporaryDir m_dir;
    FakeMci m_mci;
    ui::ScriptedPrompter m_prompter;
    ui::ManualClock m_clock;
    // 1024 × 768 matches the default resolution "1024*768" that makeCourseware writes, so by
    // default no resolution question is asked.
    ui::FixedScreen m_screen{QSize(1024, 768)};

    // Every startup and window shares the same prompter, clock and screen, with animation sound
    // off. Media players are built on m_mci, so nothing is played.
    player::PlayerSeams seams()
    {
        player::PlayerSeams s;
        s.prompter = &m_prompter;
        s.clock = &m_clock;
        s.screen = &m_screen;
        s.animationSound = false;
        s.mediaPlayers = [this] { return std::make_unique<media::MediaPlayer>(m_mci); };
        return s;
    }

    QString tempRoot() const { return m_dir.filePath(QStringLiteral("tmp")); }

    // A packaged two-page project: page 1 shows the packaged built-in background and a picture
    // box named by its bare file name; the "item" folder holds both pictures.
    static QByteArray packagedProject()
    {
        // Two pages whose background is the carried built-in picture, named by its bare file name.
        ProjectBuilder project(2, QStringLiteral("系统背景1.jpg"));
        project.addComponent(1, QStringLiteral("图片框1"), QStringLiteral("红.png"),
                             {{QStringLiteral("边框"), QStringLiteral("0")},
                              {QStringLiteral("背景颜色"), QStringLiteral("16777215")},
                              {QStringLiteral("显示方式"), QStringLiteral("1")},
                              {QStringLiteral("播放动画"), QStringLiteral("假")}});
        return project.document().toBytes();
    }

    static void makeItemFolder(const QString &item)
    {
        QVERIFY(
            writeFile(item + QStringLiteral("/图片/系统背景1.jpg"), editor::carriedBackground(1)));
        QVERIFY(writeFile(item + QStringLiteral("/图片/红.png"), pngBytes(solidPicture(Qt::red))));
    }

    // Writes the courseware of a mode into folder (with "item" or "item.dat" beside it as the
    // mode wants) and returns the executable's path.
    QString makeCourseware(const QString &folder, const QString &mode, const QByteArray &player,
                           const QString &resolution = QStringLiteral("1024*768"))
    {
        // Mode "1" keeps the loose item folder. Mode "2" writes the archive beside the executable
        // as item.dat. Mode "3" carries the archive inside the configuration block and records its
        // size.
        const QString item = folder + QStringLiteral("/item");
        makeItemFolder(item);
        QByteArray archive;
        if (mode != QLatin1String("1")) {
            const QString zip = m_dir.filePath(QStringLiteral("item-%1.dat").arg(mode));
            // A failed archive makes this return an empty path, which each caller checks.
            if (!courseware::writeResourceArchive(item, zip))
                return {};
            QFile file(zip);
            file.open(QIODevice::ReadOnly);
            archive = file.readAll();
            // Once packed, the loose folder is removed, so modes "2" and "3" cannot read resources
            // from it by mistake.
            QDir(item).removeRecursively();
            if (mode == QLatin1String("2"))
                writeFile(folder + QStringLiteral("/item.dat"), archive);
        }
        const courseware::Configuration configuration{
            resolution, mode, packagedProject(), mode == QLatin1String("3") ? archive.size() : 0};
        const QByteArray packed = courseware::packBlock(courseware::configurationBlock(
            configuration,
            mode == QLatin1String("3") ? QByteArrayView(archive) : QByteArrayView()));
        const std::optional<QByteArray> executable =
            courseware::coursewareExecutable(player, packed);
        // The executable's name holds a blank, for example "课件 2".
        const QString path = folder + QStringLiteral("/课件 ") + mode;
        if (!executable || !writeFile(path, *executable))
            return {};
        // Read, write and execute for the owner only, so the real player program can be started
        // from this path.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    static QString pageLabel(const player::PlayerWindow &window)
    {
        // The page label reads, for example, "第 1 页共 2 页".
        return window.findChild<QLabel *>(QStringLiteral("页码标签"))->text();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir().mkpath(tempRoot());
        // Set once for the whole program, so the private temporary folder and its run folders lie
        // inside m_dir.
        qputenv("TMPDIR", tempRoot().toLocal8Bit());
    }

    void init()
    {
        m_prompter.clear();
        // Tests change the screen size (resolutionQuestion does), so each test starts again from
        // 1024 × 768.
        m_screen = ui::FixedScreen(QSize(1024, 768));
    }

    void previewTakesExactlyThreeArguments()
    {
        player::PlayerStartup startup(seams());
        // Exactly three arguments mean a preview: the project path, the name of the built-in
        // folder and the start page.
        const auto setup = startup.prepare({QStringLiteral("/课件 目录/第 一 课.epm"),
                                            QStringLiteral("19a2b3c01"), QStringLiteral("4")},
                                           QStringLiteral("/nowhere/lessonview"));
        QVERIFY(setup);
        QVERIFY(setup->preview);
        QCOMPARE(setup->projectPath, QStringLiteral("/课件 目录/第 一 课.epm"));
        QCOMPARE(setup->startPage, 4);
        // The built-in folder is the second argument joined under the private temporary folder.
        QCOMPARE(setup->builtinFolder,
                 platform::privateTempFolder() + QStringLiteral("/19a2b3c01"));
        QVERIFY(m_prompter.prompts().isEmpty());

        // Two or four arguments are a packaged start: this file holds no courseware.
        const QString bare = m_dir.filePath(QStringLiteral("bare"));
        // This file holds only the player bytes, with no configuration after them.
        writeFile(bare, fakePlayerProgram());
        for (const QStringList &arguments :
             {QStringList{QStringLiteral("a"), QStringLiteral("b")},
              QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("1"),
                          QStringLiteral("x")}}) {
            m_prompter.clear();
            player::PlayerStartup packaged(seams());
            // Neither two nor four arguments is a preview. Both are treated as a packaged start,
            // and both fail with the same information message because the file carries no
            // courseware.
            QVERIFY(!packaged.prepare(arguments, bare));
            QCOMPARE(m_prompter.messageTexts(), QStringList{QStringLiteral("项目文件读取失败!")});
            QCOMPARE(m_prompter.prompts().first().icon, ui::Prompter::Icon::Information);
        }
    }

    void previewShowsBuiltinBackgroundsFromTheRunFolder()
    {
        const QString run = platform::privateTempFolder() + QStringLiteral("/runfolder1");
        QDir().mkpath(run);
        // The project names built-in background 3 as "#背景3". The test expects it drawn from
        // temp03.jpg in the run folder named by the second argument.
        QVERIFY(writeFile(run + QStringLiteral("/temp03.jpg"), pngBytes(solidPicture(Qt::blue))));
        ProjectBuilder project(1, QStringLiteral("#背景3"));
        const QString path = m_dir.filePath(QStringLiteral("bg.epm"));
        QVERIFY(project.save(path));
        player::PlayerStartup startup(seams());
        const auto setup =
            startup.prepare({path, QStringLiteral("runfolder1"), QStringLiteral("1")}, QString());
        QVERIFY(setup);
        player::PlayerWindow window(*setup, seams());
        window.start();
        QCOMPARE(window.board()->canvas().pixelColor(500, 300), QColor(Qt::blue));
        QDir(run).removeRecursively();
    }

    // A resource-file courseware: page 1 shows with what it needs; jumping to the last page at
    // once and asking for an attached document before anything unpacks behind finds both
    // whole, a page not yet visited has nothing unpacked, and the rest follows behind.
    void lazyCoursewareShowsAnyPageAtOnce()
    {
        const QString folder = m_dir.filePath(QStringLiteral("lazy"));
        const QString item = folder + QStringLiteral("/item");
        makeItemFolder(item);
        QVERIFY(
            writeFile(item + QStringLiteral("/图片/绿.png"), pngBytes(solidPicture(Qt::green))));
        QVERIFY(writeFile(item + QStringLiteral("/图片/蓝.png"), pngBytes(solidPicture(Qt::blue))));
        // 说明 is 6 bytes of UTF-8, so the document is 600000 bytes. That is large enough that a
        // partly unpacked copy would not compare equal.
        const QByteArray document = QByteArray("说明").repeated(100000);
        QVERIFY(writeFile(item + QStringLiteral("/文档/说明.txt"), document));
        QVERIFY(courseware::writeResourceArchive(item, folder + QStringLiteral("/item.dat")));
        QDir(item).removeRecursively();
        ProjectBuilder project(3, QStringLiteral("系统背景1.jpg"));
        // Each picture box covers 400 × 300 from the corner with no border, so pixel (1, 1) of its
        // frame belongs to the picture.
        const QMap<QString, QString> fill = {{QStringLiteral("左边"), QStringLiteral("0")},
                                             {QStringLiteral("顶边"), QStringLiteral("0")},
                                             {QStringLiteral("宽度"), QStringLiteral("400")},
                                             {QStringLiteral("高度"), QStringLiteral("300")},
                                             {QStringLiteral("边框"), QStringLiteral("0")},
                                             {QStringLiteral("背景颜色"), QStringLiteral("0")},
                                             {QStringLiteral("显示方式"), QStringLiteral("1")},
                                             {QStringLiteral("播放动画"), QStringLiteral("假")}};
        project.addComponent(1, QStringLiteral("图片框1"), QStringLiteral("红.png"), fill);
        project.addComponent(2, QStringLiteral("图片框1"), QStringLiteral("绿.png"), fill);
        project.addComponent(3, QStringLiteral("图片框1"), QStringLiteral("蓝.png"), fill);
        // Mode "2" with an archive size of 0: the archive sits beside the executable as item.dat.
        const courseware::Configuration configuration{
            QStringLiteral("1024*768"), QStringLiteral("2"), project.document().toBytes(), 0};
        const std::optional<QByteArray> executable = courseware::coursewareExecutable(
            fakePlayerProgram(),
            courseware::packBlock(courseware::configurationBlock(configuration)));
        QVERIFY(executable);
        const QString exe = folder + QStringLiteral("/课件");
        QVERIFY(writeFile(exe, *executable));

        player::PlayerStartup startup(seams());
        // No arguments means a packaged start from the executable at the given path.
        const auto setup = startup.prepare({}, exe);
        QVERIFY(setup);
        const QString resources = setup->resourceFolder;
        {
            player::PlayerWindow window(*setup, seams());
            window.start();
            QVERIFY(window.components().pictureBoxes.first()->hasPicture());
            // resourceFolder ends with "/", so names join on directly. At start only page 1's
            // picture is unpacked; the blue one of page 3 is not there yet.
            QVERIFY(!QFile::exists(resources + QStringLiteral("图片/蓝.png")));
            window.jumpToPage(3);
            QCOMPARE(pageLabel(window), QStringLiteral("第 3 页共 3 页"));
            QCOMPARE(window.components().pictureBoxes.size(), 1);
            QVERIFY(window.components().pictureBoxes.first()->hasPicture());
            QCOMPARE(window.components().pictureBoxes.first()->currentFrame().pixelColor(1, 1),
                     QColor(Qt::blue));
            const QString attached =
                window.resourcePath(QStringLiteral("文档"), QStringLiteral("说明.txt"));
            // The attached document is unpacked whole on request, before unpackBehind has been
            // called.
            QCOMPARE(readFileBytes(attached), document);
            // Page 2 was skipped, so its green picture is still packed.
            QVERIFY(!QFile::exists(resources + QStringLiteral("图片/绿.png")));

            startup.unpackBehind(window.lesson());
            // Unpacking behind runs on its own. The check waits up to 20 seconds and compares the
            // bytes, so a half-written file does not pass.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(resources + QStringLiteral("图片/绿.png")) &&
                                         readFileBytes(resources + QStringLiteral("图片/绿.png")) ==
                                             pngBytes(solidPicture(Qt::green)),
                                     20000);
        }
        // cleanUp runs after the window is gone and removes the whole resource folder.
        startup.cleanUp();
        QVERIFY(!QFile::exists(resources));
    }

    void coursewareOfEachModeStartsAndCleansUp_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("folder") << QStringLiteral("1");
        QTest::newRow("data file") << QStringLiteral("2");
        QTest::newRow("single file") << QStringLiteral("3");
    }
    void coursewareOfEachModeStartsAndCleansUp()
    {
        QFETCH(QString, mode);
        const QString folder = m_dir.filePath(QStringLiteral("out") + mode);
        const QString exe = makeCourseware(folder, mode, fakePlayerProgram());
        QVERIFY(!exe.isEmpty());
        const QString temp = platform::privateTempFolder();
        {
            player::PlayerStartup startup(seams());
            const auto setup = startup.prepare({}, exe);
            QVERIFY2(setup, qPrintable(m_prompter.messageTexts().join('|')));
            // The mode comes from the configuration block, not from anything in the file name.
            QCOMPARE(startup.mode(), mode);
            QVERIFY(!setup->preview);
            QVERIFY(QFile::exists(setup->projectPath));
            // The project copy always has this fixed name, whatever the mode.
            QCOMPARE(QFileInfo(setup->projectPath).fileName(), QStringLiteral("a7211_.epm"));
            if (mode == QLatin1String("1")) {
                // Mode "1" writes its copy beside the executable and reads resources from the item
                // folder there. The other modes unpack into a "lessonview-" folder inside the
                // private temporary folder.
                QCOMPARE(setup->projectPath, folder + QStringLiteral("/a7211_.epm"));
                QCOMPARE(setup->resourceFolder, folder + QStringLiteral("/item/"));
            } else {
                QVERIFY(setup->resourceFolder.startsWith(temp + QStringLiteral("/lessonview-")));
                QVERIFY(setup->resourceFolder.endsWith(QStringLiteral("/item/")));
            }
            {
                player::PlayerWindow window(*setup, seams());
                window.start();
                QCOMPARE(pageLabel(window), QStringLiteral("第 1 页共 2 页"));
                // The background and the picture box come from the resource folder.
                const QColor background = window.board()->canvas().pixelColor(512, 384);
                // A pixel different from the board's plain colour shows the packaged background
                // picture was drawn.
                QVERIFY(background != window.board()->backgroundColor());
                const auto &pictures = window.components().pictureBoxes;
                QCOMPARE(pictures.size(), 1);
                QVERIFY(pictures.first()->hasPicture());
                QCOMPARE(pictures.first()->currentFrame().pixelColor(2, 2), QColor(Qt::red));
                QVERIFY(m_prompter.messageTexts().isEmpty());
            }
            startup.cleanUp();
        }
        QVERIFY(!QFile::exists(folder + QStringLiteral("/a7211_.epm")));
        // After cleanUp the private temporary folder must be empty, with no run folder, owner file
        // or link left.
        QCOMPARE(entriesOf(temp).join(u' '), QString());
        // The packaged files themselves are never touched.
        QVERIFY(QFile::exists(exe));
        if (mode == QLatin1String("1"))
            QVERIFY(QFile::exists(folder + QStringLiteral("/item/图片/红.png")));
        if (mode == QLatin1String("2"))
            QVERIFY(QFile::exists(folder + QStringLiteral("/item.dat")));
    }

    void cleanUpNeverFollowsALink()
    {
        const QString folder = m_dir.filePath(QStringLiteral("outlink"));
        const QString exe = makeCourseware(folder, QStringLiteral("2"), fakePlayerProgram());
        const QString outside = m_dir.filePath(QStringLiteral("precious"));
        QVERIFY(writeFile(outside + QStringLiteral("/keep.txt"), "keep"));
        player::PlayerStartup startup(seams());
        const auto setup = startup.prepare({}, exe);
        QVERIFY(setup);
        // A link named 文档 inside the unpacked resources points at a folder outside. cleanUp must
        // remove the link itself and leave keep.txt in place.
        QVERIFY(QFile::link(outside, setup->resourceFolder + QStringLiteral("文档")));
        startup.cleanUp();
        QVERIFY(QFile::exists(outside + QStringLiteral("/keep.txt")));
        QCOMPARE(entriesOf(platform::privateTempFolder()), QStringList());
    }

    // Mode "1" writes its project copy only under a name it creates itself. A name taken by a
    // link (to a file of the reader's, or to nothing yet) or by a file, and a courseware folder
    // that cannot be written, send the copy to the private temporary folder; the resources
    // still come from beside the executable.
    void modeOneProjectCopyNeverGoesThroughALink_data()
    {
        QTest::addColumn<QString>("taken");
        QTest::newRow("link to a file") << QStringLiteral("link");
        QTest::newRow("dangling link") << QStringLiteral("dangling");
        QTest::newRow("someone's file") << QStringLiteral("file");
        QTest::newRow("read-only folder") << QStringLiteral("read-only");
    }
    void modeOneProjectCopyNeverGoesThroughALink()
    {
        QFETCH(QString, taken);
        const QString folder = m_dir.filePath(QStringLiteral("mode1-") + taken);
        QVERIFY(QDir().mkpath(folder));
        bool mounted = false;
        // Root writes regardless of mode bits, so only a read-only tmpfs mounted over the folder
        // stops the write. Without root, clearing the write bit is enough.
        if (taken == QLatin1String("read-only") && ::getuid() == 0) {
            // Root writes through any mode bits: a read-only mount is what a CD really is.
            if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=4m") != 0)
                QSKIP("cannot mount a tmpfs here");
            mounted = true;
        }
        // Made before anything can fail, so an early return still gives write permission back, or
        // detaches the mount, and QTemporaryDir can delete the folder.
        const auto unmount = qScopeGuard([&] {
            if (mounted)
                ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
            else
                QFile::setPermissions(folder,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        // The courseware is written while the folder is still writable; the name is taken or the
        // folder locked only afterwards.
        const QString exe = makeCourseware(folder, QStringLiteral("1"), fakePlayerProgram());
        QVERIFY(!exe.isEmpty());
        const QString beside = folder + QStringLiteral("/a7211_.epm");
        // A file outside the courseware folder that the links point at. It must come out of the
        // run unchanged.
        const QString bashrc = m_dir.filePath(QStringLiteral("bashrc-") + taken);
        QVERIFY(writeFile(bashrc, "alias ls='ls --color'\n"));
        if (taken == QLatin1String("link"))
            QVERIFY(QFile::link(bashrc, beside));
        if (taken == QLatin1String("dangling"))
            QVERIFY(QFile::link(bashrc + QStringLiteral(".new"), beside));
        if (taken == QLatin1String("file"))
            QVERIFY(writeFile(beside, "another reader's copy"));
        if (taken == QLatin1String("read-only")) {
            // Remounted read-only only after the courseware was written into the tmpfs.
            if (mounted)
                QCOMPARE(::mount(nullptr, QFile::encodeName(folder).constData(), nullptr,
                                 MS_REMOUNT | MS_RDONLY, nullptr),
                         0);
            else
                QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }

        const QString temp = platform::privateTempFolder();
        {
            player::PlayerStartup startup(seams());
            const auto setup = startup.prepare({}, exe);
            QVERIFY2(setup, qPrintable(m_prompter.messageTexts().join('|')));
            // With the name beside the executable unusable, the copy is written into a fresh
            // "lessonview-" run folder instead.
            QVERIFY2(setup->projectPath.startsWith(temp + QStringLiteral("/lessonview-")),
                     qPrintable(setup->projectPath));
            QCOMPARE(QFileInfo(setup->projectPath).fileName(), QStringLiteral("a7211_.epm"));
            QCOMPARE(setup->resourceFolder, folder + QStringLiteral("/item/"));
            player::PlayerWindow window(*setup, seams());
            window.start();
            QCOMPARE(pageLabel(window), QStringLiteral("第 1 页共 2 页"));
            QCOMPARE(window.components().pictureBoxes.size(), 1);
            QVERIFY(window.components().pictureBoxes.first()->hasPicture());
            startup.cleanUp();
        }
        QCOMPARE(entriesOf(temp), QStringList());
        QCOMPARE(readFileBytes(bashrc), QByteArray("alias ls='ls --color'\n"));
        // The missing target of the dangling link was never created.
        QVERIFY(!QFileInfo::exists(bashrc + QStringLiteral(".new")));
        if (taken == QLatin1String("link") || taken == QLatin1String("dangling"))
            QVERIFY(QFileInfo(beside).isSymLink());
        if (taken == QLatin1String("file"))
            QCOMPARE(readFileBytes(beside), QByteArray("another reader's copy"));
    }

    // Another user holds every usual name of the private temporary folder: modes "2" and "3"
    // still run, from a fresh folder of their own.
    void squattedTempFolderStillRunsModesTwoAndThree()
    {
        // chown to another user needs root.
        if (::getuid() != 0)
            QSKIP("needs root to make folders owned by another user");
        const QString squatted = m_dir.filePath(QStringLiteral("squatted-tmp"));
        QVERIFY(QDir().mkpath(squatted));
        // The usual names are velunar-<uid> and velunar-<uid>.1 to velunar-<uid>.15. All 16 are
        // made and handed to uid 54321.
        const QString name = squatted + QStringLiteral("/velunar-%1").arg(::getuid());
        for (int i = 0; i < 16; ++i) {
            const QString path = i == 0 ? name : name + QStringLiteral(".%1").arg(i);
            QVERIFY(QDir().mkpath(path));
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 54321, 54321), 0);
        }
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        // XDG_RUNTIME_DIR is removed and TMPDIR points at the squatted folder, so the run sees
        // only the taken names.
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(squatted));
        // Puts TMPDIR and XDG_RUNTIME_DIR back and clears VELUNAR_TEMP_FOLDER, also when a check
        // returns early.
        const auto restore = qScopeGuard([&] {
            qputenv("TMPDIR", tempRoot().toLocal8Bit());
            qunsetenv("VELUNAR_TEMP_FOLDER");
            if (!oldRuntime.isNull())
                qputenv("XDG_RUNTIME_DIR", oldRuntime);
        });
        for (const QString &mode : {QStringLiteral("2"), QStringLiteral("3")}) {
            const QString exe = makeCourseware(m_dir.filePath(QStringLiteral("squat") + mode), mode,
                                               fakePlayerProgram());
            player::PlayerStartup startup(seams());
            const auto setup = startup.prepare({}, exe);
            QVERIFY2(setup, qPrintable(m_prompter.messageTexts().join('|')));
            // The resources lie in a new folder named after the usual one plus "-" and more, not
            // in any of the 16 taken ones.
            QVERIFY2(setup->resourceFolder.startsWith(name + u'-'),
                     qPrintable(setup->resourceFolder));
            // Files are unpacked when first needed.
            if (setup->ensureResource)
                setup->ensureResource(QStringLiteral("图片/红.png"));
            QVERIFY(QFile::exists(setup->resourceFolder + QStringLiteral("图片/红.png")));
            startup.cleanUp();
            QCOMPARE(entriesOf(platform::privateTempFolder()), QStringList());
        }
    }

    void resolutionQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<bool>("modeAsked");
        // Yes changes the screen mode and starts. No starts at the current size. Cancel ends the
        // start.
        QTest::newRow("yes") << int(ui::Prompter::Answer::Yes) << true << true;
        QTest::newRow("no") << int(ui::Prompter::Answer::No) << true << false;
        QTest::newRow("cancel") << int(ui::Prompter::Answer::Cancel) << false << false;
    }
    void resolutionQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, starts);
        QFETCH(bool, modeAsked);
        // Named by the answer's number, so each row writes its own folder.
        const QString folder = m_dir.filePath(QStringLiteral("res") + QString::number(answer));
        // Made for 800 × 600, which differs from the 1024 × 768 screen, so the question is asked.
        const QString exe = makeCourseware(folder, QStringLiteral("1"), fakePlayerProgram(),
                                           QStringLiteral("800*600"));
        // The scripted prompter returns this answer to the next message.
        m_prompter.answerMessage(ui::Prompter::Answer(answer));
        player::PlayerStartup startup(seams());
        const auto setup = startup.prepare({}, exe);
        QCOMPARE(bool(setup), starts);
        QCOMPARE(startup.cancelled(), !starts);
        // The page was made for 800 × 600: a screen of another size shows it fitted.
        if (setup)
            QCOMPARE(setup->designSize, QSize(800, 600));
        QCOMPARE(m_prompter.prompts().size(), 1);
        const auto &prompt = m_prompter.prompts().first();
        QCOMPARE(prompt.text,
                 QStringLiteral(
                     "　　当前课件是在分辨率800×600下设置并编译的，建议你调整屏幕设置到此分辨率以"
                     "取得最佳显示效果。\r\n　　点击[是]钮，自动调整当前的屏幕分辨率。\r\n"
                     "　　点击[否]钮，保持当前屏幕分辩率不变。\r\n　　点击[取消]钮，退出"
                     "程序，以手工调整屏幕分辩率。"));
        QCOMPARE(prompt.icon, ui::Prompter::Icon::Question);
        QCOMPARE(prompt.buttons, ui::Prompter::Buttons::YesNoCancel);
        // Only Yes asks the screen for a mode change, and only to 800 × 600.
        QCOMPARE(m_screen.modeRequests(),
                 modeAsked ? QList<QSize>{QSize(800, 600)} : QList<QSize>{});
        // Cancel ends before anything is written.
        QCOMPARE(QFile::exists(folder + QStringLiteral("/a7211_.epm")), starts);
        startup.cleanUp();

        // The screen the courseware was made on: no question.
        m_prompter.clear();
        // Same size as the courseware, so a second start asks nothing.
        m_screen.setSize(QSize(800, 600));
        player::PlayerStartup same(seams());
        QVERIFY(same.prepare({}, exe));
        QVERIFY(m_prompter.prompts().isEmpty());
    }

    void damagedConfigurationIsRefused()
    {
        const QString folder = m_dir.filePath(QStringLiteral("damaged"));
        const QString exe = makeCourseware(folder, QStringLiteral("1"), fakePlayerProgram());
        QFile file(exe);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Points 12 bytes past the end of the separator block, inside the configuration that
        // follows it. XOR with 0x21 always changes that byte.
        const qsizetype at =
            bytes.indexOf(courseware::separatorBlock()) + courseware::separatorBlock().size() + 12;
        bytes[at] = char(bytes.at(at) ^ 0x21);
        file.seek(0);
        file.write(bytes);
        file.close();
        player::PlayerStartup startup(seams());
        // Damage is an error, not a cancel: one error prompt is shown and no project copy is
        // written.
        QVERIFY(!startup.prepare({}, exe));
        QVERIFY(!startup.cancelled());
        QCOMPARE(m_prompter.prompts().size(), 1);
        QCOMPARE(m_prompter.prompts().first().text,
                 QStringLiteral("读取屏保程序资源配置信息失败！"));
        QCOMPARE(m_prompter.prompts().first().title, QStringLiteral("运行错误"));
        QCOMPARE(m_prompter.prompts().first().icon, ui::Prompter::Icon::Error);
        QVERIFY(!QFile::exists(folder + QStringLiteral("/a7211_.epm")));
    }

    // The real player program: a courseware of each mode made from the carried player, and a
    // preview of a path with blanks, each run unattended.
    void realPlayerProgram()
    {
        // Runs a program offscreen with the self-test switch and this test's TMPDIR. It is killed
        // after 30 seconds; exitCode is then read whatever the outcome.
        const auto run = [this](const QString &program, const QStringList &arguments) {
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("VELUNAR_PLAYER_SELFTEST"), QStringLiteral("1"));
            env.insert(QStringLiteral("TMPDIR"), tempRoot());
            process.setProcessEnvironment(env);
            process.start(program, arguments);
            if (!process.waitForFinished(30000))
                process.kill();
            return std::pair{process.exitCode(),
                             QString::fromUtf8(process.readAllStandardOutput())};
        };
        for (const QString &mode :
             QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}) {
            const QString folder = m_dir.filePath(QStringLiteral("real") + mode);
            // The carried player program, so this executable really starts as its own process.
            const QString exe = makeCourseware(folder, mode, editor::carriedPlayerProgram());
            QVERIFY(!exe.isEmpty());
            const auto [code, out] = run(exe, {});
            QCOMPARE(code, 0);
            // The self-test output names the mode and the first page label.
            QVERIFY2(out.contains(QStringLiteral("mode ") + mode), qPrintable(out));
            QVERIFY2(out.contains(QStringLiteral("page: 第 1 页共 2 页")), qPrintable(out));
            QVERIFY(!QFile::exists(folder + QStringLiteral("/a7211_.epm")));
            QCOMPARE(entriesOf(platform::privateTempFolder()), QStringList());
        }

        ProjectBuilder project(3);
        const QString path = m_dir.filePath(QStringLiteral("带 空格 的/课件 一.epm"));
        QDir().mkpath(QFileInfo(path).path());
        QVERIFY(project.save(path));
        // A preview whose path has blanks, opened at page 2 of 3. The second argument "x" names
        // the built-in folder.
        const auto [code, out] = run(QStringLiteral(VELUNAR_BIN_DIR "/lessonview"),
                                     {path, QStringLiteral("x"), QStringLiteral("2")});
        QCOMPARE(code, 0);
        QVERIFY2(out.contains(QStringLiteral("preview: 测试课件 project ") + path),
                 qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("page: 第 2 页共 3 页")), qPrintable(out));
    }
};

// QTEST_MAIN builds the application object that the windows and widgets of these tests need.
QTEST_MAIN(PlayerStartupTest)
#include "tst_playerstartup.moc"
