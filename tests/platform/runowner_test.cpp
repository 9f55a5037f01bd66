#include "platform/fileops.h"
#include "platform/paths.h"
#include "platform/runowner.h"
#include "platform/shortpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace velunar::platform;

namespace {

// The id of a process that has ended (a child that was waited for).
qint64 endedProcessId()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ownerText(qint64 pid, quint64 startTime)
{
    return QByteArray::number(pid) + ' ' + QByteArray::number(startTime) + ' ' +
           QFile::symLinkTarget(QStringLiteral("/proc/self/ns/pid")).section(u'/', -1).toLatin1() +
           '\n';
}

} // namespace

// At start only the folders of runs that have ended go: a run that still lives, a folder with
// no owner file (a run still starting, or not ours), a link to an ended run's folder and
// whatever such a folder links to stay.
TEST(RunOwner, RemovesOnlyTheFoldersOfEndedRuns)
{
    QTemporaryDir dir;
    const QString temp = dir.filePath(QStringLiteral("temp"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(temp) && QDir().mkpath(outside));
    ASSERT_TRUE(write(outside + QStringLiteral("/keep.txt"), "keep"));
    const qint64 ended = endedProcessId();
    const qint64 self = ::getpid();
    const quint64 started = processStartTime(self);
    ASSERT_NE(started, 0u);

    struct Case {
        const char *name;
        QByteArray owner; // empty: no owner file
        bool removed;
    };
    const Case cases[] = {
        {"lessonview-ended", ownerText(ended, 0), true},
        {"editor-ended", ownerText(ended, 12345), true},
        {"lessonview-live", ownerText(self, started), false},
        // The id lives on in a process that started later: the run itself has ended.
        {"lessonview-reused-id", ownerText(self, started + 1), true},
        {"lessonview-no-owner", QByteArray(), false},
        {"lessonview-garbage", "not an owner\n", false},
        // An ended run of another process-id space (a container sharing the folder).
        {"lessonview-container", QByteArray::number(ended) + " 1 pid:[1]\n", false},
    };
    for (const Case &c : cases) {
        const QString folder = temp + u'/' + QLatin1String(c.name);
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/item/图片")));
        ASSERT_TRUE(write(folder + QStringLiteral("/item/图片/a.jpg"), "JPEG"));
        if (!c.owner.isEmpty())
            ASSERT_TRUE(write(folder + u'/' + runOwnerFileName(), c.owner));
    }
    // An ended run's folder holding a link out, and a link to an ended run's folder elsewhere.
    ASSERT_EQ(
        ::symlink(QFile::encodeName(outside).constData(),
                  QFile::encodeName(temp + QStringLiteral("/lessonview-ended/out")).constData()),
        0);
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere-run"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(write(elsewhere + u'/' + runOwnerFileName(), ownerText(ended, 0)));
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(),
                        QFile::encodeName(temp + QStringLiteral("/lessonview-link")).constData()),
              0);

    QStringList removed = removeEndedRunFolders(temp);
    removed.sort();
    QStringList expected;
    for (const Case &c : cases) {
        EXPECT_EQ(QFileInfo::exists(temp + u'/' + QLatin1String(c.name)), !c.removed) << c.name;
        if (c.removed)
            expected.append(QLatin1String(c.name));
    }
    expected.sort();
    EXPECT_EQ(removed, expected);
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + u'/' + runOwnerFileName()));
    EXPECT_TRUE(QFileInfo(temp + QStringLiteral("/lessonview-link")).isSymLink());
}

// A folder this process marks is its own while it runs; its owner file says so.
TEST(RunOwner, AMarkedFolderStaysWhileItsRunLives)
{
    QTemporaryDir dir;
    const QString run = dir.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(run));
    ASSERT_TRUE(markRunFolder(run));
    EXPECT_FALSE(markRunFolder(run)); // the owner file is made new, never replaced
    EXPECT_TRUE(removeEndedRunFolders(dir.path()).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(run));
    EXPECT_TRUE(runIsAlive(::getpid(), processStartTime(::getpid())));
    EXPECT_FALSE(runIsAlive(endedProcessId(), 0));

    // A process that ended and was not reaped yet (a killed editor whose parent does not wait)
    // has ended too, though its id is still taken.
    const pid_t zombie = ::fork();
    if (zombie == 0)
        ::_exit(0);
    const quint64 zombieStarted = processStartTime(zombie);
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        ended = !runIsAlive(zombie, zombieStarted);
        if (!ended)
            ::usleep(10000);
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(processStartTime(zombie), zombieStarted); // the id was still in use
    ::waitpid(zombie, nullptr, 0);
}

// The short-path links of a process live in its own marked folder inside "links"; at exit they
// go with the "links" folder.
TEST(RunOwner, ShortPathLinksGoAtExit)
{
    QTemporaryDir dir;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    const QString file = dir.filePath(QStringLiteral("my song.mp3"));
    ASSERT_TRUE(write(file, "ID3"));
    const std::optional<QString> link = shortPath(file);
    ASSERT_TRUE(link.has_value());
    const QString links = privateTempFolder() + QStringLiteral("/links");
    EXPECT_TRUE(link->startsWith(links + u'/'));
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(*link).path() + u'/' + runOwnerFileName()));

    removeShortPathLinks();
    EXPECT_FALSE(QFileInfo(*link).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(links));
    EXPECT_TRUE(QFileInfo::exists(file));
    // Used again after that, the links come back.
    const std::optional<QString> again = shortPath(file);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(QFileInfo(*again).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
    removeShortPathLinks();
    qputenv("TMPDIR", oldTmp);
}
