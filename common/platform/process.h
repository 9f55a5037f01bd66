#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velunar::platform {

// Starts programs. The program and every argument go to the new process as they are, one
// argument each: no shell ever sees them, so blanks or shell characters in a path cannot change
// what runs.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Starts the program and returns at once; true when it started.
    virtual bool startDetached(const QString &program, const QStringList &args,
                               const QString &workingDirectory) = 0;
    // Starts the program and waits for it to end; its exit code, or -1 when it could not be
    // started or crashed.
    virtual int runAndWait(const QString &program, const QStringList &args,
                           const QString &workingDirectory) = 0;
};

// The launcher in use: the system one unless a test installed another.
ProcessLauncher &processLauncher();
// Installs a launcher (nullptr: the system one again). The caller keeps ownership.
void setProcessLauncher(ProcessLauncher *launcher);

// Installs a launcher for the life of a scope, e.g. a test.
class ScopedProcessLauncher {
public:
    explicit ScopedProcessLauncher(ProcessLauncher *launcher) { setProcessLauncher(launcher); }
    ~ScopedProcessLauncher() { setProcessLauncher(nullptr); }
    ScopedProcessLauncher(const ScopedProcessLauncher &) = delete;
    ScopedProcessLauncher &operator=(const ScopedProcessLauncher &) = delete;
};

// A launcher that starts nothing: it records each call and answers as told.
class RecordingProcessLauncher : public ProcessLauncher {
public:
    struct Call {
        bool waited = false;
        QString program;
        QStringList args;
        QString workingDirectory;
    };

    bool startDetached(const QString &program, const QStringList &args,
                       const QString &workingDirectory) override;
    int runAndWait(const QString &program, const QStringList &args,
                   const QString &workingDirectory) override;

    QList<Call> calls;
    bool startResult = true; // answer of startDetached
    int exitCode = 0;        // answer of runAndWait
};

// Through processLauncher(); the working directory is the current one.
bool startDetached(const QString &program, const QStringList &args);
int runAndWait(const QString &program, const QStringList &args);

// Opens a file or folder with the desktop's default application (xdg-open). A local path is
// passed as one absolute argument, so a name starting with "-" is not read as an option; a URL
// with a scheme ("https://...") is passed as it is. Returns whether xdg-open started.
bool openWithDesktop(const QString &pathOrUrl);

} // namespace velunar::platform
