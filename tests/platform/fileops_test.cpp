/*
 * Tests the file helpers inside an isolated home: removeFolderTree's refusals and its handling of
 * links, writeFileReplacing and copyFileNormalised with their set modes, shortPath aliases without
 * blanks, AtomicFile's commit, cancel and write-through-link modes, and writeNewFile's exclusive
 * creation. Files are made with writeAll, read back with readAll and their permission bits read
 * with modeOf. Several cases plant symbolic links at the target name, then check that the file a
 * link points to keeps its bytes and mode.
 */
#include "platform/atomicfile.h"
#include "platform/fileops.h"
#include "platform/paths.h"
#include "platform/shortpath.h"
#include "platform_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <functional>

using namespace velunar::platform;

class FileOpsTest : public IsolatedHomeTest {};

TEST_F(FileOpsTest, RemoveFolderTreeRefusesRootAndEmpty)
{
    // Each path is empty, resolves to / (including "/tmp/.." by a detour), or resolves to the
    // current folder ("." and "a/.."). Removal must refuse all of them.
    for (const QString &path :
         {QString(), QStringLiteral("/"), QStringLiteral("//"), QStringLiteral("/tmp/.."),
          QStringLiteral("."), QStringLiteral("a/..")}) {
        EXPECT_FALSE(removeFolderTree(path)) << path.toStdString();
    }
    // /tmp still being there shows the refusals deleted nothing.
    EXPECT_TRUE(QFileInfo(QStringLiteral("/tmp")).isDir());
}

TEST_F(FileOpsTest, RemoveFolderTreeNeverFollowsLinks)
{
    // Outside: a folder and a file that links inside the tree point at.
    const QString outside = root() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/sub")));
    ASSERT_TRUE(writeAll(outside + QStringLiteral("/keep.txt"), "keep"));
    ASSERT_TRUE(writeAll(outside + QStringLiteral("/sub/keep2.txt"), "keep"));

    const QString tree = root() + QStringLiteral("/tree 临时");
    ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/a/b")));
    ASSERT_TRUE(writeAll(tree + QStringLiteral("/a/b/f.txt"), "x"));
    ASSERT_TRUE(writeAll(tree + QStringLiteral("/ro.txt"), "x"));
    ::chmod(QFile::encodeName(tree + QStringLiteral("/ro.txt")).constData(), 0444);
    ASSERT_TRUE(QFile::link(outside, tree + QStringLiteral("/a/folderlink")));
    ASSERT_TRUE(
        QFile::link(outside + QStringLiteral("/keep.txt"), tree + QStringLiteral("/filelink")));
    // A dangling link, whose target does not exist, must be removed too.
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("/nothing"), tree + QStringLiteral("/dead")));

    EXPECT_TRUE(removeFolderTree(tree));
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_EQ(readAll(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));
    EXPECT_EQ(readAll(outside + QStringLiteral("/sub/keep2.txt")), QByteArray("keep"));

    // A link given as the tree itself goes as a link.
    const QString link = root() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(outside, link));
    EXPECT_TRUE(removeFolderTree(link));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));

    // A path that does not exist counts as already removed.
    EXPECT_TRUE(removeFolderTree(root() + QStringLiteral("/never-there")));
    EXPECT_FALSE(removeFolderTree(outside + QStringLiteral("/keep.txt"))); // a file, no folder
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
}

