// The document commands of velunar-cli, run as a program.

#include "document_helper.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace velunar::document::testing;

namespace {

// Holds the outcome of one run; exitCode stays -1, with both streams empty, when the program does
// not finish within the wait or ends abnormally, so such a run fails every case, since cases
// expect exit code 0 or 1.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the built velunar-cli from VELUNAR_BIN_DIR with the arguments, waits up to 30 seconds,
// then reads standard output and standard error as UTF-8; both are read only after the process has
// ended.
CliRun cli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(VELUNAR_BIN_DIR "/velunar-cli"), args);
    CliRun r;
    // A timeout or a crash returns the default run, leaving exitCode at -1 and no output.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

// Each case gives the arguments, the exit code and the exact standard output; a command that fails
// must print nothing on standard output.
TEST(Cli, DocumentCommands)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sample = fixturePath(QStringLiteral("sample.epm"));
    const QString broken = dir.filePath(QStringLiteral("坏.epm"));
    // The page element is never closed, so check, and roundtrip from this file, must fail; the
    // file names hold Chinese characters so paths outside ASCII are exercised too.
    ASSERT_TRUE(writeFile(broken, gbk(QStringLiteral("<根><页面1></根>"))));
    const QString copy = dir.filePath(QStringLiteral("副本.epm"));

    struct Case {
        QStringList args;
        int exitCode;
        QString out;
    } cases[] = {
        {{QStringLiteral("check"), sample}, 0, QStringLiteral("pages: 2\n")},
        {{QStringLiteral("check"), fixturePath(QStringLiteral("markup.epm"))},
         0,
         QStringLiteral("pages: 1\n")},
        {{QStringLiteral("check"), broken}, 1, QString()},
        {{QStringLiteral("check"), dir.filePath(QStringLiteral("没有.epm"))}, 1, QString()},
        {{QStringLiteral("get"), sample, QStringLiteral("@1/页面1/图片框1")},
         0,
         QStringLiteral("D:\\课件\\图片\\校园.jpg\n")},
        {{QStringLiteral("get"), sample, QStringLiteral("@1/页面1/文本框2"),
          QStringLiteral("字体")},
         0,
         QStringLiteral("黑体,18,真,假,假,假\n")},
        {{QStringLiteral("get"), sample, QStringLiteral("@1/页面2")}, 0, QStringLiteral("\n")},
        {{QStringLiteral("get"), sample, QStringLiteral("@1/页面3")}, 1, QString()},
        {{QStringLiteral("get"), sample, QStringLiteral("@1/页面1"), QStringLiteral("字体")},
         1,
         QString()},
        {{QStringLiteral("children"), sample, QStringLiteral("@1")},
         0,
         QStringLiteral("页面1\n页面2\n")},
        {{QStringLiteral("children"), sample, QStringLiteral("@1/页面1/附加资源/文档")},
         0,
         QString()},
        {{QStringLiteral("children"), sample, QStringLiteral("@1/页面9")}, 1, QString()},
        {{QStringLiteral("roundtrip"), sample, copy}, 0, QString()},
        {{QStringLiteral("roundtrip"), broken, dir.filePath(QStringLiteral("x.epm"))},
         1,
         QString()},
        {{QStringLiteral("roundtrip"), sample, broken + QStringLiteral("/x.epm")}, 1, QString()},
    };
    // The cases run in array order, so the roundtrip that writes the copy has run before the copy
    // is read after the loop.
    for (const Case &c : cases) {
        const CliRun r = cli(c.args);
        const std::string what = c.args.join(u' ').toStdString();
        EXPECT_EQ(r.exitCode, c.exitCode) << what;
        EXPECT_EQ(r.out, c.out) << what;
        // A failing command must write exactly one newline to standard error, that is, a single
        // line of reason.
        if (c.exitCode != 0) {
            // One line telling why.
            EXPECT_EQ(r.err.count(u'\n'), 1) << what << r.err.toStdString();
        }
    }
    // A roundtrip of an editor file writes the same bytes it read.
    EXPECT_EQ(readFile(copy), readFile(sample));
    // A roundtrip whose source does not load leaves no output file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.epm"))));
}

