/*
 * Tests the path helpers: the per-user private temporary folder and how it copes with a loose
 * mode, a link or file in its place, and names held by another user. It also covers the program
 * folder override, the writable-copy check, the shared install info file and the desktop folder
 * read from user-dirs.dirs. Every test runs with HOME and TMPDIR inside a fresh root.
 * expectPrivateFolder uses lstat, so a link is judged as itself, and checks for a real directory
 * with mode 0700 owned by the current user.
 */
#include "platform/paths.h"
#include "platform_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace velunar::platform;

namespace {

struct stat lstatOf(const QString &path)
{
    struct stat st {};
    // A failed lstat records a test failure but still returns the zeroed struct, so the callers'
    // later checks fail as well.
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

void expectPrivateFolder(const QString &folder)
{
    const struct stat st = lstatOf(folder);
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder.toStdString();
    // The 07777 mask keeps the setuid, setgid and sticky bits, so any of them also fails the 0700
    // check.
    EXPECT_EQ(st.st_mode & 07777, 0700u) << folder.toStdString();
    EXPECT_EQ(st.st_uid, ::getuid());
}

} // namespace

class PathsTest : public IsolatedHomeTest {
protected:
    // tmp() plus a name ending in the uid, for example ending in -1000 for uid 1000.
    QString expectedTemp() const { return tmp() + QStringLiteral("/velunar-%1").arg(::getuid()); }
};

TEST_F(PathsTest, PrivateTempFolderIsCreatedPrivate)
{
    // With umask 0, a 0700 result shows that the function sets the mode itself rather than relying
    // on the umask. The old mask is restored straight after the call.
    const mode_t oldMask = ::umask(0);
    const QString folder = privateTempFolder();
    ::umask(oldMask);
    EXPECT_EQ(folder, expectedTemp());
    expectPrivateFolder(folder);
    EXPECT_EQ(privateTempFolder(), folder);

    // A TMPDIR that does not exist makes the function fall back to /tmp. Only the prefix of the
    // result is checked.
    setEnv("TMPDIR", root() + QStringLiteral("/no such folder"));
    EXPECT_TRUE(privateTempFolder().startsWith(QStringLiteral("/tmp/velunar-%1").arg(::getuid())));
}

TEST_F(PathsTest, PrivateTempFolderWithLooseModeIsTightened)
{
    // A 0777 folder with a file in it is tightened to 0700 in place, and its contents are kept.
    ASSERT_TRUE(QDir().mkpath(expectedTemp()));
    ASSERT_EQ(::chmod(QFile::encodeName(expectedTemp()).constData(), 0777), 0);
    ASSERT_TRUE(writeAll(expectedTemp() + QStringLiteral("/keep.txt"), "x"));
    EXPECT_EQ(privateTempFolder(), expectedTemp());
    expectPrivateFolder(expectedTemp());
    EXPECT_TRUE(QFileInfo::exists(expectedTemp() + QStringLiteral("/keep.txt")));
}

TEST_F(PathsTest, SymlinkOrFileInPlaceOfPrivateTempFolderIsReplaced)
{
    const QString outside = root() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(writeAll(outside + QStringLiteral("/secret.txt"), "secret"));
    ::chmod(QFile::encodeName(outside).constData(), 0755);

    // A link at the expected name is replaced by a real private folder, not followed. The file
    // behind the link is not visible through the new folder.
    ASSERT_TRUE(QFile::link(outside, expectedTemp()));
    EXPECT_EQ(privateTempFolder(), expectedTemp());
    expectPrivateFolder(expectedTemp());
    EXPECT_FALSE(QFileInfo::exists(expectedTemp() + QStringLiteral("/secret.txt")));
    // The folder the link pointed at is untouched, mode included.
    EXPECT_EQ(readAll(outside + QStringLiteral("/secret.txt")), QByteArray("secret"));
    EXPECT_EQ(lstatOf(outside).st_mode & 07777, 0755u);

    ASSERT_TRUE(QDir(expectedTemp()).removeRecursively());
    // A plain file at that name is replaced by a private folder in the same way.
    ASSERT_TRUE(writeAll(expectedTemp(), "a file"));
    EXPECT_EQ(privateTempFolder(), expectedTemp());
    expectPrivateFolder(expectedTemp());
}

TEST_F(PathsTest, PrivateTempFolderOwnedBySomeoneElseIsPassedOver)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another user";
    ASSERT_TRUE(QDir().mkpath(expectedTemp()));
    // The folder is handed to uid 54321, which is not the test user, and that takes root.
    ASSERT_EQ(::chown(QFile::encodeName(expectedTemp()).constData(), 54321, 54321), 0);
    ::chmod(QFile::encodeName(expectedTemp()).constData(), 0700);

