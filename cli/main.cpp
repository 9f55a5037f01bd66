#include "command.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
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

} // namespace velunar::cli

int main(int argc, char *argv[])
{
    using namespace velunar::cli;
    const bool gui =
        argc > 1 && std::any_of(commands().begin(), commands().end(), [&](const Command &c) {
            return c.needsGui && c.name == QLatin1String(argv[1]);
        });
    if (gui)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> application(gui ? new QApplication(argc, argv)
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
