/*
 * Produces names that nothing in a folder uses yet. Each name starts at ticks() plus a per-process
 * counter and steps up by one until lstat finds no entry of that name. ticks() reads an
 * installable source under a mutex and falls back to monotonic milliseconds.
 */
#include "tempnames.h"

#include "paths.h"

#include <QFile>

#include <atomic>
#include <ctime>
#include <mutex>
#include <sys/stat.h>

namespace velunar::platform {

namespace {

std::mutex &ticksMutex()
{
    static std::mutex m;
    return m;
}

std::function<std::uint64_t()> &ticksSource()
{
    static std::function<std::uint64_t()> source;
    return source;
}

std::uint64_t monotonicMilliseconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u;
}

std::uint64_t ticks()
{
    std::lock_guard lock(ticksMutex());
    return ticksSource() ? ticksSource()() : monotonicMilliseconds();
}

std::atomic<std::uint64_t> counter{0};

// lstat, so that a dangling link also counts as taken.
bool nameTaken(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

QString newTempName(const QString &folder)
{
    // The counter keeps two requests in the same millisecond apart: at tick 1000 they give 1001
    // and 1002, which are "3e9.tmp" and "3ea.tmp".
    std::uint64_t number = ticks() + ++counter;
    QString prefix = folder;
    // An empty folder leaves the path relative to the current directory.
    if (!prefix.isEmpty() && !prefix.endsWith(u'/'))
        prefix += u'/';
    for (;;) {
        const QString name = QString::number(number, 16) + QStringLiteral(".tmp");
        if (!nameTaken(prefix + name))
            return name;
        ++number;
    }
}

QString newTempPath()
{
    const QString folder = privateTempFolder();
    if (folder.isEmpty())
        return {};
    return folder + u'/' + newTempName(folder);
}

void setTempNameTicks(std::function<std::uint64_t()> source)
{
    std::lock_guard lock(ticksMutex());
    ticksSource() = std::move(source);
}

} // namespace velunar::platform
