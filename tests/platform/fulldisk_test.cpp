// Every writer that replaces a file, on a real full file system: a small tmpfs mounted for the
// test (root only, as in CI). A write that does not fit fails, reports it, leaves the old file
// byte for byte as it was and leaves no temporary file behind.

#include "document/projectdocument.h"
#include "platform/atomicfile.h"
#include "platform/fileops.h"
#include "platform_helper.h"
#include "settings/inifile.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace velunar;

namespace {

// A project of about 15 KB, as in the report that found the fault.
document::ProjectDocument fifteenKilobyteProject()
{
    // Builds sixty pages under @1, each a background child plus a text box holding one sentence
    // repeated six times. The test below asserts that the serialized bytes exceed 14 KB.
    document::ProjectDocument doc;
    doc.newDocument(QStringLiteral("满盘测试"));
    for (int page = 1; page <= 60; ++page) {
        const QString name = QStringLiteral("页面%1").arg(page);
        doc.insertChild(QStringLiteral("@1"), name, QStringLiteral("#背景1"));
        doc.insertChild(
            QStringLiteral("@1/") + name, QStringLiteral("文本框1"),
            QStringLiteral("第%1页的文字，足够长的一段课文内容。").arg(page).repeated(6));
    }
    return doc;
}

// Returns the space an unprivileged writer may use, f_bavail times f_frsize, or -1 when statvfs
// fails. A result of -1 is never above a non-negative leave, so fillLeaving's loop ends at once.
qint64 freeBytes(const QString &folder)
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

} // namespace

