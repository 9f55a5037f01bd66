#include "courseware_helper.h"

#include "courseware/resourcearchive.h"
#include "courseware/zipwriter.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velunar::courseware;
using namespace coursewaretest;

namespace {

// A device that takes `room` bytes and then fails every write, as a full disk does.
class FullDevice : public QBuffer {
public:
    explicit FullDevice(qint64 room) : m_room(room) {}

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        if (pos() + size > m_room)
            return -1;
        return QBuffer::writeData(data, size);
    }

private:
    qint64 m_room;
};

} // namespace

// Files of many pieces each, stored and deflated in turn, come back byte for byte: the pieces
// are written in order and the checksums of a file's pieces combine to the file's. What is
// stored is judged by the whole content, not by a header that packs well.
TEST(ZipWriter, FilesOfManyPiecesComeBackWhole)
{
    QTemporaryDir dir;
    const qint64 storedPiece = limits::zipStoredChunkBytes;
    const qint64 deflatedPiece = limits::zipChunkBytes;
    QMap<QString, QByteArray> files = {
        {QStringLiteral("视频/a.mp4"), noise(2 * storedPiece + 12345, 1)},
        {QStringLiteral("文档/b.txt"),
         QByteArray("每一页都有文字。").repeated(int(3 * deflatedPiece / 24 + 777))},
        {QStringLiteral("视频/c.avi"), noise(storedPiece, 2)},
        {QStringLiteral("文档/d.txt"), QByteArray()},
        // A video whose header and index pack well but whose frames do not.
        {QStringLiteral("视频/f.avi"), QByteArray(96 * 1024, '\0') + noise(3 << 20, 4)},
        {QStringLiteral("音乐/e.wav"),
         QByteArray("RIFF") + QByteArray(int(deflatedPiece) * 2 + 5, '\0') + noise(5000, 3)},
    };
    QList<ZipWriter::File> list;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = dir.filePath(QStringLiteral("src/") + it.key());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(writeFile(path, it.value()));
        list.append({it.key(), path});
    }
    const QString archive = dir.filePath(QStringLiteral("item.dat"));
    QString error;
    ASSERT_TRUE(writeResourceArchive(list, archive, {}, &error)) << error.toStdString();

    QMap<QString, quint16> methods;
    for (const CentralEntry &e : centralDirectory(readFile(archive)))
        methods.insert(QString::fromUtf8(e.name), e.method);
    EXPECT_EQ(methods.value(QStringLiteral("视频/a.mp4")), 0);
    EXPECT_EQ(methods.value(QStringLiteral("文档/b.txt")), 8);
    EXPECT_EQ(methods.value(QStringLiteral("音乐/e.wav")), 8);
    EXPECT_EQ(methods.value(QStringLiteral("视频/f.avi")), 0);

    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(unpackResourceArchive(archive, out, &error)) << error.toStdString();
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        EXPECT_TRUE(readFile(QDir(out).filePath(it.key())) == it.value()) << it.key().toStdString();
}

// A device that fills up or a file that cannot be read stops the writing with the reason,
// at once and without hanging, wherever it happens.
TEST(ZipWriter, StopsWithTheReasonWhenWritingOrReadingFails)
{
    QTemporaryDir dir;
    QList<ZipWriter::File> list;
    for (int i = 0; i < 4; ++i) {
        const QString path = dir.filePath(QStringLiteral("f%1").arg(i));
        ASSERT_TRUE(writeFile(path, i % 2 ? noise(6 << 20, quint32(i))
                                          : QByteArray("text ").repeated(1 << 20)));
        list.append({QStringLiteral("f%1").arg(i), path});
    }
    QBuffer whole;
    ASSERT_TRUE(whole.open(QIODevice::WriteOnly));
    ASSERT_TRUE(ZipWriter(whole).write(list));
    const qint64 size = whole.size();
    struct Case {
        const char *what;
        qint64 room;
        int missing; // the file that is not there, or -1
        const char *reason;
    };
    const Case cases[] = {
        {"full at once", 0, -1, "cannot write the archive"},
        {"full in a later file", 8 << 20, -1, "cannot write the archive"},
        {"full in the directory", size - 30, -1, "cannot write the archive"},
        {"third file missing", qint64(1) << 40, 2, "cannot read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QList<ZipWriter::File> files = list;
        if (c.missing >= 0)
            files[c.missing].path = dir.filePath(QStringLiteral("gone"));
        FullDevice device(c.room);
        ASSERT_TRUE(device.open(QIODevice::WriteOnly));
        ZipWriter writer(device);
        QString error;
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(writer.write(files, &error));
        EXPECT_TRUE(error.startsWith(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_LT(timer.elapsed(), 30000);
    }
}
