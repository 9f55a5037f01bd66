#include "updaterenvironment.h"

#include "platform/paths.h"
#include "settings/settings.h"

#include <QCoreApplication>
#include <QProcess>

#if __has_include("platform/desktoplauncher.h")
#include "platform/desktoplauncher.h"
#define VELUNAR_HAS_DESKTOP_LAUNCHER 1
#endif

namespace velunar::updater {

UpdaterEnvironment UpdaterEnvironment::forThisProgram(ui::Prompter *prompter)
{
    UpdaterEnvironment env;
    env.programFolder = platform::programFolder();
    env.updateBase = settings::updateBaseUrl();
    env.downloadBase = settings::downloadBaseUrl();
    env.prompter = prompter;
    env.startProgram = [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments);
    };
#ifdef VELUNAR_HAS_DESKTOP_LAUNCHER
    env.createShortcut = [](const QString &linkName, const QString &target, const QString &icon) {
        return platform::createDesktopShortcut(linkName, target, QString(), icon, true, 1,
                                               QString(), QString());
    };
#endif
    env.exit = [](int code) { QCoreApplication::exit(code); };
    return env;
}

} // namespace velunar::updater
