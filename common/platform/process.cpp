/*
 * Routes every program launch through one replaceable ProcessLauncher: processLauncher() returns
 * the launcher stored by setProcessLauncher, or the private system launcher when none is stored.
 * The system launcher builds a QProcess from the program, its argument list and
 * CarriedRuntime::childEnvironment(). startDetached lets that process run on, while runAndWait
 * shares this process's console with it and blocks until it ends. The free functions pass an empty
 * working directory. RecordingProcessLauncher only appends each call to its list and returns its
 * configured answer.
 */
#include "process.h"

#include "carriedruntime.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <atomic>

namespace velunar::platform {

namespace {

class SystemProcessLauncher : public ProcessLauncher {
public:
    bool startDetached(const QString &program, const QStringList &args,
                       const QString &workingDirectory) override
    {
        if (program.isEmpty())
            return false;
        QProcess process;
        process.setProgram(program);
        process.setArguments(args);
        process.setWorkingDirectory(workingDirectory);
        process.setProcessEnvironment(CarriedRuntime::childEnvironment());
        return process.startDetached();
    }

    int runAndWait(const QString &program, const QStringList &args,
                   const QString &workingDirectory) override
    {
        if (program.isEmpty())
            return -1;
        QProcess process;
        process.setProgram(program);
        process.setArguments(args);
        process.setProcessEnvironment(CarriedRuntime::childEnvironment());
        if (!workingDirectory.isEmpty())
            process.setWorkingDirectory(workingDirectory);
        // Output and errors go straight to this process's console and input comes from its stdin,
        // so an interactive program stays usable while runAndWait blocks.
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.setInputChannelMode(QProcess::ForwardedInputChannel);
        process.start();
        if (!process.waitForStarted(-1))
            return -1;
        process.waitForFinished(-1);
        // An exit code means nothing after a crash, so a crashed program reports -1 like one that
        // never started.
        if (process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }
};

SystemProcessLauncher &systemLauncher()
{
    static SystemProcessLauncher launcher;
    return launcher;
}

// Atomic so that one thread can swap the pointer while another reads it; it never owns the
// launcher it points to.
std::atomic<ProcessLauncher *> installedLauncher{nullptr};

bool isUrl(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+://"));
    return scheme.match(text).hasMatch();
}

} // namespace

ProcessLauncher &processLauncher()
{
    ProcessLauncher *launcher = installedLauncher.load();
    return launcher ? *launcher : systemLauncher();
}

void setProcessLauncher(ProcessLauncher *launcher)
{
    installedLauncher.store(launcher);
}

bool RecordingProcessLauncher::startDetached(const QString &program, const QStringList &args,
                                             const QString &workingDirectory)
{
    calls.append({false, program, args, workingDirectory});
    return startResult;
}

int RecordingProcessLauncher::runAndWait(const QString &program, const QStringList &args,
                                         const QString &workingDirectory)
{
    calls.append({true, program, args, workingDirectory});
    return exitCode;
}

bool startDetached(const QString &program, const QStringList &args)
{
    return processLauncher().startDetached(program, args, QString());
}

int runAndWait(const QString &program, const QStringList &args)
{
    return processLauncher().runAndWait(program, args, QString());
}

bool openWithDesktop(const QString &pathOrUrl)
{
    if (pathOrUrl.isEmpty())
        return false;
    // A relative path such as "-x.txt" becomes "/current/dir/-x.txt", which xdg-open cannot take
    // for an option.
    const QString argument = isUrl(pathOrUrl) ? pathOrUrl : QFileInfo(pathOrUrl).absoluteFilePath();
    return processLauncher().startDetached(QStringLiteral("xdg-open"), {argument}, QString());
}

} // namespace velunar::platform
