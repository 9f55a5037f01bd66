// Files a project names are read only when they are regular files, opened without waiting on
// them, and no larger than the cap of their kind: a device, a FIFO or a folder is refused at once
// by every reader that takes such a name, and an endless stream is never read into memory.

#include "fifofeeder_helper.h"
#include "platform_helper.h"

#include "document/projectdocument.h"
#include "platform/regularfile.h"
#include "widgets/picturebox.h"
#include "widgets/resourceviewer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <functional>

using namespace velunar;
using platform::FileKind;
using platform::readRegularFile;

class NamedFilesTest : public IsolatedHomeTest {
protected:
    QString path(const QString &name) const { return root() + u'/' + name; }
};

TEST_F(NamedFilesTest, ReadsRegularFilesUpToTheCap)
{
    ASSERT_TRUE(writeAll(path(QStringLiteral("ten.txt")), "0123456789"));
    ASSERT_TRUE(writeAll(path(QStringLiteral("empty")), QByteArray()));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("ten.txt")), path(QStringLiteral("link"))));

    EXPECT_EQ(readRegularFile(path(QStringLiteral("ten.txt")), 10), QByteArray("0123456789"));
    EXPECT_EQ(readRegularFile(path(QStringLiteral("empty")), 10), QByteArray());
    // A link to a regular file is read like the file.
    EXPECT_EQ(readRegularFile(path(QStringLiteral("link")), 10), QByteArray("0123456789"));

    QString error;
    EXPECT_FALSE(readRegularFile(path(QStringLiteral("ten.txt")), 9, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("limit"))) << error.toStdString();
    EXPECT_FALSE(readRegularFile(path(QStringLiteral("missing")), 10, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(readRegularFile(QString(), 10, &error));
}

// Every reader of a name from a project, on everything that is not a regular file. The FIFO's
// far end feeds it an endless stream cut off well beyond every cap, so a reader that opened it
// would neither hang nor stop on its own; a sound reader never opens it.
TEST_F(NamedFilesTest, EveryReaderRefusesDevicesFifosAndFoldersAtOnce)
{
    ensureGuiApplication();
    const QString fifo = path(QStringLiteral("pipe.jpg"));
    ASSERT_TRUE(testfifo::makeFifo(fifo));
    const QString folder = path(QStringLiteral("folder.swf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString zeroLink = path(QStringLiteral("zero.epm"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeroLink));

    using widgets::ResourceViewer;
    const std::pair<const char *, std::function<bool(const QString &)>> readers[] = {
        {"readRegularFile",
         [](const QString &p) { return readRegularFile(p, FileKind::Picture).has_value(); }},
        {"openRegularFile",
         [](const QString &p) {
             QFile file;
             return platform::openRegularFile(file, p);
         }},
        {"ProjectDocument::load",
         [](const QString &p) { return document::ProjectDocument().load(p); }},
        {"PictureBox::loadPictureFile",
         [](const QString &p) { return widgets::PictureBox().loadPictureFile(p); }},
        {"resource viewer picture",
         [](const QString &p) {
             ResourceViewer viewer({QStringLiteral("图片"), p, QSize(640, 480), nullptr, nullptr});
             return viewer.pictureBox()->hasPicture();
         }},
        {"resource viewer animation",
         [](const QString &p) {
             ResourceViewer viewer({QStringLiteral("动画"), p, QSize(640, 480), nullptr, nullptr});
             return viewer.animationError().isEmpty();
         }},
    };
    const qint64 beyondEveryCap = platform::limits::maxPictureFileBytes + (1 << 20);
    for (const auto &[name, read] : readers) {
        for (const QString &hostile : {fifo, QStringLiteral("/dev/zero"), zeroLink, folder}) {
            SCOPED_TRACE(std::string(name) + " on " + hostile.toStdString());
            std::optional<testfifo::FifoFeeder> feeder;
            if (hostile == fifo)
                feeder.emplace(fifo, beyondEveryCap);
            QElapsedTimer timer;
            timer.start();
            EXPECT_FALSE(read(hostile));
            EXPECT_LT(timer.elapsed(), 2000);
            if (feeder)
                EXPECT_FALSE(feeder->fed()) << "the reader opened the FIFO";
        }
    }
}
