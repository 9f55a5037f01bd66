// Coursewares written by earlier packers and by this one read back byte for byte, every mode,
// and lazy unpacking hands out any file on demand while the rest unpack behind.

#include "courseware_helper.h"

#include "carried/carriedfiles.h"
#include "courseware/configurationblock.h"
#include "courseware/coursewareexecutable.h"
#include "courseware/coursewareformat.h"
#include "courseware/coursewarereader.h"
#include "courseware/packager.h"
#include "courseware/packedblock.h"
#include "courseware/resourcearchive.h"
#include "courseware/resourceunpacker.h"
#include "document/lessonio.h"
#include "text/gbk.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

using namespace velunar::courseware;
using namespace coursewaretest;

namespace {

QString earlier(const QString &name)
{
    return QStringLiteral(VELUNAR_FIXTURES "/courseware/earlier/") + name;
}

QMap<QString, QByteArray> filesUnder(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

// What the earlier packer put into its package of the fixture lesson.
QMap<QString, QByteArray> earlierResources()
{
    return {
        {QStringLiteral("图片/风景.jpg"), readFile(earlier(QStringLiteral("风景.jpg")))},
        {QStringLiteral("图片/系统背景3.jpg"), velunar::editor::carriedBackground(3)},
        {QStringLiteral("音乐/铃声.wav"), readFile(earlier(QStringLiteral("铃声.wav")))},
        {QStringLiteral("文档/说明.txt"), readFile(earlier(QStringLiteral("说明.txt")))},
    };
}

} // namespace

// The packed configuration and the archive of an earlier single-file and resource-file package
// (archive deflated at libzip's level, configuration compressed whole): every file comes back.
TEST(PackageReadBack, EarlierPackagesOfEveryMode)
{
    QTemporaryDir dir;
    const QByteArray player = fakePlayerProgram();
    const QByteArray single = readFile(earlier(QStringLiteral("single.block")));
    ASSERT_FALSE(single.isEmpty());
    const std::optional<QByteArray> singleExe = coursewareExecutable(player, single);
    ASSERT_TRUE(singleExe);

    CoursewareReader singleReader;
    const QString singlePath = dir.filePath(QStringLiteral("单文件"));
    ASSERT_TRUE(writeFile(singlePath, *singleExe));
    ASSERT_EQ(singleReader.open(singlePath), CoursewareReader::Status::Ok)
        << singleReader.errorString().toStdString();
    EXPECT_EQ(singleReader.configuration().mode, QStringLiteral("3"));

    // The resource-file form: the same project with the earlier "item.dat" beside it.
    Configuration resourceFile = singleReader.configuration();
    resourceFile.mode = QStringLiteral("2");
    resourceFile.archiveSize = 0;
    QDir().mkpath(dir.filePath(QStringLiteral("mode2")));
    const QString resourcePath = dir.filePath(QStringLiteral("mode2/课件"));
    ASSERT_TRUE(writeFile(resourcePath, coursewareBytes(player, resourceFile)));
    ASSERT_TRUE(QFile::copy(earlier(QStringLiteral("item.dat")),
                            dir.filePath(QStringLiteral("mode2/item.dat"))));
    CoursewareReader resourceReader;
    ASSERT_EQ(resourceReader.open(resourcePath), CoursewareReader::Status::Ok);

    for (CoursewareReader *reader : {&singleReader, &resourceReader}) {
        SCOPED_TRACE(reader->configuration().mode.toStdString());
        const QString target = dir.filePath(QStringLiteral("out") + reader->configuration().mode);
        QString error;
        ASSERT_TRUE(reader->placeResources(target, &error)) << error.toStdString();
        EXPECT_EQ(filesUnder(target), earlierResources());
    }
}

// This packer's output of the fixture lesson, every mode, read back byte for byte; the
// single-file form is read in place, without unpacking its configuration first.
TEST(PackageReadBack, ThisPackerEveryModeAndTheArchiveInPlace)
{
    QTemporaryDir dir;
    // The fixture lesson's files, one of them larger than a compression piece.
    const QString source = dir.filePath(QStringLiteral("源"));
    QDir().mkpath(source);
    for (const QString &name :
         {QStringLiteral("风景.jpg"), QStringLiteral("铃声.wav"), QStringLiteral("说明.txt")})
        ASSERT_TRUE(QFile::copy(earlier(name), QDir(source).filePath(name)));
    const QByteArray large = QByteArray("一段可以压缩的文字。").repeated(200000) + noise(300000, 7);
    ASSERT_TRUE(writeFile(QDir(source).filePath(QStringLiteral("长文.txt")), large));
    const QString projectText =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<课件>#背景1<页面1 顺序=\"1\">"
                       "%1/风景.jpg<图片框1>%1/风景.jpg</图片框1><音乐框1>%1/铃声.wav</音乐框1>"
                       "<附加资源>1<文档>%1/说明.txt;%1/长文.txt</文档></附加资源></页面1>"
                       "<页面2 顺序=\"2\">#背景3</页面2></课件>")
            .arg(source);
    const QString projectPath = dir.filePath(QStringLiteral("课件.epm"));
    ASSERT_TRUE(writeFile(projectPath, velunar::text::toGbk(projectText)));
    velunar::document::Lesson lesson;
    ASSERT_TRUE(velunar::document::LessonIO::load(projectPath, lesson));

