/*
 * Checks the process helpers. runAndWait hands each argument to the program exactly as given and
 * returns its exit code. A program that cannot be started gives -1 from runAndWait and false from
 * startDetached. While a ScopedProcessLauncher holds a RecordingProcessLauncher, every call is
 * recorded with its program, arguments and wait flag, and nothing is started.
 */
#include "platform/process.h"
#include "platform_helper.h"

#include <QDir>
#include <QFile>

using namespace velunar::platform;

// Each test runs with HOME, TMPDIR and the XDG folders pointed at a fresh temporary root, so
// whatever the shell writes stays under root().
class ProcessTest : public IsolatedHomeTest {};

TEST_F(ProcessTest, ArgumentsReachTheProgramUntouchedByAnyShell)
{
    // A file whose name a shell would act on: blanks, quotes, ";", "$()", "*".
    const QString out = root() + QStringLiteral("/out $(touch pwned); 'x' \"y\" *.txt");
    // sh -c takes the first argument after the script as $0 and the rest as $@. Here out becomes
    // the output file, and "a b", "$HOME" and "`id`" are printed one per line. The fixed status 7
    // shows that the exit code comes back unchanged.
    const QString script = QStringLiteral("printf '%s\\n' \"$@\" > \"$0\"; exit 7");
    const int code = runAndWait(QStringLiteral("/bin/sh"),
                                {QStringLiteral("-c"), script, out, QStringLiteral("a b"),
                                 QStringLiteral("$HOME"), QStringLiteral("`id`")});
    EXPECT_EQ(code, 7);
    EXPECT_EQ(readAll(out), QByteArray("a b\n$HOME\n`id`\n"));
    // If any layer had passed the name through a shell, the $(touch pwned) inside it would have
    // made a file named pwned in the working folder or in root().
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + QStringLiteral("/pwned")));
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("/pwned")));

    EXPECT_EQ(runAndWait(root() + QStringLiteral("/no such program"), {}), -1);
    EXPECT_FALSE(startDetached(root() + QStringLiteral("/no such program"), {}));
}

TEST_F(ProcessTest, RecordingLauncherCatchesOpenWithDesktop)
{
    RecordingProcessLauncher recorder;
    // While scoped lives, the helpers call recorder. It records each call and answers with its
    // startResult and exitCode fields.
    ScopedProcessLauncher scoped(&recorder);

    EXPECT_TRUE(openWithDesktop(root() + QStringLiteral("/课件 输出; rm -rf ~")));
    EXPECT_TRUE(openWithDesktop(QStringLiteral("-rf")));
    EXPECT_TRUE(openWithDesktop(QStringLiteral("https://example.org/a b?x=1")));
    recorder.startResult = false;
    EXPECT_FALSE(openWithDesktop(QStringLiteral("/x")));
    // An empty target returns false without reaching the launcher. That is why only five calls are
    // recorded: four opens and the one run.
    EXPECT_FALSE(openWithDesktop(QString()));
    recorder.exitCode = 3;
    EXPECT_EQ(runAndWait(QStringLiteral("lessonview"), {QStringLiteral("a.epm")}), 3);

    ASSERT_EQ(recorder.calls.size(), 5);
    const QStringList expectedArgs[] = {
        {root() + QStringLiteral("/课件 输出; rm -rf ~")},
        {QDir::currentPath() + QStringLiteral("/-rf")}, // not an option of xdg-open
        {QStringLiteral("https://example.org/a b?x=1")},
        {QStringLiteral("/x")},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(recorder.calls[i].program, QStringLiteral("xdg-open"));
        EXPECT_EQ(recorder.calls[i].args, expectedArgs[i]);
        // Opening with the desktop starts xdg-open without waiting; only the runAndWait call at
        // index 4 is marked as waited.
        EXPECT_FALSE(recorder.calls[i].waited);
    }
    EXPECT_TRUE(recorder.calls[4].waited);
    EXPECT_EQ(recorder.calls[4].args, QStringList{QStringLiteral("a.epm")});
}
