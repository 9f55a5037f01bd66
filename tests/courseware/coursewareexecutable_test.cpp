/*
 * Tests the courseware container at three levels. The first is the configuration block, which
 * holds resolution, mode and project and, in mode 3, an archive. The second is the executable
 * writer, which splices a separator and a packed block into a player program just before the byte
 * that precedes its last trailer marker. The third is CoursewareReader, which finds that block in
 * a file, checks it and copies the archive out. Writing with configurationBlock and packBlock must
 * agree byte for byte with reading back through readConfigurationBlock, locateConfiguration or
 * CoursewareReader. Each damaged input must fail with a non-empty message, and what the reader
 * unpacks is bounded by the file's size and the free space.
 */
#include "courseware_helper.h"

#include "courseware/configurationblock.h"
#include "courseware/coursewareexecutable.h"
#include "courseware/coursewareformat.h"
#include "courseware/coursewarereader.h"
#include "courseware/packedblock.h"
#include "courseware/unpackbudget.h"
#include "platform/regularfile.h"
#include "text/gbk.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace velunar::courseware;
using namespace coursewaretest;

namespace {

// Builds a configuration whose project is a small XML text in GBK with a non-ASCII root element,
// so the readers are checked on bytes that are not UTF-8; the archive size keeps its default.
Configuration sampleConfiguration(const QString &mode)
{
    Configuration c;
    c.resolution = QStringLiteral("1024*768");
    c.mode = mode;
    c.project = QByteArray("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<") +
                velunar::text::toGbk(QStringLiteral("课件一")) + QByteArray(">#bg</") +
                velunar::text::toGbk(QStringLiteral("课件一")) + ">";
    return c;
}

} // namespace

TEST(ConfigurationBlock, FieldLayout)
{
    Configuration c = sampleConfiguration(QStringLiteral("3"));
    c.project = "PRJ";
    // Layout traced: "1024*768" plus NUL is 9 bytes, "3" plus NUL brings it to 11, the
    // little-endian project length 3 to 15, "PRJ" to 18, the archive length 7 to 22 and the
    // archive to 29.
    const QByteArray block = configurationBlock(c, "ZIPDATA");
    EXPECT_EQ(block, QByteArray("1024*768\0"
                                "3\0"
                                "\x03\0\0\0"
                                "PRJ"
                                "\x07\0\0\0"
                                "ZIPDATA",
                                29));
    // In mode 1 the block ends after the project: the archive argument is dropped together with
    // its length field, leaving 18 bytes.
    c.mode = QStringLiteral("1");
    EXPECT_EQ(configurationBlock(c, "ignored"), QByteArray("1024*768\0"
                                                           "1\0"
                                                           "\x03\0\0\0"
                                                           "PRJ",
                                                           18));

    QByteArray bytes = block;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    // Reading stops where the archive begins: archiveSize carries its length, while the archive
    // bytes stay unread in the device, as the readAll below shows.
    const std::optional<Configuration> read = readConfigurationBlock(in);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->resolution, QStringLiteral("1024*768"));
    EXPECT_EQ(read->mode, QStringLiteral("3"));
    EXPECT_EQ(read->project, QByteArray("PRJ"));
    EXPECT_EQ(read->archiveSize, 7);
    EXPECT_EQ(in.readAll(), QByteArray("ZIPDATA"));
}

