/*
 * Reads what the launcher passes the player through environment variables. The runtime folder and
 * program file are each accepted only as an absolute path to an existing folder or file, and are
 * otherwise empty. childEnvironment undoes the launcher's overrides for child processes by
 * restoring or removing each listed variable, then drops the bookkeeping variables.
 */
#include "carriedruntime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace velunar::platform {

namespace {

const char kSavedPrefix[] = "VELUNAR_RUNTIME_SAVED_";

} // namespace

QString CarriedRuntime::folder()
{
    const QString dir = qEnvironmentVariable("VELUNAR_RUNTIME_DIR");
    return QDir::isAbsolutePath(dir) && QFileInfo(dir).isDir() ? dir : QString();
}

QString CarriedRuntime::programFile()
{
    const QString file = qEnvironmentVariable("VELUNAR_PROGRAM_FILE");
    return QDir::isAbsolutePath(file) && QFileInfo(file).isFile() ? file : QString();
}

void CarriedRuntime::useRuntimePlugins()
{
    const QString runtime = folder();
    if (!runtime.isEmpty())
        QCoreApplication::setLibraryPaths({runtime + QStringLiteral("/plugins")});
}

QProcessEnvironment CarriedRuntime::childEnvironment(const QProcessEnvironment &current)
{
    QProcessEnvironment env = current;
    const QStringList names =
        env.value(QStringLiteral("VELUNAR_RUNTIME_VARS")).split(u' ', Qt::SkipEmptyParts);
    for (const QString &name : names) {
        // VELUNAR_RUNTIME_SAVED_<name> holds the value the variable had before the launcher set
        // it; without one the variable did not exist before, so it is removed.
        const QString saved = QLatin1String(kSavedPrefix) + name;
        if (env.contains(saved))
            env.insert(name, env.value(saved));
        else
            env.remove(name);
    }
    for (const QString &key : env.keys()) {
        if (key.startsWith(QLatin1String(kSavedPrefix)))
            env.remove(key);
    }
    env.remove(QStringLiteral("VELUNAR_RUNTIME_VARS"));
    return env;
}

} // namespace velunar::platform
