#include "courseware_helper.h"

#include "courseware/resourcearchive.h"
#include "courseware/unpackbudget.h"
#include "text/gbk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace velunar::courseware;
using namespace coursewaretest;

namespace {

// Every file under root as "relative/path" → bytes.
QMap<QString, QByteArray> filesUnder(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), readFile(path));
    }
    return files;
}

// Bytes that do not pack, as in the pictures and sounds of a real lesson: an archive stays
// about as large as what it holds.
QByteArray noise(qsizetype size)
{
    QRandomGenerator random(size);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.generate());
    return bytes;
}

} // namespace

TEST(ResourceArchive, RoundTripWithChineseNamesAndProgress)
{
    QTemporaryDir dir;
    const QString item = dir.filePath(QStringLiteral("item"));
    const QMap<QString, QByteArray> files = {
        {QStringLiteral("图片/系统背景1.jpg"), noise(70000)},
        {QStringLiteral("图片/照片 一.png"), QByteArray("png bytes")},
        {QStringLiteral("音乐/歌曲.mp3"), noise(300000) + "end"},
        {QStringLiteral("文档/说明/深层.txt"), QByteArray()},
        {QStringLiteral("plain.txt"), QByteArray("ascii")},
        // Stored or deflated by what the file holds, whatever its name says.
        {QStringLiteral("文档/噪声.txt"), noise(200000)},
        {QStringLiteral("图片/文字.jpg"), QByteArray("text that compresses well ").repeated(4000)},
    };
    for (auto it = files.begin(); it != files.end(); ++it) {
        QDir().mkpath(QFileInfo(QDir(item).filePath(it.key())).absolutePath());
        ASSERT_TRUE(writeFile(QDir(item).filePath(it.key()), it.value()));
    }
    const QString archive = dir.filePath(QStringLiteral("item.dat"));
    QList<int> progress;
    QString error;
    ASSERT_TRUE(writeResourceArchive(
        item, archive, [&](int p) { progress.append(p); }, &error))
        << error.toStdString();
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first(), 0);
    EXPECT_EQ(progress.last(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    // Standard entries, names relative with "/", non-ASCII names flagged UTF-8; what deflate
    // cannot shrink is stored.
    const QList<CentralEntry> central = centralDirectory(readFile(archive));
    ASSERT_EQ(central.size(), files.size());
    for (const CentralEntry &e : central) {
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_TRUE(files.contains(QString::fromUtf8(e.name)));
        const bool ascii = QString::fromUtf8(e.name) == QString::fromLatin1(e.name);
        EXPECT_EQ(bool(e.flags & 0x0800), !ascii);
        EXPECT_EQ(e.flags & 0x0001, 0); // no password
        const QStringList noiseFiles = {QStringLiteral("图片/系统背景1.jpg"),
                                        QStringLiteral("音乐/歌曲.mp3"),
                                        QStringLiteral("文档/噪声.txt")};
        EXPECT_EQ(e.method, noiseFiles.contains(QString::fromUtf8(e.name)) ? 0 : 8);
    }

    const QString out = dir.filePath(QStringLiteral("out/item"));
    ASSERT_TRUE(unpackResourceArchive(archive, out, &error)) << error.toStdString();
    EXPECT_EQ(filesUnder(out), files);
}

TEST(ResourceArchive, EmptyFolderMakesAnEmptyArchive)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("item")));
    const QString archive = dir.filePath(QStringLiteral("item.dat"));
    ASSERT_TRUE(writeResourceArchive(dir.filePath(QStringLiteral("item")), archive));
    EXPECT_TRUE(unpackResourceArchive(archive, dir.filePath(QStringLiteral("out"))));
    EXPECT_TRUE(filesUnder(dir.filePath(QStringLiteral("out"))).isEmpty());
}

