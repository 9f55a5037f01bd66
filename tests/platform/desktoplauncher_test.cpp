/*
 * Tests createDesktopShortcut and desktopLauncherFileName inside a home folder that
 * IsolatedHomeTest sets up for each test. Launchers land in the Desktop folder, or in the folder
 * that user-dirs.dirs names, with mode 0755 and a fixed key order, and they replace whatever sat
 * at that name. Two local helpers read a launcher back: entryValue picks out a key's raw value,
 * and execArguments undoes the string escapes and Exec quoting so the command can be compared as a
 * launcher would run it. The last case feeds the file to desktop-file-validate when that tool is
 * present.
 */
#include "platform/desktoplauncher.h"
#include "platform/paths.h"
#include "platform_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace velunar::platform;

namespace {

// The value of key in a launcher file, still escaped.
QString entryValue(const QByteArray &launcher, const QString &key)
{
    // Returns the rest of the first line that starts with exactly `key=`. So "Icon" does not match
    // "IconX=", and "Name" does not match a line such as "Name[de]=".
    for (const QString &line : QString::fromUtf8(launcher).split(u'\n')) {
        if (line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    }
    // A marker rather than an empty string, so a missing key never compares equal to an expected
    // empty value.
    return QStringLiteral("<missing>");
}

// Undoes the string escapes, then the Exec quoting, as a launcher reading the file does.
QStringList execArguments(const QString &exec)
{
    // First pass: a backslash followed by s, n, t or r becomes a space, newline, tab or carriage
    // return. Any other escaped character, a second backslash for instance, stands for itself. A
    // lone backslash at the very end is kept as it is.
    QString unescaped;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == u'\\' && i + 1 < exec.size()) {
            const QChar n = exec[++i];
            unescaped += n == u's'   ? QChar(u' ')
                         : n == u'n' ? QChar(u'\n')
                         : n == u't' ? QChar(u'\t')
                         : n == u'r' ? QChar(u'\r')
                                     : n;
        } else {
            unescaped += exec[i];
        }
    }
    // Second pass splits on unquoted spaces. `any` records whether the current argument has begun,
    // so a quoted "" still gives one empty argument while a run of spaces gives none.
    QStringList args;
    QString current;
    bool inQuotes = false, any = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (c == u'%' && i + 1 < unescaped.size() && unescaped[i + 1] == u'%') {
            current += c; // "%%" is a literal percent, quoted or not
            ++i;
        } else if (inQuotes) {
            if (c == u'\\' && i + 1 < unescaped.size())
                current += unescaped[++i];
            else if (c == u'"')
                inQuotes = false;
            else
                current += c;
        } else if (c == u' ') {
            // An unquoted space ends the current argument. The continue skips `any = true` below,
            // so the next argument starts out not yet begun.
            if (any)
                args += current;
            current.clear();
            any = false;
            continue;
        } else if (c == u'"') {
            inQuotes = true;
        } else {
            current += c;
        }
        any = true;
    }
    // The last argument has no trailing space to end it.
    if (any)
        args += current;
    return args;
}

} // namespace

// Makes ~/Desktop under the isolated home before each test. The Failures case shows that without a
// desktop folder no launcher is written.
class DesktopLauncherTest : public IsolatedHomeTest {
protected:
    void SetUp() override
    {
        IsolatedHomeTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(desktop()));
    }
    QString desktop() const { return home() + QStringLiteral("/Desktop"); }
};