    QMap<QString, QByteArray> expected = earlierResources();
    expected.remove(QStringLiteral("图片/系统背景3.jpg"));
    expected.insert(QStringLiteral("图片/系统背景3.jpg"), velunar::editor::carriedBackground(3));
    expected.insert(QStringLiteral("文档/长文.txt"), large);

    const QByteArray player = fakePlayerProgram();
    for (const char *mode : {"1", "2", "3"}) {
        SCOPED_TRACE(mode);
        Packager packager(PackagingOptions::forMode(QLatin1String(mode)),
                          {player, velunar::editor::carriedBackground}, QSize(800, 600));
        const QString out = dir.filePath(QStringLiteral("out%1").arg(QLatin1String(mode)));
        ASSERT_TRUE(packager.run(out, lesson, projectPath, [] { return true; }))
            << packager.message().text.toStdString();
        CoursewareReader reader;
        const QString exe = QDir(out).filePath(QStringLiteral("课件"));
        ASSERT_EQ(reader.open(exe), CoursewareReader::Status::Ok)
            << reader.errorString().toStdString();
        if (QLatin1String(mode) == QLatin1String("3")) {
            EXPECT_EQ(reader.archiveFile(), exe);
            EXPECT_GT(reader.archiveSpans().size(), 1);
        }
        const QString target = dir.filePath(QStringLiteral("placed%1").arg(QLatin1String(mode)));
        QString error;
        ASSERT_TRUE(reader.placeResources(target, &error)) << error.toStdString();
        EXPECT_EQ(filesUnder(target), expected);
    }
}

// The fields of the configuration are compressed, the archive after them goes in stored: its
// bytes stand in the block as they are, and the block is still one zlib stream.
TEST(PackageReadBack, StoredTailOfAPackedBlock)
{
    const QByteArray fields = QByteArray("1024*768").append('\0').repeated(50);
    const QByteArray archive = noise(200000, 3);
    QByteArray data = fields + archive;
    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    QByteArray block;
    QBuffer out(&block);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(packBlock(in, data.size(), out, nullptr, {}, fields.size()));
    EXPECT_LT(block.size(), data.size() + 100); // stored blocks cost five bytes per 64 KB
    EXPECT_GE(block.indexOf(archive.first(60000)), 0);
    const std::optional<QByteArray> back = unpackBlock(block);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, data);
}

