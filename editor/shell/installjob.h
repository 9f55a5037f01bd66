#pragma once

#include "version.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QThread;

namespace velunar::editor {

struct EditorState;

// The installation job: records the installation in the shared install-info file, writes the
// updater program, its icon and the updater info file next to the editor, and puts a launcher
// for the editor on the desktop. It runs once per start on its own thread and only touches
// files; every step ignores the failure of the others.
class InstallJob : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        QString programFolder;
        // The folder of the editor's program file when it is not the program folder (a copy the
        // package manager installed keeps its files in the per-user place); empty: the same.
        QString editorFolder;
        QString sharedInstallInfoFile;
        QString productId = QStringLiteral("velunarapp");
        QString productName = QStringLiteral("Velunar");
        QString version = versionText();
        // The carried files, asked for on the job's thread.
        std::function<QByteArray()> updaterProgram;
        std::function<QByteArray()> icon;
        // The desktop launcher routine; unset: no launcher.
        std::function<bool(const QString &linkName, const QString &targetPath,
                           const QString &iconLocation)>
            createShortcut;

        // This editor: the program folder, the shared install-info file, the product identity
        // from the state, and the platform's launcher routine. The carried files are left for
        // the caller to set.
        static Inputs forThisEditor(const EditorState &state);
    };

    explicit InstallJob(Inputs inputs, QObject *parent = nullptr);
    // Waits for a job still writing, so no file is left half done by the end of the process.
    ~InstallJob() override;

    // Runs the job on a new thread; finished() is emitted on this object's thread.
    void start();
    bool wait(int timeoutMs);

    // The steps themselves, on the calling thread.
    static void run(const Inputs &inputs);

signals:
    void finished();

private:
    Inputs m_inputs;
    QThread *m_thread = nullptr;
};

} // namespace velunar::editor