    const QString second = expectedTemp() + QStringLiteral(".1");
    // The next name, with a .1 suffix, is chosen. The other user's folder keeps its owner.
    EXPECT_EQ(privateTempFolder(), second);
    expectPrivateFolder(second);
    EXPECT_EQ(lstatOf(expectedTemp()).st_uid, 54321u); // left alone
    EXPECT_EQ(privateTempFolder(), second);            // every call settles on the same one
}

TEST_F(PathsTest, AllUsualNamesSquattedFallsBackToRuntimeOrFreshFolder)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to make folders and links owned by another user";
    // Another user holds velunar-<uid> and .1 to .15: folders of theirs and links of theirs.
    const QString target = root() + QStringLiteral("/their-target");
    ASSERT_TRUE(QDir().mkpath(target));
    // Even i creates a directory owned by uid 54321. Odd i creates a link to target, changed with
    // lchown so the link itself belongs to the other user.
    for (int i = 0; i < 16; ++i) {
        const QString name =
            i == 0 ? expectedTemp() : expectedTemp() + QStringLiteral(".%1").arg(i);
        const QByteArray native = QFile::encodeName(name);
        if (i % 2 == 0) {
            ASSERT_TRUE(QDir().mkpath(name));
            ASSERT_EQ(::chown(native.constData(), 54321, 54321), 0);
        } else {
            ASSERT_TRUE(QFile::link(target, name));
            ASSERT_EQ(::lchown(native.constData(), 54321, 54321), 0);
        }
    }
    // Clearing the handed-down name means the choices below come only from the runtime folder or a
    // fresh name.
    setEnv("VELUNAR_TEMP_FOLDER", QString());

    // The session's runtime folder, when it is ours and closed to others.
    const QString runtime = root() + QStringLiteral("/run-user");
    ASSERT_TRUE(QDir().mkpath(runtime));
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    setEnv("XDG_RUNTIME_DIR", runtime);
    // A runtime folder owned by the test user with mode 0700 yields a subfolder inside it.
    EXPECT_EQ(privateTempFolder(), runtime + QStringLiteral("/velunar"));
    expectPrivateFolder(runtime + QStringLiteral("/velunar"));

    // A runtime folder others can enter, or none: a fresh folder under a random name, the same
    // for every later call and handed down to the processes this one starts.
    ::chmod(QFile::encodeName(runtime).constData(), 0755);
    // Once the runtime folder is 0755, a fresh folder named expectedTemp() plus a dash and a
    // random part is made. It is still returned after XDG_RUNTIME_DIR is unset, because its path
    // is exported in VELUNAR_TEMP_FOLDER.
    const QString fresh = privateTempFolder();
    EXPECT_TRUE(fresh.startsWith(expectedTemp() + u'-')) << fresh.toStdString();
    expectPrivateFolder(fresh);
    setEnv("XDG_RUNTIME_DIR", QString());
    EXPECT_EQ(privateTempFolder(), fresh);
    EXPECT_EQ(qEnvironmentVariable("VELUNAR_TEMP_FOLDER"), fresh);

    // A handed-down name is taken only when it is a private folder of ours under the same base.
    ASSERT_EQ(::chown(QFile::encodeName(fresh).constData(), 54321, 54321), 0);
    const QString another = privateTempFolder();
    EXPECT_NE(another, fresh);
    expectPrivateFolder(another);
    setEnv("VELUNAR_TEMP_FOLDER", target);
    EXPECT_NE(privateTempFolder(), target);

    // Nothing of the other user's was touched.
    for (int i = 0; i < 16; ++i) {
        const QString name =
            i == 0 ? expectedTemp() : expectedTemp() + QStringLiteral(".%1").arg(i);
        EXPECT_EQ(lstatOf(name).st_uid, 54321u);
    }
}

TEST_F(PathsTest, ProgramFolderOverrideAndExecutableFolder)
{
    // The folder of the running test binary is returned without a trailing slash.
    const QString exeFolder = executableFolder();
    EXPECT_TRUE(QFileInfo::exists(exeFolder + QStringLiteral("/test_platform")))
        << exeFolder.toStdString();
    EXPECT_FALSE(exeFolder.endsWith(u'/'));

    // The override's trailing slash is dropped. The fallback to the executable folder is checked
    // only when that folder is writable to this user.
    setProgramFolderOverride(root() + QStringLiteral("/prog/"));
    EXPECT_EQ(programFolder(), root() + QStringLiteral("/prog"));
    setProgramFolderOverride(QString());
    if (::access(QFile::encodeName(exeFolder).constData(), W_OK) == 0) {
        EXPECT_EQ(programFolder(), exeFolder);
    }
}