// Turning to the last page at once, opening the directory and an attached resource before the
// background is done: each file asked for is whole when it is handed out, and the rest follow.
TEST(PackageReadBack, LazyUnpackingHandsOutWholeFilesInAnyOrder)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("item"));
    QMap<QString, QByteArray> files;
    for (int i = 1; i <= 12; ++i)
        files.insert(QStringLiteral("视频/片段%1.mp4").arg(i), noise(400000 + i, quint32(i)));
    files.insert(QStringLiteral("文档/附件.txt"), QByteArray("附件内容").repeated(50000));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QDir().mkpath(QFileInfo(QDir(folder).filePath(it.key())).absolutePath());
        ASSERT_TRUE(writeFile(QDir(folder).filePath(it.key()), it.value()));
    }
    const QString archive = dir.filePath(QStringLiteral("item.dat"));
    ASSERT_TRUE(writeResourceArchive(folder, archive));

    const QString target = dir.filePath(QStringLiteral("run/item"));
    ResourceUnpacker unpacker(archive, {{0, QFileInfo(archive).size()}}, target);
    QString error;
    ASSERT_TRUE(unpacker.open(&error)) << error.toStdString();
    unpacker.startBackground(files.keys());
    // The last page's video, then an attached document, then the first page's.
    for (const QString &wanted : {QStringLiteral("视频/片段9.mp4"), QStringLiteral("文档/附件.txt"),
                                  QStringLiteral("视频/片段1.mp4")}) {
        ASSERT_TRUE(unpacker.ensure(wanted)) << unpacker.errorString().toStdString();
        EXPECT_EQ(readFile(QDir(target).filePath(wanted)), files.value(wanted));
    }
    EXPECT_FALSE(unpacker.ensure(QStringLiteral("视频/没有.mp4")));
    ASSERT_TRUE(unpacker.unpackAll(&error)) << error.toStdString();
    EXPECT_TRUE(unpacker.finished());
    EXPECT_EQ(filesUnder(target), files);
}

// Stopping in the middle (the player ends) leaves no half-written file.
TEST(PackageReadBack, StoppingLeavesNoPartialFile)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("item"));
    QDir().mkpath(folder + QStringLiteral("/视频"));
    for (int i = 1; i <= 6; ++i)
        ASSERT_TRUE(writeFile(folder + QStringLiteral("/视频/%1.avi").arg(i), noise(3000000, i)));
    const QString archive = dir.filePath(QStringLiteral("item.dat"));
    ASSERT_TRUE(writeResourceArchive(folder, archive));
    const QString target = dir.filePath(QStringLiteral("run"));
    ResourceUnpacker unpacker(archive, {{0, QFileInfo(archive).size()}}, target);
    ASSERT_TRUE(unpacker.open());
    unpacker.startBackground({});
    unpacker.stop();
    for (const auto &[name, bytes] : filesUnder(target).asKeyValueRange())
        EXPECT_EQ(bytes.size(), 3000000) << name.toStdString();
}

// A caller waiting for a large file hears how far it is, on its own thread, up to the whole
// size; meanwhile it may ask for another file (a page that paints while it waits), whether it
// unpacks the file itself or the work behind has begun it.
TEST(PackageReadBack, WaitingForAFileReportsItsProgress)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("item"));
    const QByteArray film = noise(24 << 20, 11);
    const QByteArray note = QByteArray("说明").repeated(1000);
    QDir().mkpath(folder + QStringLiteral("/视频"));
    QDir().mkpath(folder + QStringLiteral("/文档"));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/视频/大.mp4"), film));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/文档/说明.txt"), note));
    const QString archive = dir.filePath(QStringLiteral("item.dat"));
    ASSERT_TRUE(writeResourceArchive(folder, archive));

    for (const bool behind : {false, true}) {
        SCOPED_TRACE(behind ? "begun behind" : "on demand");
        const QString target = dir.filePath(behind ? QStringLiteral("b") : QStringLiteral("d"));
        ResourceUnpacker unpacker(archive, {{0, QFileInfo(archive).size()}}, target);
        ASSERT_TRUE(unpacker.open());
        if (behind)
            unpacker.startBackground({QStringLiteral("视频/大.mp4")});
        const std::thread::id caller = std::this_thread::get_id();
        QList<quint64> seen;
        bool nestedOk = false;
        const bool ok =
            unpacker.ensure(QStringLiteral("视频/大.mp4"), [&](quint64 done, quint64 total) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                EXPECT_EQ(total, quint64(film.size()));
                if (seen.isEmpty())
                    nestedOk = unpacker.ensure(QStringLiteral("文档/说明.txt"));
                seen.append(done);
            });
        ASSERT_TRUE(ok) << unpacker.errorString().toStdString();
        EXPECT_TRUE(nestedOk);
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_TRUE(std::is_sorted(seen.cbegin(), seen.cend()));
        EXPECT_EQ(seen.last(), quint64(film.size()));
        EXPECT_TRUE(readFile(target + QStringLiteral("/视频/大.mp4")) == film);
        EXPECT_EQ(readFile(target + QStringLiteral("/文档/说明.txt")), note);
    }
}
