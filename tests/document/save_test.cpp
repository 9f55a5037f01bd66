// Loading from and saving to files; a failed save never damages the file on disk.

#include "document_helper.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace velunar::document;
using namespace velunar::document::testing;

namespace {

// Each page is appended with a 顺序 attribute equal to its number. The return values are not
// checked, since the calls succeed on a fresh tree.
ProjectDocument bigDocument(int pages)
{
    ProjectDocument doc;
    doc.newDocument(QStringLiteral("新项目1"));
    for (int i = 1; i <= pages; ++i) {
        const QString page = QStringLiteral("页面%1").arg(i);
        doc.insertChild(QStringLiteral("@1"), page, QStringLiteral("#背景1"));
        doc.addAttribute(QStringLiteral("@1/") + page, QStringLiteral("顺序"), QString::number(i));
    }
    return doc;
}

// Limits the size of files this process may write, as a full disk would; root included.
class FileSizeLimit {
public:
    // Only the soft limit is lowered, and the hard limit is kept. SIGXFSZ is ignored so that
    // writing past the limit gives a write error instead of ending the process. m_active is true
    // only when setrlimit succeeded.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // The destructor restores the limit and the handler, so the scope ending before the retry at
    // the end of the test lifts the limit.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

} // namespace

// The saved file holds exactly the bytes of toBytes, and a second save replaces it. The file
// listing includes hidden files, so a leftover temporary file would show.
TEST(Save, WritesAndReplacesFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("课件 1.epm"));
    ProjectDocument doc = bigDocument(2);
    ASSERT_TRUE(doc.save(path)) << doc.errorString().toStdString();
    EXPECT_EQ(readFile(path), doc.toBytes());

    ASSERT_TRUE(doc.deleteElement(QStringLiteral("@1/页面2")));
    ASSERT_TRUE(doc.save(path));
    ProjectDocument reread;
    ASSERT_TRUE(reread.load(path));
    EXPECT_EQ(reread.childCount(QStringLiteral("@1")), 1);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("课件 1.epm")});
}

// The save fails under the limit, yet the file keeps its old bytes and no other file appears. Once
// the limit is lifted, the same const document saves fully.
TEST(Save, FailedSaveLeavesTheOldFileUntouched)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("项目.epm"));
    const QByteArray old = bigDocument(1).toBytes();
    ASSERT_TRUE(writeFile(path, old));

    const ProjectDocument doc = bigDocument(5000); // far larger than the limit below
    {
        FileSizeLimit full(16 * 1024);
        ASSERT_TRUE(full.active());
        EXPECT_FALSE(doc.save(path));
    }
    EXPECT_FALSE(doc.errorString().isEmpty());
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("项目.epm")});
    EXPECT_TRUE(doc.save(path));
    EXPECT_EQ(readFile(path), doc.toBytes());
}

// Saving fails when the parent path is a file, when the folder is missing, or when the target is a
// folder, and the existing file keeps its content. A document with no tree refuses to save and
// creates no file.
TEST(Save, FailsWhereNoFileCanBeWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plainFile = dir.filePath(QStringLiteral("普通文件"));
    ASSERT_TRUE(writeFile(plainFile, "x"));
    const ProjectDocument doc = bigDocument(1);

    EXPECT_FALSE(doc.save(plainFile + QStringLiteral("/项目.epm"))); // parent is a file
    EXPECT_FALSE(doc.save(dir.filePath(QStringLiteral("没有的文件夹/项目.epm"))));
    EXPECT_FALSE(doc.save(dir.path())); // a folder
    EXPECT_EQ(readFile(plainFile), QByteArray("x"));

    ProjectDocument empty;
    EXPECT_FALSE(empty.save(dir.filePath(QStringLiteral("空.epm"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("空.epm"))));
}

// Each load starts from a loaded document, and a missing file, a folder or malformed content must
// each fail, clear the tree and set an error.
TEST(Save, FailedLoadLeavesNoTree)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString broken = dir.filePath(QStringLiteral("坏.epm"));
    ASSERT_TRUE(writeFile(broken, gbk(QStringLiteral("<根><页面1></根>"))));
    const QString paths[] = {dir.filePath(QStringLiteral("没有.epm")), dir.path(), broken};
    for (const QString &path : paths) {
        ProjectDocument doc = bigDocument(1);
        EXPECT_FALSE(doc.load(path)) << path.toStdString();
        EXPECT_FALSE(doc.isLoaded());
        EXPECT_FALSE(doc.errorString().isEmpty());
    }
}