TEST(ConfigurationBlock, DamagedFieldsAreRejected)
{
    // Each block is cut or corrupted in one field. Sizes are given explicitly because the literals
    // hold NUL bytes, where a QByteArray built from a bare char pointer would stop.
    const struct {
        const char *name;
        QByteArray block;
    } cases[] = {
        {"empty", QByteArray()},
        {"resolution without end", QByteArray(100, '1')},
        {"resolution not W*H", QByteArray("wide*tall\0"
                                          "1\0"
                                          "\0\0\0\0",
                                          16)},
        {"unknown mode", QByteArray("800*600\0"
                                    "7\0"
                                    "\0\0\0\0",
                                    14)},
        {"project length cut off", QByteArray("800*600\0"
                                              "1\0"
                                              "\x05\0",
                                              12)},
        {"project longer than the block", QByteArray("800*600\0"
                                                     "1\0"
                                                     "\x05\0\0\0"
                                                     "ab",
                                                     16)},
        {"mode 3 without archive length", QByteArray("800*600\0"
                                                     "3\0"
                                                     "\x01\0\0\0"
                                                     "a",
                                                     15)},
        {"archive longer than the block", QByteArray("800*600\0"
                                                     "3\0"
                                                     "\x01\0\0\0"
                                                     "a"
                                                     "\xff\xff\xff\x7f"
                                                     "zip",
                                                     22)},
    };
    // Every case must both fail and fill in the error text, so a silent refusal fails the second
    // check.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.block;
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        QString error;
        EXPECT_FALSE(readConfigurationBlock(in, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    // parseResolution takes only W*H: a zero width or an "x" between the numbers gives no size.
    EXPECT_EQ(parseResolution(QStringLiteral("800*600")), QSize(800, 600));
    EXPECT_FALSE(parseResolution(QStringLiteral("0*600")));
    EXPECT_FALSE(parseResolution(QStringLiteral("800x600")));
}

TEST(CoursewareExecutable, LayoutKeepsThePaddingByteBeforeTheMarker)
{
    const QByteArray player = fakePlayerProgram();
    // m is the offset of the last trailer marker. The writer inserts at m - 1, so the byte just
    // before the marker stays next to it, after the inserted data.
    const qsizetype m = player.lastIndexOf(trailerMarker());
    const QByteArray packed = packBlock(configurationBlock(sampleConfiguration("1")));
    const std::optional<QByteArray> exe = coursewareExecutable(player, packed);
    ASSERT_TRUE(exe);
    const QByteArray s = separatorBlock();

    // Expected layout: player[0, m-1) + separator + packed + player[m-1, end). The executable
    // therefore grows by exactly the two inserted parts, and its tail equals the player's last
    // size - m + 1 bytes.
    EXPECT_EQ(exe->size(), player.size() + s.size() + packed.size());
    EXPECT_EQ(exe->left(m - 1), player.left(m - 1));
    EXPECT_EQ(exe->mid(m - 1, s.size()), s);
    EXPECT_EQ(exe->mid(m - 1 + s.size(), packed.size()), packed);
    EXPECT_EQ(exe->right(player.size() - m + 1), player.mid(m - 1));
    const qsizetype b = exe->lastIndexOf(trailerMarker());
    // The test expects the fake player's byte before its last marker to be 'Z', and that byte must
    // still sit directly before the last marker after insertion.
    EXPECT_EQ(exe->at(b - 1), 'Z');
    EXPECT_EQ(exe->at(b - 1), player.at(m - 1));

    // QBuffer takes a non-const array, hence the const_cast; the buffer is opened read-only so the
    // executable's bytes are not changed.
    QBuffer in(const_cast<QByteArray *>(&*exe));
    in.open(QIODevice::ReadOnly);
    // locateConfiguration reports the packed block as a start offset and a size: it starts right
    // after the separator and spans exactly the packed bytes.
    const ConfigurationLocation at = locateConfiguration(in);
    ASSERT_TRUE(at.ok()) << at.error.toStdString();
    EXPECT_EQ(at.start, m - 1 + s.size());
    EXPECT_EQ(at.size, packed.size());
}

TEST(CoursewareExecutable, WriterRefusesUnusablePlayerPrograms)
{
    const QByteArray packed = packBlock(configurationBlock(sampleConfiguration("1")));
    const QByteArray marker = trailerMarker().toByteArray();
    QString error;
    // Each refusal overwrites error, so only the last call's text is checked below.
    EXPECT_FALSE(coursewareExecutable("no trailer at all", packed, &error));
    // With the marker at offset 0 there is no byte before it to keep in place, so the writer must
    // refuse.
    EXPECT_FALSE(coursewareExecutable(marker + "x", packed, &error)); // no padding byte
    // An image holding the packed separator could never be read back.
    EXPECT_FALSE(coursewareExecutable("img" + separatorBlock() + "Z" + marker, packed, &error));
    EXPECT_TRUE(error.contains(QLatin1String("separator")));
}

TEST(CoursewareReader, ReadsEveryModeFromAFile)
{
    QTemporaryDir dir;
    // Modes 1 and 2 carry no archive, so their archiveSize must be 0 and copyArchive must copy
    // nothing; only mode 3 gets archive bytes.
    for (const char *mode : {"1", "2", "3"}) {
        SCOPED_TRACE(mode);
        const Configuration c = sampleConfiguration(QString::fromLatin1(mode));
        const QByteArray archive =
            QByteArray(mode) == "3" ? QByteArray("archive bytes") : QByteArray();
        // The file name holds non-ASCII characters, so open is also checked on such a path.
        const QString path = dir.filePath(QStringLiteral("课件%1").arg(mode));
        ASSERT_TRUE(writeFile(path, coursewareBytes(fakePlayerProgram(), c, archive)));

        CoursewareReader reader;
        ASSERT_EQ(reader.open(path), CoursewareReader::Status::Ok)
            << reader.errorString().toStdString();
        EXPECT_EQ(reader.configuration().resolution, c.resolution);
        EXPECT_EQ(reader.configuration().mode, c.mode);
        EXPECT_EQ(reader.configuration().project, c.project);
        EXPECT_EQ(reader.configuration().archiveSize, archive.size());
        QByteArray copied;
        QBuffer out(&copied);
        out.open(QIODevice::WriteOnly);
        // copyArchive writes the archive into any QIODevice; here a buffer collects it for a
        // byte-for-byte comparison.
        EXPECT_TRUE(reader.copyArchive(out));
        EXPECT_EQ(copied, archive);
    }
}

TEST(CoursewareReader, RejectsDamagedAndForeignFiles)
{
    const QByteArray player = fakePlayerProgram();
    const QByteArray exe = coursewareBytes(player, sampleConfiguration("1"));
    const QByteArray s = separatorBlock();
    // configStart is where the packed configuration begins, just after the first separator; marker
    // is the offset of the last trailer marker.
    const qsizetype configStart = exe.indexOf(s) + s.size();
    const qsizetype marker = exe.lastIndexOf(trailerMarker());

    QByteArray flipped = exe;
    // Flips one bit twenty bytes into the packed block; the reader must report the block as
    // damaged rather than read a changed configuration.
    flipped[configStart + 20] = char(flipped.at(configStart + 20) ^ 0x40);
    QByteArray noMarker = exe;
    noMarker.truncate(marker);
    // Mode "9" is not one of 1, 2 or 3, so the reader must refuse it even though the framing
    // around it is intact.
    QByteArray badConfig = coursewareBytes(player, {"1024*768", "9", "p", 0});
    // A configuration block whose project length runs past its end.
    QByteArray lyingLength = coursewareExecutable(player, packBlock(QByteArray("800*600\0"
                                                                               "1\0"
                                                                               "\xff\xff\0\0"
                                                                               "ab",
                                                                               16)))
                                 .value();

    using Status = CoursewareReader::Status;
    // Files with no usable framing count as NotCourseware. Files that have the framing but a cut,
    // altered or invalid block count as ConfigurationDamaged. The "separator right before the
    // marker" case has a separator with no packed block after it.
    const struct {
        const char *name;
        QByteArray bytes;
        Status status;
    } cases[] = {
        {"empty file", QByteArray(), Status::NotCourseware},
        {"the bare player program", player, Status::NotCourseware},
        {"random bytes", QByteArray(5000, '\x5a'), Status::NotCourseware},
        {"truncated in the configuration", exe.left(configStart + 10),
         Status::ConfigurationDamaged},
        {"trailer cut off", noMarker, Status::ConfigurationDamaged},
        {"flipped configuration byte", flipped, Status::ConfigurationDamaged},
        {"separator right before the marker",
         player.left(player.lastIndexOf(trailerMarker()) - 1) + s +
             player.mid(player.lastIndexOf(trailerMarker()) - 1),
         Status::ConfigurationDamaged},
        {"unknown mode", badConfig, Status::ConfigurationDamaged},
        {"project length beyond the block", lyingLength, Status::ConfigurationDamaged},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exe"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(path, c.bytes));
        CoursewareReader reader;
        EXPECT_EQ(reader.open(path), c.status);
        EXPECT_FALSE(reader.errorString().isEmpty());
    }
    CoursewareReader reader;
    // A path that does not exist counts as not courseware rather than damaged, and open still
    // returns a status instead of failing otherwise.
    EXPECT_EQ(reader.open(dir.filePath(QStringLiteral("missing"))), Status::NotCourseware);
}

TEST(CoursewareReader, FindsTheConfigurationInALargeFile)
{
    // A file of many megabytes; the scan reads
    // in chunks and still finds the first separator and the last marker.
    QByteArray player = QByteArray(3 * 1024 * 1024 + 5, '\x11');
    // Two markers lie more than 2 MB apart. The reader must use the last one, which has its byte
    // 'Z' before it, so the separator lies well past the start of the file.
    player += trailerMarker().toByteArray() + QByteArray(2 * 1024 * 1024, '\x22') + 'Z' +
              trailerMarker().toByteArray();
    Configuration c = sampleConfiguration("3");
    // A 16 MB archive follows the configuration; only its declared size is checked here.
    const QByteArray archive(16 * 1024 * 1024, '\x33');
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big"));
    ASSERT_TRUE(writeFile(path, coursewareBytes(player, c, archive)));
    CoursewareReader reader;
    ASSERT_EQ(reader.open(path), CoursewareReader::Status::Ok)
        << reader.errorString().toStdString();
    EXPECT_EQ(reader.configuration().archiveSize, archive.size());
}

// The project of a configuration is read into memory: one that declares more than a project
// file may hold is refused before it is read, even when its bytes are there. The file is sparse,
// so the test costs no disk.
TEST(ConfigurationBlock, RefusesAProjectLargerThanAProjectFileMayBe)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("block")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 tooLarge = velunar::platform::limits::maxProjectFileBytes + 1;
    QByteArray head("800*600\0"
                    "1\0",
                    10);
    char length[4];
    // The cast keeps only the low 32 bits, so the check holds only while the limit is below 4 GiB;
    // the length is written little-endian like every length field of the block.
    qToLittleEndian(quint32(tooLarge), length);
    head.append(length, 4);
    ASSERT_EQ(file.write(head), head.size());
    // Resizing past the header makes the declared project bytes present as a hole. The refusal
    // must therefore come from the length check against the limit, not from a short read.
    ASSERT_TRUE(file.resize(head.size() + tooLarge));
    ASSERT_TRUE(file.seek(0));
    QString error;
    EXPECT_FALSE(readConfigurationBlock(file, &error));
    EXPECT_TRUE(error.contains(QLatin1String("limit"))) << error.toStdString();
}

// What a courseware unpacks, the configuration first and then its resources, is bounded by
// twenty times the courseware's own size and by the free space where it goes.
TEST(CoursewareReader, UnpacksNoMoreThanItsSizeAndTheFreeSpaceAllow)
{
    QTemporaryDir dir;
    // A player program of 256 KB, as if it were a small real one: its image does not pack.
    QRandomGenerator random(18);
    const auto noise = [&random](qsizetype size) {
        QByteArray bytes(size, Qt::Uninitialized);
        // Fills size / 4 words, so every size used here is a multiple of 4. The fixed seed makes
        // each run produce the same bytes.
        random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
        return bytes;
    };
    const QByteArray player = noise(256 * 1024) + fakePlayerProgram();

    // A small file whose configuration inflates to a 40 MB project.
    Configuration bomb = sampleConfiguration("1");
    bomb.project = QByteArray(40 << 20, ' ');
    const QString bombPath = dir.filePath(QStringLiteral("bomb"));
    ASSERT_TRUE(writeFile(bombPath, coursewareBytes(player, bomb)));
    // A file under 400 KB allows at most 20 × 400 KB = 8000 KB of unpacked data, far below the 40
    // MB of spaces. The size rule therefore must refuse it, and its message says so.
    ASSERT_LT(QFileInfo(bombPath).size(), 400 * 1024);
    CoursewareReader bombReader;
    EXPECT_EQ(bombReader.open(bombPath), CoursewareReader::Status::ConfigurationDamaged);
    EXPECT_TRUE(bombReader.errorString().contains(QLatin1String("20 times")))
        << bombReader.errorString().toStdString();

    // An honest 4 MB project that hardly packs: fine with room to spare, refused when the disk
    // that takes the configuration has too little left above the reserve.
    Configuration honest = sampleConfiguration("1");
    // Hex digits carry 4 bits per byte, so 4 MB of them packs to no less than about 2 MB. Twenty
    // times the file size then stays far above the 4 MB project, and only free space can refuse
    // it.
    honest.project = noise(4 << 20).toHex().left(4 << 20);
    const QString honestPath = dir.filePath(QStringLiteral("honest"));
    ASSERT_TRUE(writeFile(honestPath, coursewareBytes(player, honest)));
    CoursewareReader roomy;
    roomy.setFreeSpace([](const QString &) { return qint64(1) << 30; });
    EXPECT_EQ(roomy.open(honestPath), CoursewareReader::Status::Ok)
        << roomy.errorString().toStdString();
    CoursewareReader cramped;
    // Free space is only 3 MB above the reserve, while the project alone needs 4 MB, so the
    // configuration does not fit.
    cramped.setFreeSpace([](const QString &) { return limits::freeSpaceReserve + (3 << 20); });
    EXPECT_EQ(cramped.open(honestPath), CoursewareReader::Status::ConfigurationDamaged);
    EXPECT_TRUE(cramped.errorString().contains(QLatin1String("free space")))
        << cramped.errorString().toStdString();

    // A single-file courseware whose archive holds 10 MB of zeros: its configuration is small,
    // the resources are refused before anything is written.
    const QByteArray zeros = makeZip({{"图片/大.bmp", QByteArray(10 << 20, '\0'), true}});
    const QString singlePath = dir.filePath(QStringLiteral("single"));
    // 10 MB of zeros packs into a small archive, so the configuration passes at open while the
    // resources exceed twenty times the file size.
    ASSERT_TRUE(writeFile(singlePath, coursewareBytes(player, sampleConfiguration("3"), zeros)));
    CoursewareReader single;
    ASSERT_EQ(single.open(singlePath), CoursewareReader::Status::Ok)
        << single.errorString().toStdString();
    const QString target = dir.filePath(QStringLiteral("single-item"));
    QString error;
    // placeResources must refuse before writing. The entry list is empty whether the target was
    // never made or made and left empty.
    EXPECT_FALSE(single.placeResources(target, &error));
    EXPECT_TRUE(error.contains(QLatin1String("20 times"))) << error.toStdString();
    EXPECT_TRUE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}