class FullDiskTest : public IsolatedHomeTest {
protected:
    // Mounting needs root, so other users skip the test. The 1 MB tmpfs is small enough to fill in
    // moments. m_mounted is set only once mount has succeeded, so TearDown never unmounts
    // something this fixture did not mount.
    void SetUp() override
    {
        IsolatedHomeTest::SetUp();
        if (::getuid() != 0)
            GTEST_SKIP() << "full-disk tests mount a small tmpfs and need root (CI runs them)";
        m_disk = root() + QStringLiteral("/disk");
        ASSERT_TRUE(QDir().mkpath(m_disk));
        if (::mount("tmpfs", QFile::encodeName(m_disk).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=1m,mode=0755") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        m_mounted = true;
    }
    void TearDown() override
    {
        // MNT_DETACH takes the mount away even while a file on it is still open. The base class
        // then restores the environment.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_disk).constData(), MNT_DETACH);
        IsolatedHomeTest::TearDown();
    }

    QString disk() const { return m_disk; }

    // Fills the disk with a filler file until at most `leave` bytes are free (0: to the brim).
    void fillLeaving(qint64 leave)
    {
        const QByteArray filler = QFile::encodeName(m_disk + QStringLiteral("/filler"));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray block(4096, 'f');
        // Each pass writes at most one 4096-byte block and never more than the bytes above leave.
        // For example, with 16384 free and leave 12288, want is min(4096, 4096) = 4096. A failed
        // or zero-length write, such as one refused with ENOSPC, ends the loop.
        while (freeBytes(m_disk) > leave) {
            const qint64 want = qMin<qint64>(block.size(), freeBytes(m_disk) - leave);
            if (::write(fd, block.constData(), size_t(want)) <= 0)
                break;
        }
        ::close(fd);
        // Fails the test when the loop broke off while more than leave bytes were still free.
        ASSERT_LE(freeBytes(m_disk), leave);
    }

    // What the disk holds besides the filler.
    QStringList entries() const
    {
        QStringList names =
            QDir(m_disk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // The filler is dropped from the list, so the callers' checks see only the target and any
        // temporary a writer left behind.
        names.removeAll(QStringLiteral("filler"));
        return names;
    }

private:
    QString m_disk;
    bool m_mounted = false;
};

TEST_F(FullDiskTest, EveryReplacingWriterFailsAndKeepsTheOldFile)
{
    // These bytes are the payload of the byte writers and, through source, the file
    // copyFileNormalised copies. At over 14 KB they cannot fit in the 12 KB left free in the
    // second round.
    const document::ProjectDocument project = fifteenKilobyteProject();
    const QByteArray newBytes = project.toBytes();
    ASSERT_GT(newBytes.size(), 14 * 1024);
    const QString source = root() + QStringLiteral("/source.bin");
    ASSERT_TRUE(writeAll(source, newBytes));

    struct Writer {
        const char *name;
        std::function<bool(const QString &path)> write;
    };
    // Every writer is wrapped behind the same bool(path) signature, so the loop below runs each
    // one under the same disk conditions.
    const Writer writers[] = {
        {"ProjectDocument::save", [&](const QString &p) { return project.save(p); }},
        {"writeFileReplacing",
         [&](const QString &p) { return platform::writeFileReplacing(p, newBytes); }},
        {"copyFileNormalised",
         [&](const QString &p) { return platform::copyFileNormalised(source, p); }},
        {"writeIniValue",
         [&](const QString &p) {
             return settings::writeIniValue(p, QStringLiteral("系统设置"), QStringLiteral("长值"),
                                            QString(8000, u'长'));
         }},
        {"AtomicFile in small writes",
         [&](const QString &p) {
             platform::AtomicFile file(p);
             if (!file.open())
                 return false;
             // Writes in 100-byte slices, so the disk runs out partway through a stream of small
             // writes. Only commit's result is returned, so the test relies on commit reporting
             // the earlier failed writes.
             for (qsizetype at = 0; at < newBytes.size(); at += 100)
                 file.write(newBytes.mid(at, 100)); // results left to commit()
             return file.commit();
         }},
    };
    // Full to the brim, and 12 KB free: the new file is cut short and must not replace the old.
    for (const qint64 leave : {qint64(0), qint64(12 * 1024)}) {
        for (const Writer &writer : writers) {
            SCOPED_TRACE(testing::Message() << writer.name << ", " << leave << " bytes free");
            // The previous round's filler is removed first, otherwise the old file, 900 repeats of
            // a short ini section, would not fit.
            QFile::remove(disk() + QStringLiteral("/filler"));
            const QString target = disk() + QStringLiteral("/p.epm");
            const QByteArray old = QByteArray("[系统设置]\nold=1\n").repeated(900);
            ASSERT_TRUE(writeAll(target, old));
            fillLeaving(leave);

            // The writer must fail and leave the old bytes intact. entries() listing only p.epm
            // shows that no temporary file survived the failure.
            EXPECT_FALSE(writer.write(target));
            EXPECT_EQ(readAll(target), old);
            EXPECT_EQ(entries(), QStringList{QStringLiteral("p.epm")});

            // With room again the same writer replaces the file.
            QFile::remove(disk() + QStringLiteral("/filler"));
            EXPECT_TRUE(writer.write(target));
            EXPECT_NE(readAll(target), old);
            EXPECT_EQ(entries(), QStringList{QStringLiteral("p.epm")});
        }
    }
}

TEST_F(FullDiskTest, CommandLineWritersExitNonZero)
{
    const QString cli = QStringLiteral(VELUNAR_BIN_DIR "/velunar-cli");
    const QString small = QStringLiteral(VELUNAR_FIXTURES "/document/sample.epm");
    const QString target = disk() + QStringLiteral("/p.epm");
    // The old target is the fixture repeated fifteen times, so any change to it shows in the final
    // byte comparison.
    const QByteArray old = readAll(small).repeated(15);
    const struct {
        const char *command;
        QString input;
    } commands[] = {{"roundtrip", small}, {"pack-block", small}};
    for (const auto &c : commands) {
        SCOPED_TRACE(c.command);
        QFile::remove(disk() + QStringLiteral("/filler"));
        ASSERT_TRUE(writeAll(target, old));
        // Fills the disk to the brim. The tool must then exit normally with a non-zero code, print
        // the system's ENOSPC text on stderr and leave the target untouched.
        fillLeaving(0);
        QProcess process;
        process.start(cli, {QString::fromLatin1(c.command), c.input, target});
        // The 30-second cap makes a hung tool fail the test instead of blocking it.
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(process.exitCode(), 0);
        EXPECT_TRUE(process.readAllStandardError().contains("No space left on device"));
        EXPECT_EQ(readAll(target), old);
        EXPECT_EQ(entries(), QStringList{QStringLiteral("p.epm")});
    }
}
