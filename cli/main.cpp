#include "command.h"

#include <QCoreApplication>
#include <QTextStream>
#ifdef VELUNAR_CLI_LIGHT
#include <QFile>
#ifndef VELUNAR_CLI_CORE
#include <QGuiApplication>
#endif

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#else
#include <QApplication>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace velunar::cli {

static QList<Command> &registry()
{
    static QList<Command> list;
    return list;
}

void registerCommand(Command command)
{
    registry().append(std::move(command));
}

const QList<Command> &commands()
{
    return registry();
}

void printLine(const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void printError(const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

static void printUsage()
{
    printError(QStringLiteral("usage: velunar-cli COMMAND [ARGS...]"));
    QList<Command> sorted = commands();
    std::sort(sorted.begin(), sorted.end(),
              [](const Command &a, const Command &b) { return a.name < b.name; });
    for (const Command &c : sorted)
        printError(QStringLiteral("  velunar-cli %1 %2").arg(c.name, c.usage));
}

#ifdef VELUNAR_CLI_LIGHT
// This program holds only some of the commands and so loads fewer libraries: velunar-cli the
// project-file commands (no Qt Gui), velunar-cli-model also those that need no window (no widget,
// multimedia or network library). The next program beside it, which holds more of them and
// finally every command (and the full usage), takes over this process with the same arguments.
static int runOtherCommands(char *argv[])
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    QByteArray program;
    if (length > 0) {
        self[length] = '\0';
        program = QByteArray(self);
        program.truncate(program.lastIndexOf('/') + 1);
    }
    program += VELUNAR_CLI_NEXT;
    argv[0] = program.data();
    execv(program.constData(), argv);
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    printError(QStringLiteral("velunar-cli: cannot start %1 for '%2': %3")
                   .arg(QFile::decodeName(program), QString::fromLocal8Bit(argv[1]), reason));
    return 2;
}
#endif

#ifdef VELUNAR_CLI_LIGHT
namespace limits {
// The heap reserved in one step for reading a project: a 6 MB project's text and tree take about
// 40 MB.
inline constexpr size_t reservedHeapBytes = size_t(96) << 20;
} // namespace limits

// Reading a large project touches tens of megabytes of fresh heap, and faulting it in page by
// page cost more than the parsing itself. The heap grows in one step, large blocks (the file and
// its text) come from it too, and the kernel is asked to back it with huge pages. Nothing is
// touched before it is used, so a small command stays small.
static void reserveLargePageHeap()
{
    // Blocks below this come from the heap (32 MB is the most glibc takes).
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, int(limits::reservedHeapBytes));
    mallopt(M_TOP_PAD, int(limits::reservedHeapBytes));
    // A block the heap cannot hold yet grows it by the reserve at once.
    void *block = std::malloc(size_t(16) << 20);
    if (!block)
        return;
    const auto hugePage = uintptr_t(2) << 20;
    const auto from = (reinterpret_cast<uintptr_t>(block) + hugePage - 1) & ~(hugePage - 1);
    const auto top = reinterpret_cast<uintptr_t>(sbrk(0));
    if (top > from)
        madvise(reinterpret_cast<void *>(from), top - from, MADV_HUGEPAGE);
    std::free(block);
}
#endif

} // namespace velunar::cli

int main(int argc, char *argv[])
{
    using namespace velunar::cli;
#ifdef VELUNAR_CLI_LIGHT
    const bool known =
        argc > 1 && std::any_of(commands().begin(), commands().end(),
                                [&](const Command &c) { return c.name == QLatin1String(argv[1]); });
    if (argc > 1 && !known)
        return runOtherCommands(argv);
    if (argc < 2)
        return runOtherCommands(argv);
    reserveLargePageHeap();
#endif
    const bool gui =
        argc > 1 && std::any_of(commands().begin(), commands().end(), [&](const Command &c) {
            return c.needsGui && c.name == QLatin1String(argv[1]);
        });
    if (gui)
        qputenv("QT_QPA_PLATFORM", "offscreen");
#if defined(VELUNAR_CLI_CORE)
    using GuiApplication = QCoreApplication; // it holds no command that needs one
#elif defined(VELUNAR_CLI_LIGHT)
    using GuiApplication = QGuiApplication;
#else
    using GuiApplication = QApplication;
#endif
    const std::unique_ptr<QCoreApplication> application(gui ? new GuiApplication(argc, argv)
                                                            : new QCoreApplication(argc, argv));
    QCoreApplication &app = *application;
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") ||
        args.first() == QLatin1String("-h")) {
        printUsage();
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (const Command &c : commands()) {
        if (c.name != name)
            continue;
        if (args.size() < c.minArgs || args.size() > c.maxArgs) {
            printError(QStringLiteral("usage: velunar-cli %1 %2").arg(c.name, c.usage));
            return 2;
        }
        std::fflush(stdout);
        const int rc = c.run(args);
        std::fflush(stdout);
        return rc;
    }
    printError(QStringLiteral("velunar-cli: unknown command '%1'").arg(name));
    printUsage();
    return 2;
}
