#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

namespace velunar::ui {
class Prompter;
}

namespace velunar::updater {

// Limits of the updater's transfers. Each fetch from the update host and the download each have
// an overall limit besides the inactivity limit, so a server that trickles can hold the updater
// only so long; the program may not grow past a size cap ("更新大小上限" in the settings file).
namespace limits {
inline constexpr int fetchInactivityMs = 10000;
inline constexpr int fetchTotalMs = 20000;
inline constexpr int downloadInactivityMs = 30000;
inline constexpr int downloadTotalMs = 60 * 60 * 1000;
inline constexpr qint64 defaultMaxProgramBytes = qint64(256) * 1024 * 1024;
} // namespace limits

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
    int fetchTimeoutMs = limits::fetchInactivityMs;
    int fetchTotalMs = limits::fetchTotalMs;
    int downloadTimeoutMs = limits::downloadInactivityMs;
    int downloadTotalMs = limits::downloadTotalMs;
    qint64 maxProgramBytes = limits::defaultMaxProgramBytes;
    // The public key that must have signed a release (base64 text; see releasesignature.h).
    QString releaseKey;
    int refreshIntervalMs = 200;

    // The running updater: its own folder, the hosts, the release key and the size cap from the
    // settings file there, detached program starts without a shell, the desktop launcher
    // routine, and the end of the event loop.
    static UpdaterEnvironment forThisProgram(ui::Prompter *prompter);
};

} // namespace velunar::updater