TEST_F(DesktopLauncherTest, NameRules)
{
    struct Case {
        QString linkName, fileName;
    } cases[] = {
        {QStringLiteral("Velunar"), QStringLiteral("Velunar.desktop")},
        {QStringLiteral("Velunar.desktop"), QStringLiteral("Velunar.desktop")},
        {QStringLiteral("Velunar.DeskTop"), QStringLiteral("Velunar.DeskTop")},
        {QStringLiteral("Velunar.lnk"), QStringLiteral("Velunar.desktop")},
        {QStringLiteral("Velunar.LNK"), QStringLiteral("Velunar.desktop")},
        {QStringLiteral("课件 制作.v2"), QStringLiteral("课件 制作.v2.desktop")},
        {QStringLiteral("C:\\Program Files\\Velunar.exe"), QStringLiteral("Velunar.desktop")},
        {QStringLiteral("../../etc/evil.sh"), QStringLiteral("evil.desktop")},
        {QStringLiteral("a/b.c.d"), QStringLiteral("b.c.desktop")},
        {QStringLiteral(""), QString()},
        {QStringLiteral(".desktop"), QString()},
        {QStringLiteral("dir\\"), QString()},
        {QStringLiteral(".."), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(desktopLauncherFileName(c.linkName), c.fileName) << c.linkName.toStdString();
}

TEST_F(DesktopLauncherTest, WritesAnExecutableLauncherAndReplacesTheOldOne)
{
    // The target file need not exist; its folder part becomes the Path key.
    const QString target = root() + QStringLiteral("/prog/Velunar");
    const QString launcher = desktop() + QStringLiteral("/Velunar.desktop");
    // An earlier launcher at the same name must be overwritten. The file count below also shows
    // that no second or temporary file is left behind.
    ASSERT_TRUE(writeAll(launcher, "old launcher"));

    // With the icon flag set, the icon path is written as given. With no arguments and no
    // description, Exec holds only the target and no Comment key appears.
    ASSERT_TRUE(createDesktopShortcut(QStringLiteral("Velunar"), target, QString(),
                                      root() + QStringLiteral("/prog/logo.ico"), true, 1, QString(),
                                      QString()));
    EXPECT_EQ(modeOf(launcher), 0755u);
    // The whole file, in order, ending with Terminal=false.
    EXPECT_EQ(QString::fromUtf8(readAll(launcher)), QStringLiteral("[Desktop Entry]\n"
                                                                   "Type=Application\n"
                                                                   "Version=1.0\n"
                                                                   "Name=Velunar\n"
                                                                   "Exec=") +
                                                        target + QStringLiteral("\nPath=") +
                                                        root() +
                                                        QStringLiteral("/prog\n"
                                                                       "Icon=") +
                                                        root() +
                                                        QStringLiteral("/prog/logo.ico\n"
                                                                       "Terminal=false\n"));
    EXPECT_EQ(QDir(desktop()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Without the icon flag: the generic program icon; a description becomes the comment.
    ASSERT_TRUE(createDesktopShortcut(QStringLiteral("velunar.DESKTOP"), target, QString(),
                                      QStringLiteral("ignored.ico"), false, 1,
                                      QStringLiteral("课件制作"), QStringLiteral("Ctrl+V")));
    // Read back under the exact name given, because a .desktop suffix in any case is kept as
    // written.
    const QByteArray second = readAll(desktop() + QStringLiteral("/velunar.DESKTOP"));
    // The "ignored.ico" path gives way to the generic icon name.
    EXPECT_EQ(entryValue(second, QStringLiteral("Icon")),
              QStringLiteral("application-x-executable"));
    EXPECT_EQ(entryValue(second, QStringLiteral("Comment")), QStringLiteral("课件制作"));
}

TEST_F(DesktopLauncherTest, ExecQuotingKeepsEveryCharacterOfTheCommand)
{
    // The folder and file names hold quotes, a dollar sign, backticks, a percent sign, a backslash
    // and other characters that matter to the shell or to Exec quoting. The test passes only if
    // every one of them survives the round trip through execArguments.
    const QString target =
        root() + QStringLiteral("/my \"apps\"/$(rm -rf ~) `id` 100% a\\b 'q';&|*?#<>~=");
    // The icon carries a ",0" suffix and the description holds a raw newline; both must be turned
    // into valid single-line values.
    ASSERT_TRUE(createDesktopShortcut(
        QStringLiteral("Odd"), target, QStringLiteral("--page 3 \"two words\" %f $HOME"),
        QStringLiteral("/icons/logo.ico,0"), true, 1, QStringLiteral("line\nbreak"), QString()));
    const QByteArray launcher = readAll(desktop() + QStringLiteral("/Odd.desktop"));
    // Every key stays on its own line.
    EXPECT_EQ(launcher.count('\n'), 9);
    // The newline in the description appears as two characters, a backslash and n.
    EXPECT_EQ(entryValue(launcher, QStringLiteral("Comment")), QStringLiteral("line\\nbreak"));
    // The ",0" after the icon path is cut off.
    EXPECT_EQ(entryValue(launcher, QStringLiteral("Icon")), QStringLiteral("/icons/logo.ico"));
    // Only "/" separates folders here; the backslash belongs to the name.
    EXPECT_EQ(entryValue(launcher, QStringLiteral("Path")),
              root() + QStringLiteral("/my \"apps\""));
    // The arguments string is split like a command line: "two words" stays one argument, while %f
    // and $HOME come back as literal text.
    const QStringList expected{target,
                               QStringLiteral("--page"),
                               QStringLiteral("3"),
                               QStringLiteral("two words"),
                               QStringLiteral("%f"),
                               QStringLiteral("$HOME")};
    EXPECT_EQ(execArguments(entryValue(launcher, QStringLiteral("Exec"))), expected)
        << launcher.toStdString();
}

TEST_F(DesktopLauncherTest, Failures)
{
    // A target without a folder part creates nothing.
    EXPECT_FALSE(createDesktopShortcut(QStringLiteral("Velunar"), QStringLiteral("Velunar.exe"),
                                       QString(), QString(), false, 1, QString(), QString()));
    // isEmpty also shows that no partial or temporary file was left.
    EXPECT_TRUE(QDir(desktop()).isEmpty());

    // A link at the launcher's name is replaced as a link; its target is not written.
    const QString victim = root() + QStringLiteral("/victim.txt");
    ASSERT_TRUE(writeAll(victim, "precious"));
    ASSERT_TRUE(QFile::link(victim, desktop() + QStringLiteral("/Velunar.desktop")));
    EXPECT_TRUE(createDesktopShortcut(QStringLiteral("Velunar"), QStringLiteral("/opt/Velunar"),
                                      QString(), QString(), false, 1, QString(), QString()));
    // Both checks matter: the file the link pointed to keeps its bytes, and the name now holds a
    // regular launcher instead of the link.
    EXPECT_EQ(readAll(victim), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo(desktop() + QStringLiteral("/Velunar.desktop")).isSymLink());

    // A folder of that name is left alone; no desktop folder means no launcher.
    ASSERT_TRUE(QDir(desktop()).mkdir(QStringLiteral("Folder.desktop")));
    EXPECT_FALSE(createDesktopShortcut(QStringLiteral("Folder"), QStringLiteral("/opt/Velunar"),
                                       QString(), QString(), false, 1, QString(), QString()));
    EXPECT_TRUE(QFileInfo(desktop() + QStringLiteral("/Folder.desktop")).isDir());
    // With the desktop folder gone, the same call that succeeded above now fails.
    ASSERT_TRUE(QDir(desktop()).removeRecursively());
    EXPECT_FALSE(createDesktopShortcut(QStringLiteral("Velunar"), QStringLiteral("/opt/Velunar"),
                                       QString(), QString(), false, 1, QString(), QString()));
}

TEST_F(DesktopLauncherTest, LauncherGoesToTheXdgDesktop)
{
    // A second desktop folder besides ~/Desktop. Both exist, so only the user-dirs.dirs entry
    // written below can select this one.
    const QString desk = home() + QStringLiteral("/桌面");
    ASSERT_TRUE(QDir().mkpath(desk));
    ASSERT_TRUE(QDir().mkpath(config()));
    // The entry uses $HOME. The test expects the launcher in desk and none in ~/Desktop.
    ASSERT_TRUE(writeAll(config() + QStringLiteral("/user-dirs.dirs"),
                         "XDG_DESKTOP_DIR=\"$HOME/\xE6\xA1\x8C\xE9\x9D\xA2\"\n"));
    ASSERT_TRUE(createDesktopShortcut(QStringLiteral("Velunar"), QStringLiteral("/opt/v/Velunar"),
                                      QString(), QString(), false, 1, QString(), QString()));
    EXPECT_TRUE(QFileInfo::exists(desk + QStringLiteral("/Velunar.desktop")));
    EXPECT_FALSE(QFileInfo::exists(desktop() + QStringLiteral("/Velunar.desktop")));
}

TEST_F(DesktopLauncherTest, DesktopFileValidatorAcceptsTheLauncher)
{
    // The tool is looked for at this fixed path; when it is absent the test is skipped, not
    // failed.
    const QString validator = QStringLiteral("/usr/bin/desktop-file-validate");
    if (!QFileInfo::exists(validator))
        GTEST_SKIP() << "desktop-file-validate is not installed";
    // A target folder with a space, $, quotes and %, quoted arguments and a non-ASCII comment
    // exercise Exec quoting and UTF-8 values.
    ASSERT_TRUE(createDesktopShortcut(QStringLiteral("Velunar"),
                                      root() + QStringLiteral("/a b/$x \"y\" 50%/Velunar"),
                                      QStringLiteral("one \"two three\""), QString(), false, 1,
                                      QStringLiteral("课件"), QString()));
    QProcess process;
    process.start(validator, {desktop() + QStringLiteral("/Velunar.desktop")});
    // Waits up to 20 seconds. Exit code 0 means the validator accepted the file; otherwise its
    // output is printed.
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString();
}