// A copy unpacked by the user updates itself and keeps its files beside it; one the package
// manager installed (marked, or in a folder the user cannot write) does neither.
TEST_F(PathsTest, WritableCopyOnlyWhereTheUserOwnsTheProgramFolder)
{
    const QString usr = root() + QStringLiteral("/usr");
    const QString bin = usr + QStringLiteral("/bin");
    const QString marker = usr + QStringLiteral("/share/velunar/packaged");
    ASSERT_TRUE(QDir().mkpath(bin));
    // A trailing slash is accepted. An empty path and a missing folder both count as not writable.
    EXPECT_TRUE(isWritableCopy(bin));
    EXPECT_TRUE(isWritableCopy(bin + u'/'));
    EXPECT_FALSE(isWritableCopy(QString()));
    EXPECT_FALSE(isWritableCopy(root() + QStringLiteral("/missing")));

    ASSERT_TRUE(QDir().mkpath(QFileInfo(marker).path()));
    // The marker sits at usr/share/velunar/packaged beside the bin folder's parent. While it
    // exists, isWritableCopy is false even for root.
    ASSERT_TRUE(writeAll(marker, QByteArray()));
    EXPECT_FALSE(isWritableCopy(bin)); // root included: the package manager owns it
    ASSERT_TRUE(QFile::remove(marker));
    EXPECT_TRUE(isWritableCopy(bin));

    // Root passes permission checks even on a 0555 folder, so the read-only case runs only for
    // other users.
    if (::getuid() != 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(bin).constData(), 0555), 0);
        EXPECT_FALSE(isWritableCopy(bin));
        ::chmod(QFile::encodeName(bin).constData(), 0755);
    }
}

TEST_F(PathsTest, SharedInstallInfoFileFollowsXdgConfigHome)
{
    // With XDG_CONFIG_HOME unset the file lies in config(), and the function creates that folder.
    EXPECT_EQ(sharedInstallInfoFile(), config() + QStringLiteral("/orinthtech.ini"));
    EXPECT_TRUE(QFileInfo(config()).isDir()); // so the file can be written at once

    setEnv("XDG_CONFIG_HOME", root() + QStringLiteral("/cfg"));
    EXPECT_EQ(sharedInstallInfoFile(), root() + QStringLiteral("/cfg/orinthtech.ini"));
    // XDG paths must be absolute, so a relative value is ignored and the default applies.
    setEnv("XDG_CONFIG_HOME", QStringLiteral("relative/cfg")); // invalid, ignored
    EXPECT_EQ(sharedInstallInfoFile(), config() + QStringLiteral("/orinthtech.ini"));
    EXPECT_EQ(executableSuffix(), QString());
}

TEST_F(PathsTest, DesktopFolderReadsUserDirs)
{
    struct Case {
        QByteArray userDirs; // null: no user-dirs.dirs file
        QString expected;    // relative to home unless absolute
    } cases[] = {
        {QByteArray(), QStringLiteral("Desktop")},
        {"XDG_DESKTOP_DIR=\"$HOME/\xE6\xA1\x8C\xE9\x9D\xA2\"\n", QStringLiteral("桌面")},
        {"# XDG_DESKTOP_DIR=\"$HOME/no\"\nXDG_DOWNLOAD_DIR=\"$HOME/dl\"\n",
         QStringLiteral("Desktop")},
        {"XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b/\"\n", QStringLiteral("b")},
        {"XDG_DESKTOP_DIR=\"/srv/desk top\"\n", QStringLiteral("/srv/desk top")},
        {"XDG_DESKTOP_DIR=\"$HOME/say \\\"hi\\\"\"\n", QStringLiteral("say \"hi\"")},
        {"XDG_DESKTOP_DIR=\"relative\"\n", QStringLiteral("Desktop")},
        {"XDG_DESKTOP_DIR=\"\"\n", QStringLiteral("Desktop")},
    };
    ASSERT_TRUE(QDir().mkpath(config()));
    const QString file = config() + QStringLiteral("/user-dirs.dirs");
    // Each case rewrites or removes user-dirs.dirs. Commented lines and other keys are ignored,
    // the last XDG_DESKTOP_DIR wins with its trailing slash dropped, an absolute path is kept,
    // escaped quotes are unescaped, and a relative or empty value falls back to Desktop under
    // home.
    for (const Case &c : cases) {
        QFile::remove(file);
        if (!c.userDirs.isNull()) {
            ASSERT_TRUE(writeAll(file, c.userDirs));
        }
        const QString expected =
            c.expected.startsWith(u'/') ? c.expected : home() + u'/' + c.expected;
        EXPECT_EQ(desktopFolder(), expected) << c.userDirs.toStdString();
    }
}
