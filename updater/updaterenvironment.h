#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace velunar::ui {
class Prompter;
}

namespace velunar::updater {

// Everything the updater takes from outside: where it lives, the two hosts, the prompter, and
// the steps that act on the system (starting a program, making the desktop launcher, ending the
// process), so tests can run the whole updater inside the test process.
struct UpdaterEnvironment {
    QString programFolder;
    QString updateBase;   // e.g. "http://127.0.0.1:8080", no trailing "/"
    QString downloadBase; // likewise
    ui::Prompter *prompter = nullptr;
    std::function<bool(const QString &program, const QStringList &arguments)> startProgram;
    std::function<bool(const QString &linkName, const QString &targetPath,
                       const QString &iconLocation)>
        createShortcut;
    std::function<void(int exitCode)> exit;
    int fetchTimeoutMs = 10000;
    int downloadTimeoutMs = 30000;
    int refreshIntervalMs = 200;

    // The running updater: its own folder, the hosts from the settings file there, detached
    // program starts without a shell, the desktop launcher routine, and the end of the event loop.
    static UpdaterEnvironment forThisProgram(ui::Prompter *prompter);
};

} // namespace velunar::updater
