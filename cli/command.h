#pragma once

#include <QStringList>

#include <functional>

namespace velunar::cli {

// One sub-command of velunar-cli. Each cli/*.cpp registers its commands at start-up with a
// static CommandRegistration, so adding a command never touches main().
struct Command {
    QString name;
    QString usage; // the arguments, e.g. "FILE PATH [ATTRIBUTE]"
    int minArgs = 0;
    int maxArgs = 0;
    std::function<int(const QStringList &args)> run; // exit code
    // Runs under a QApplication on the offscreen platform (media decoding needs Qt's GUI side;
    // nothing is shown). Others get a QCoreApplication.
    bool needsGui = false;
};

void registerCommand(Command command);
const QList<Command> &commands();

struct CommandRegistration {
    explicit CommandRegistration(Command command) { registerCommand(std::move(command)); }
};

// Output helpers: UTF-8 text with one newline; errors go to stderr.
void printLine(const QString &text);
void printError(const QString &text);

} // namespace velunar::cli