// A folder given relative to the working folder (as typed for the command-line tool) still
// gives names relative to the folder.
TEST(ResourceArchive, WritesARelativeFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("out/item/图片"))));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("out/item/图片/a.jpg")), "jpeg"));
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QString error;
    const bool written = writeResourceArchive(QStringLiteral("out/item"),
                                              QStringLiteral("out/item.dat"), {}, &error);
    QDir::setCurrent(working);
    ASSERT_TRUE(written) << error.toStdString();
    const QList<CentralEntry> central =
        centralDirectory(readFile(dir.filePath(QStringLiteral("out/item.dat"))));
    ASSERT_EQ(central.size(), 1);
    EXPECT_EQ(central.first().name, QStringLiteral("图片/a.jpg").toUtf8());
}

TEST(ResourceArchive, ReadsWindowsArchivesWithGbkNamesAndBackslashes)
{
    using velunar::text::toGbk;
    // As made on Chinese Windows: GBK names without the UTF-8 flag, "\" between folders. 乗 is
    // 81 5C in GBK: its second byte is a backslash, so names must be decoded before splitting.
    const QList<ZipEntry> entries = {
        {toGbk(QStringLiteral("图片\\系统背景1.jpg")), "jpeg", false, true},
        {toGbk(QStringLiteral("音乐\\乗歌.mp3")), "mp3", false, false},
        {toGbk(QStringLiteral("视频/片.avi")), "avi", false, true},
        {QByteArray("readme.txt"), "ascii", false, true},
        {QStringLiteral("文档/说明.doc").toUtf8(), "flagged", true, true},
    };
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("item.dat"));
    ASSERT_TRUE(writeFile(archive, makeZip(entries)));
    QString error;
    ASSERT_TRUE(unpackResourceArchive(archive, dir.filePath(QStringLiteral("item")), &error))
        << error.toStdString();
    const QMap<QString, QByteArray> expected = {
        {QStringLiteral("图片/系统背景1.jpg"), "jpeg"}, {QStringLiteral("音乐/乗歌.mp3"), "mp3"},
        {QStringLiteral("视频/片.avi"), "avi"},         {QStringLiteral("readme.txt"), "ascii"},
        {QStringLiteral("文档/说明.doc"), "flagged"},
    };
    EXPECT_EQ(filesUnder(dir.filePath(QStringLiteral("item"))), expected);
}

TEST(ResourceArchive, RefusesEntriesThatLandOutsideTheTarget)
{
    const char *names[] = {"../evil.txt",          "..\\evil.txt", "/tmp/evil.txt",
                           "\\evil.txt",           "C:\\evil.txt", "图片/../../evil.txt",
                           "a/b/../../../evil.txt"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("item.dat"));
        ASSERT_TRUE(writeFile(
            archive,
            makeZip({{"good.txt", "fine"}, {QString::fromUtf8(name).toUtf8(), "evil", true}})));
        const QString target = dir.filePath(QStringLiteral("deep/item"));
        QString error;
        EXPECT_FALSE(unpackResourceArchive(archive, target, &error));
        EXPECT_TRUE(error.contains(QLatin1String("outside"))) << error.toStdString();
        // Nothing at all is written: the names are checked first.
        EXPECT_TRUE(filesUnder(dir.path()).keys() == QStringList{QStringLiteral("item.dat")});
    }
    // Harmless odd names stay inside.
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("item.dat"));
    ASSERT_TRUE(writeFile(archive, makeZip({{"./a/./b.txt", "b"}, {"c//d.txt", "d"}})));
    ASSERT_TRUE(unpackResourceArchive(archive, dir.filePath(QStringLiteral("item"))));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("item/a/b.txt"))), QByteArray("b"));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("item/c/d.txt"))), QByteArray("d"));
}