TEST_F(FileOpsTest, WritesAndCopiesWithNormalisedModes)
{
    const QString program = root() + QStringLiteral("/updrion");
    // The second write replaces the first, and the true flag leads to the 0755 mode checked below.
    ASSERT_TRUE(writeFileReplacing(program, "first", true));
    ASSERT_TRUE(writeFileReplacing(program, "second", true));
    EXPECT_EQ(readAll(program), QByteArray("second"));
    EXPECT_EQ(modeOf(program), 0755u);

    const QString source = root() + QStringLiteral("/src.jpg");
    // A 3 MiB source. The read-only modes, 0400 on the source and 0444 on the old copy, show that
    // the copy reads a read-only file and replaces a read-only target, ending at 0644.
    ASSERT_TRUE(writeAll(source, QByteArray(3 << 20, 'j'))); // bigger than one copy chunk
    ::chmod(QFile::encodeName(source).constData(), 0400);
    const QString copy = root() + QStringLiteral("/copy.jpg");
    ASSERT_TRUE(writeAll(copy, "old"));
    ::chmod(QFile::encodeName(copy).constData(), 0444);
    ASSERT_TRUE(copyFileNormalised(source, copy));
    EXPECT_EQ(readAll(copy), readAll(source));
    EXPECT_EQ(modeOf(copy), 0644u);

    // A failed copy leaves the earlier copy untouched.
    EXPECT_FALSE(copyFileNormalised(root() + QStringLiteral("/missing"), copy));
    EXPECT_EQ(readAll(copy), readAll(source));
    // A missing folder is not created on the way.
    EXPECT_FALSE(writeFileReplacing(root() + QStringLiteral("/no/such/folder/f"), "x"));
}

TEST_F(FileOpsTest, ShortPathGivesBlankFreeAliasesOfExistingFiles)
{
    const QString plain = root() + QStringLiteral("/music.mid");
    ASSERT_TRUE(writeAll(plain, "plain"));
    // A path without blanks comes back unchanged.
    EXPECT_EQ(shortPath(plain), plain);

    const QString spaced = root() + QStringLiteral("/my music/第 1 首 歌.mp3");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(spaced).path()));
    ASSERT_TRUE(writeAll(spaced, "song"));
    // A path with blanks gets an alias in the private temp folder. The alias resolves to the same
    // file, keeps the .mp3 suffix and is the same on a second call.
    const std::optional<QString> alias = shortPath(spaced);
    ASSERT_TRUE(alias.has_value());
    EXPECT_FALSE(alias->contains(u' '));
    EXPECT_TRUE(alias->endsWith(QStringLiteral(".mp3")));
    EXPECT_TRUE(alias->startsWith(privateTempFolder() + u'/'));
    EXPECT_EQ(readAll(*alias), QByteArray("song"));
    EXPECT_EQ(QFileInfo(*alias).canonicalFilePath(), QFileInfo(spaced).canonicalFilePath());
    EXPECT_EQ(shortPath(spaced), alias); // stable

    // A different file gets a different alias.
    const QString other = root() + QStringLiteral("/my music/other song.mp3");
    ASSERT_TRUE(writeAll(other, "other"));
    // Aliases are made per file, not per folder.
    const std::optional<QString> otherAlias = shortPath(other);
    ASSERT_TRUE(otherAlias.has_value());
    EXPECT_NE(*otherAlias, *alias);
    EXPECT_EQ(readAll(*otherAlias), QByteArray("other"));

    // A missing file has no alias whether or not its name holds blanks, and an empty path has none
    // either.
    EXPECT_FALSE(shortPath(root() + QStringLiteral("/missing file.mp3")).has_value());
    EXPECT_FALSE(shortPath(root() + QStringLiteral("/missing.mp3")).has_value());
    EXPECT_FALSE(shortPath(QString()).has_value());
}

