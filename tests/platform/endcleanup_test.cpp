// An end signal outside the event loop removes what a run registered and ends the process by
// that signal. Each case runs in a child process that is really signalled.

#include "platform/endcleanup.h"
#include "platform_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using velunar::platform::EndCleanup;

namespace {

// Writes files into `folder` without end, as an unpacking run does, recreating the folder
// should it vanish; a run that is never signalled gives up after a while.
[[noreturn]] void keepUnpacking(const QString &folder)
{
    // The 50 names are rewritten in turn, so the folder stays small. The loop bound stops a child
    // that the signal never reaches, and _exit(3) marks that outcome with a code no case expects.
    for (int i = 0; i < 200000; ++i) {
        QDir().mkpath(folder + QStringLiteral("/图片"));
        QFile file(folder + QStringLiteral("/图片/%1.jpg").arg(i % 50));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(512, 'x'));
    }
    ::_exit(3);
}

// How the child ended: by a signal, with its number, or by exiting, with its code. The code stays
// -1 when a signal killed the child.
struct ChildEnd {
    bool signalled = false;
    int signal = 0;
    int code = -1;
};

ChildEnd runChild(const std::function<void()> &child)
{
    // fork gives each case its own process, so the signal ends only the child. The child leaves
    // through _exit, which skips the exit handlers it inherited from the test program.
    const pid_t pid = ::fork();
    if (pid == 0) {
        child();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ChildEnd end;
    end.signalled = WIFSIGNALED(status);
    end.signal = end.signalled ? WTERMSIG(status) : 0;
    end.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

} // namespace

class EndCleanupTest : public IsolatedHomeTest {};

TEST_F(EndCleanupTest, SignalRemovesEverythingRegisteredAndEndsTheProcess)
{
    const QString outside = root() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(writeAll(outside + QStringLiteral("/keep.txt"), "keep"));
    const QString run = root() + QStringLiteral("/lessonview-abc123");
    const QString configuration = root() + QStringLiteral("/1a2b.tmp");
    const QString unrelated = root() + QStringLiteral("/other-run.tmp");

    const struct {
        const char *name;
        int signal;
        std::function<void()> child;
        bool removed;
    } cases[] = {
        {"SIGTERM on the main thread while it writes", SIGTERM,
         [&] {
             // The two guards register the run folder and the configuration file, and the signal
             // arrives while both are alive, so both must be removed.
             EndCleanup::install();
             const EndCleanup runFolder(run);
             const EndCleanup block(configuration);
             ::kill(::getpid(), SIGTERM);
             // Keeps writing into the run folder and recreating it, so removal races with new
             // files. The case passes only if the folder is gone once the child ends.
             keepUnpacking(run);
         },
         true},
        {"SIGHUP taken by another thread is handed to the main thread", SIGHUP,
         [&] {
             EndCleanup::install();
             const EndCleanup runFolder(run);
             const EndCleanup block(configuration);
             // raise on a detached thread delivers SIGHUP to that thread. The child must still die
             // by SIGHUP with everything removed.
             std::thread([] { ::raise(SIGHUP); }).detach();
             keepUnpacking(run);
         },
         true},
        {"SIGINT held back while the folder is made and registered", SIGINT,
         [&] {
             EndCleanup::install();
             EndCleanup runFolder;
             EndCleanup block;
             {
                 // The signal sent under the Hold must not act until the hold ends. By then the
                 // folder exists and both guards name their paths, so the delayed signal removes
                 // both.
                 const EndCleanup::Hold hold;
                 ::kill(::getpid(), SIGINT);
                 QDir().mkpath(run + QStringLiteral("/item"));
                 runFolder.reset(run);
                 block.reset(configuration);
             }
             keepUnpacking(run);
         },
         true},
        {"an ignored signal stays ignored", SIGHUP,
         [&] {
             // SIG_IGN is set before install. raise then returns, the lambda ends, and runChild's
             // _exit(0) gives the exit code 0 this case expects.
             std::signal(SIGHUP, SIG_IGN);
             EndCleanup::install();
             const EndCleanup runFolder(run);
             ::raise(SIGHUP);
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the same tree: a real file, links to a folder and to a file outside
        // the run, a 4 KiB configuration file and an unrelated file. Removal must take the links
        // themselves without touching what they point to.
        ASSERT_TRUE(QDir().mkpath(run + QStringLiteral("/item/音乐")));
        ASSERT_TRUE(writeAll(run + QStringLiteral("/item/音乐/歌.mp3"), "song"));
        ASSERT_TRUE(QFile::link(outside, run + QStringLiteral("/item/文档")));
        ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep.txt"),
                                run + QStringLiteral("/item/link.txt")));
        ASSERT_TRUE(writeAll(configuration, QByteArray(4096, 'c')));
        ASSERT_TRUE(writeAll(unrelated, "another run's"));

        const ChildEnd end = runChild(c.child);
        if (c.removed) {
            EXPECT_TRUE(end.signalled);
            EXPECT_EQ(end.signal, c.signal);
        } else {
            EXPECT_EQ(end.code, 0);
        }
        EXPECT_EQ(QFileInfo::exists(run), !c.removed);
        EXPECT_EQ(QFileInfo::exists(configuration), !c.removed);
        // Nothing else goes: not another run's file, not what a link points at.
        EXPECT_TRUE(QFileInfo::exists(unrelated));
        EXPECT_EQ(readAll(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));
        // Clears whatever survived so the next case starts from nothing. QFile::link fails if the
        // link names still exist.
        QDir(run).removeRecursively();
        QFile::remove(configuration);
    }
}

TEST_F(EndCleanupTest, UnregisteredPathsStay)
{
    const QString run = root() + QStringLiteral("/finished-run");
    ASSERT_TRUE(QDir().mkpath(run));
    const ChildEnd end = runChild([&] {
        EndCleanup::install();
        {
            const EndCleanup finished(run); // the run ended normally and let go of its folder
        }
        ::raise(SIGTERM);
    });
    EXPECT_TRUE(end.signalled);
    EXPECT_EQ(end.signal, SIGTERM);
    // The guard's lifetime ended before the signal, so the folder it named is no longer registered
    // and survives.
    EXPECT_TRUE(QFileInfo(run).isDir());
}