TEST(Cli, RoundtripKeepsRareAndInvalidBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("原.epm"));
    const QString copy = dir.filePath(QStringLiteral("副本.epm"));
    ASSERT_TRUE(writeFile(source, rawBytesProject()));
    const CliRun r = cli({QStringLiteral("roundtrip"), source, copy});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The same bytes, under the declaration of the code page its four-byte forms are in.
    QByteArray saved = rawBytesProject();
    // The only change expected is the declaration, from gb2312 to GB18030, because the file holds
    // four-byte forms.
    saved.replace(toGbk(declaration), toGbk(gb18030Declaration));
    EXPECT_EQ(readFile(copy), saved);
}

// A command that needs no window starts without the widget, multimedia and network libraries;
// a window command (handed on to the second program) and the usage still work through the same
// name, and the usage lists both kinds.
TEST(Cli, CommandsWithoutWindowLoadNoWindowLibraries)
{
    // LD_DEBUG=libs makes the dynamic loader report on standard error each library it initialises,
    // as a line containing "calling init:" followed by its path; those paths are collected.
    const auto loadedLibraries = [](const QStringList &args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VELUNAR_BIN_DIR "/velunar-cli"), args);
        // The result of the wait is not checked: a run that reports nothing yields an empty list,
        // which the assertion on the check run catches.
        p.waitForFinished(30000);
        QStringList loaded;
        for (const QString &line : QString::fromLocal8Bit(p.readAllStandardError()).split(u'\n'))
            if (line.contains(QStringLiteral("calling init:")))
                loaded.append(line.section(QStringLiteral("calling init:"), 1).trimmed());
        return loaded;
    };
    // Matches by substring, so a versioned file name such as one ending in .so.6 still counts as
    // the named library.
    const auto any = [](const QStringList &loaded, const QString &library) {
        return std::any_of(loaded.begin(), loaded.end(),
                           [&](const QString &path) { return path.contains(library); });
    };
    const QStringList check =
        loadedLibraries({QStringLiteral("check"), fixturePath(QStringLiteral("sample.epm"))});
    // Without this, an empty list would let every EXPECT_FALSE below pass without the probe having
    // seen anything.
    ASSERT_FALSE(check.isEmpty());
    for (const QString &library :
         {QStringLiteral("libQt6Widgets"), QStringLiteral("libQt6Multimedia"),
          QStringLiteral("libQt6Network")})
        EXPECT_FALSE(any(check, library)) << library.toStdString();
    // A project-file command loads Qt Core alone: not even the picture, video and archive
    // libraries the other commands without a window need.
    for (const QString &library :
         {QStringLiteral("libQt6Gui"), QStringLiteral("libavcodec"), QStringLiteral("libzip")})
        EXPECT_FALSE(any(check, library)) << library.toStdString();
    // A command without a window that needs more is handed on and still loads no widget library.
    const QStringList info =
        loadedLibraries({QStringLiteral("info"), fixturePath(QStringLiteral("sample.epm"))});
    // info needs the archive library, so it must show up here while the widget library still must
    // not.
    EXPECT_TRUE(any(info, QStringLiteral("libzip")));
    EXPECT_FALSE(any(info, QStringLiteral("libQt6Widgets")));
    // The probe sees them where they are loaded.
    EXPECT_TRUE(any(loadedLibraries({QStringLiteral("render")}), QStringLiteral("libQt6Widgets")));

    // The usage goes to standard error with exit code 0 and lists both command kinds.
    const CliRun usage = cli({QStringLiteral("--help")});
    EXPECT_EQ(usage.exitCode, 0);
    EXPECT_TRUE(usage.err.contains(QStringLiteral("velunar-cli check FILE")));
    EXPECT_TRUE(usage.err.contains(QStringLiteral("velunar-cli render FILE PAGE")));
    const CliRun unknown = cli({QStringLiteral("no-such-command")});
    // An unknown command exits with 2, apart from the 1 of a command that failed on its document.
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("unknown command 'no-such-command'")));
}