TEST_F(FileOpsTest, ReplacingWritersNeverWriteThroughALink)
{
    // A link in place of the file to write, pointing at a file that must stay as it is.
    const QString precious = root() + QStringLiteral("/bashrc");
    ASSERT_TRUE(writeAll(precious, "precious"));
    ::chmod(QFile::encodeName(precious).constData(), 0600);
    const QString target = root() + QStringLiteral("/out.bin");
    const QString source = root() + QStringLiteral("/src.bin");
    ASSERT_TRUE(writeAll(source, "new bytes"));

    const struct {
        const char *name;
        std::function<bool()> write;
    } writers[] = {
        {"writeFileReplacing", [&] { return writeFileReplacing(target, "new bytes"); }},
        {"copyFileNormalised", [&] { return copyFileNormalised(source, target); }},
    };
    // Each writer meets a fresh link at target that points to precious. The link must be replaced
    // by a regular file holding the new bytes, while precious keeps its bytes and mode 0600.
    for (const auto &writer : writers) {
        SCOPED_TRACE(writer.name);
        QFile::remove(target);
        ASSERT_TRUE(QFile::link(precious, target));
        EXPECT_TRUE(writer.write());
        EXPECT_FALSE(QFileInfo(target).isSymLink());
        EXPECT_EQ(readAll(target), QByteArray("new bytes"));
        EXPECT_EQ(readAll(precious), QByteArray("precious"));
        EXPECT_EQ(modeOf(precious), 0600u);
    }

    // A user's document saved through links of their own updates the file at the end of the
    // chain, with that file's mode kept.
    AtomicFile through(target);
    QFile::remove(target);
    const QString middle = root() + QStringLiteral("/middle-link");
    ASSERT_TRUE(QFile::link(precious, middle));
    ASSERT_TRUE(QFile::link(middle, target));
    through.setWriteThroughLink(true);
    ASSERT_TRUE(through.open());
    ASSERT_EQ(through.write("saved"), 5);
    ASSERT_TRUE(through.commit());
    EXPECT_TRUE(QFileInfo(target).isSymLink());
    EXPECT_EQ(readAll(precious), QByteArray("saved"));
    EXPECT_EQ(modeOf(precious), 0600u);
    EXPECT_TRUE(QFileInfo(middle).isSymLink());
    // Four entries: bashrc, src.bin and the two links out.bin and middle-link. No temporary file
    // from the commit remains.
    EXPECT_EQ(QDir(root()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 4);
}

TEST_F(FileOpsTest, AtomicFileDropsWhatWasNotCommitted)
{
    const QString target = root() + QStringLiteral("/doc.epm");
    ASSERT_TRUE(writeAll(target, "old"));
    {
        AtomicFile file(target);
        ASSERT_TRUE(file.open());
        EXPECT_EQ(file.write("half"), 4);
    } // neither committed nor cancelled
    AtomicFile cancelled(target);
    ASSERT_TRUE(cancelled.open());
    cancelled.write("half");
    cancelled.cancel();
    // After cancel, commit fails and the target keeps "old". The entry list shows that neither
    // abandoned file left a temporary file behind.
    EXPECT_FALSE(cancelled.commit());
    EXPECT_EQ(readAll(target), QByteArray("old"));
    EXPECT_EQ(QDir(root()).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.epm"});

    // A folder that cannot be written: open fails and says why.
    AtomicFile missing(root() + QStringLiteral("/no/such/folder/f"));
    EXPECT_FALSE(missing.open());
    // The error text carries the system message for the missing folder.
    EXPECT_TRUE(missing.errorString().contains(QStringLiteral("No such file")))
        << missing.errorString().toStdString();
}

TEST_F(FileOpsTest, NewFilesAreCreatedExclusively)
{
    const QString precious = root() + QStringLiteral("/bashrc");
    ASSERT_TRUE(writeAll(precious, "precious"));
    const QString link = root() + QStringLiteral("/a7211_.epm");
    ASSERT_TRUE(QFile::link(precious, link));
    const QString dangling = root() + QStringLiteral("/dangling.epm");
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("/created-through-link"), dangling));
    const QString existing = root() + QStringLiteral("/existing.epm");
    ASSERT_TRUE(writeAll(existing, "someone's"));

    QString error;
    // Each taken name must fail with "File exists": a link to a file, a dangling link and a
    // regular file. The dangling case shows the link is not followed to create its target.
    for (const QString &taken : {link, dangling, existing}) {
        EXPECT_FALSE(writeNewFile(taken, "project", &error)) << taken.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("File exists"))) << error.toStdString();
    }
    EXPECT_EQ(readAll(precious), QByteArray("precious"));
    EXPECT_EQ(readAll(existing), QByteArray("someone's"));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/created-through-link")));
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    const QString fresh = root() + QStringLiteral("/fresh.epm");
    // A free name is created and written.
    EXPECT_TRUE(writeNewFile(fresh, "project", &error));
    EXPECT_EQ(readAll(fresh), QByteArray("project"));
}
