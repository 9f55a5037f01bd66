#pragma once

#include <QString>

#include <csignal>

namespace velunar::platform {

// What a program leaves in the temporary folders when the session ends it with SIGTERM, SIGHUP
// or SIGINT outside its event loop: while the player unpacks a courseware or the editor
// writes its run folder, the signal removes every path registered here and then ends the
// process by that signal, as it would have ended without a handler. While an EndSignals
// object lives (the event loop runs), the signal ends the loop instead and the program's own
// exit path cleans up.
//
// The handler does nothing but system calls, as a signal handler must: the paths are kept in
// fixed storage and folders are removed with openat/getdents64/unlinkat, never following a
// link. A signal that reaches another thread is handed to the main thread, so the removal
// never races the thread that is still writing.
class EndCleanup {
public:
    // Installs the handler. Call it first thing in main(), on the main thread, before anything
    // is written. A signal the process was started with ignored stays ignored.
    static void install();

    // Registers `path` (a file or a folder tree) for as long as this object lives or until
    // reset(). An empty path registers nothing.
    explicit EndCleanup(const QString &path = QString());
    ~EndCleanup();
    EndCleanup(const EndCleanup &) = delete;
    EndCleanup &operator=(const EndCleanup &) = delete;

    void reset(const QString &path = QString());
    QString path() const { return m_path; }

    // Holds the end signals back on this thread while something is made and registered, so
    // a signal can never come between the two. The signal, if any, arrives when the hold ends.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        sigset_t m_old;
    };

private:
    int m_slot = -1;
    QString m_path;
};

} // namespace velunar::platform