TEST(ResourceArchive, StopsABomb)
{
    // 16 MB of zeros that claims to be 1 KB: unpacking stops near the declared size.
    ZipEntry bomb{"图片/bomb.jpg", QByteArray(16 * 1024 * 1024, '\0'), false, true, 1024};
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("item.dat"));
    ASSERT_TRUE(writeFile(archive, makeZip({{"ok.txt", "fine"}, bomb})));
    ASSERT_LT(QFileInfo(archive).size(), 200 * 1024);
    const QString target = dir.filePath(QStringLiteral("item"));
    QString error;
    EXPECT_FALSE(unpackResourceArchive(archive, target, &error));
    EXPECT_TRUE(error.contains(QLatin1String("beyond its declared"))) << error.toStdString();
    qint64 total = 0;
    for (const QByteArray &bytes : filesUnder(target))
        total += bytes.size();
    EXPECT_LE(total, 1024 + 4);
}

TEST(ResourceArchive, ReportsBadArchives)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("item.dat"));
    ASSERT_TRUE(writeFile(archive, "this is not a zip archive"));
    QString error;
    EXPECT_FALSE(unpackResourceArchive(archive, dir.filePath(QStringLiteral("a")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(unpackResourceArchive(dir.filePath(QStringLiteral("missing.dat")),
                                       dir.filePath(QStringLiteral("b")), &error));
    // A damaged entry (checksum) fails and leaves no partial file.
    QByteArray zip = makeZip({{"data.bin", QByteArray(5000, 'x'), false, false}});
    zip[200] = 'y';
    ASSERT_TRUE(writeFile(archive, zip));
    EXPECT_FALSE(unpackResourceArchive(archive, dir.filePath(QStringLiteral("c")), &error));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("c/data.bin"))));
}

// Declared sizes are added with overflow checks: zip64 sizes that wrap the sum round to a few
// kilobytes are refused before anything is written.
TEST(ResourceArchive, RefusesDeclaredSizesThatWrapTheirSum)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("item.dat"));
    const qint64 half = std::numeric_limits<qint64>::max();
    ASSERT_TRUE(writeFile(archive, makeZip({{"first.txt", "fine"},
                                            {"a.bin", QByteArray(1 << 20, 'a'), false, true, half},
                                            {"b.bin", QByteArray(1 << 20, 'b'), false, true, half},
                                            {"c.bin", "c", false, true, 0x1000}})));
    const QString target = dir.filePath(QStringLiteral("item"));
    QString error;
    EXPECT_FALSE(unpackResourceArchive(archive, target, &error));
    EXPECT_TRUE(error.contains(QLatin1String("counted"))) << error.toStdString();
    EXPECT_TRUE(filesUnder(target).isEmpty());
}

// An archive unpacks to at most twenty times the size of the courseware it belongs to (its own
// size when it stands alone): a bomb that declares its sizes honestly is refused before anything
// is written, and the bytes written by several unpacks of one courseware add up.
TEST(ResourceArchive, UnpacksAtMostTwentyTimesItsCoursewaresSize)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("item.dat"));
    ASSERT_TRUE(writeFile(archive, makeZip({{"图片/大.bmp", QByteArray(10 << 20, '\0'), true}})));
    ASSERT_LT(QFileInfo(archive).size(), 100 * 1024);
    const QString target = dir.filePath(QStringLiteral("item"));
    QString error;
    EXPECT_FALSE(unpackResourceArchive(archive, target, &error));
    EXPECT_TRUE(error.contains(QLatin1String("20 times"))) << error.toStdString();
    EXPECT_TRUE(filesUnder(target).isEmpty());

    // Part of a 600 KB courseware it fits, once.
    UnpackBudget budget(600 * 1024, [](const QString &) { return qint64(1) << 40; });
    ASSERT_TRUE(unpackResourceArchive(archive, target, &error, &budget)) << error.toStdString();
    EXPECT_EQ(budget.written(), 10 << 20);
    EXPECT_EQ(QFileInfo(target + QStringLiteral("/图片/大.bmp")).size(), 10 << 20);
    EXPECT_FALSE(
        unpackResourceArchive(archive, dir.filePath(QStringLiteral("again")), &error, &budget));
}
