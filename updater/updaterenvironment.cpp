/*
 * Builds the environment for the running updater: folder, hosts, release key and size cap come
 * from the platform and settings, and the system actions become lambdas over platform routines.
 */
#include "updaterenvironment.h"

#include "platform/desktoplauncher.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "settings/updatechannel.h"

#include <QCoreApplication>

namespace velunar::updater {

UpdaterEnvironment UpdaterEnvironment::forThisProgram(ui::Prompter *prompter)
{
    UpdaterEnvironment env;
    env.programFolder = platform::programFolder();
    env.updateBase = settings::updateBaseAddress();
    env.downloadBase = settings::downloadBaseAddress();
    env.releaseKey = settings::releaseKeyText();
    // The settings reader gets the 256 MiB default cap to fall back on.
    env.maxProgramBytes = settings::maxProgramBytes(limits::defaultMaxProgramBytes);
    env.prompter = prompter;
    env.startProgram = [](const QString &program, const QStringList &arguments) {
        return platform::startDetached(program, arguments);
    };
    env.createShortcut = [](const QString &linkName, const QString &target, const QString &icon) {
        // Only link name, target and icon vary; the other arguments are fixed for every launcher.
        return platform::createDesktopShortcut(linkName, target, QString(), icon, true, 1,
                                               QString(), QString());
    };
    // Ends the Qt event loop, so exec() returns this code.
    env.exit = [](int code) { QCoreApplication::exit(code); };
    return env;
}

} // namespace velunar::updater
