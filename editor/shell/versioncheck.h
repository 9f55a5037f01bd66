#pragma once

#include "platform/httpclient.h"
#include "version.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>

class QLabel;
class QThread;

namespace velunar::ui {
class Prompter;
}

namespace velunar::editor {

struct EditorState;

// The version check: fetches the latest version text from the update host on its own thread and
// hands it to the interface thread, which shows it in the latest-version label. When it differs
// from the running version the user is told after a short wait, asked to save unsaved work, and
// the updater is started before the editor ends. Without a usable answer from the host (no
// network, an error status, an empty body or a page that is no version text) the label keeps
// "无网络" and the editor runs on. An installed copy only tells the user that a newer version
// exists.
class VersionCheck : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        NoVersion,       // nothing usable fetched
        UpToDate,        // the running version is the latest
        UpdateStarted,   // the updater was started and the editor asked to end
        UpdateDeclined,  // the user cancelled the save question: no update this time
        UpdateAnnounced, // a copy the package manager installed: the user was told, no more
    };
    Q_ENUM(Outcome)

    // What a copy the package manager installed shows for a newer version.
    static QString packageUpdateText(const QString &latest);

    struct Inputs {
        QUrl versionFileUrl;
        QString runningVersion = versionText();
        QString updaterProgram; // full path of the updater
        // False for a copy the package manager installed: its files are the package manager's,
        // so a newer version is only announced and the editor runs on; the package manager
        // brings the update.
        bool selfUpdate = true;
        int fetchTimeoutMs = platform::limits::fetchInactivityMs;
        // A host that trickles its answer is given up after this, whatever its pace.
        int fetchTotalMs = platform::limits::fetchTotalMs;
        int waitBeforeTellingMs = 2000;

        // This editor: the version file on the update host of the settings file, and the
        // updater next to the editor.
        static Inputs forThisEditor(const EditorState &state);
    };

    struct Hooks {
        ui::Prompter *prompter = nullptr;
        // Asks whether to save unsaved changes and saves on Yes. False: the user cancelled (or
        // the save failed), so the editor must not end. Unset: nothing to save.
        std::function<bool()> saveChangesBeforeEnd;
        // Unset: a detached start without a shell.
        std::function<bool(const QString &program, const QStringList &arguments)> startProgram;
        // Unset: the application's event loops end with the code.
        std::function<void(int exitCode)> endProcess;
        // Calls back after ms while the interface stays responsive. Unset: a single-shot timer.
        std::function<void(int ms, std::function<void()> then)> wait;
    };

    VersionCheck(QLabel *latestVersionLabel, Inputs inputs, Hooks hooks, QObject *parent = nullptr);
    // Stops a fetch still running and waits for its thread.
    ~VersionCheck() override;

    // Starts the fetch on a new thread.
    void start();

signals:
    void finished(velunar::editor::VersionCheck::Outcome outcome);
    // Carries the fetched body from the worker to this object's thread.
    void fetched(const QByteArray &body, bool ok);

private:
    void onFetched(const QByteArray &body, bool ok);
    void tellAndUpdate();
    void announce(const QString &latest);
    void finish(Outcome outcome);

    QPointer<QLabel> m_label;
    Inputs m_inputs;
    Hooks m_hooks;
    QThread *m_thread = nullptr;
    std::atomic_bool m_stopping = false;
    bool m_done = false;
};

} // namespace velunar::editor
