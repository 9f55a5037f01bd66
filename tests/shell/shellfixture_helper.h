#pragma once

// A started editor on temporary folders: the program folder, the temporary folder and the XDG
// folders point into one scratch folder, the prompts and modal windows are scripted, the screen
// has a fixed size, and the Exit command records its exit code instead of ending the test.

#include "shell/application.h"
#include "shell/mainwindow.h"
#include "ui/fixedscreen.h"
#include "ui/manualclock.h"
#include "ui/scriptedmodalrunner.h"
#include "ui/scriptedprompter.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace velunar::shelltest {

// Points TMPDIR, the XDG folders and the program folder into a fresh scratch folder.
class ScratchFolders {
public:
    ScratchFolders();
    ~ScratchFolders();
    QString root() const { return m_dir.path(); }
    QString programFolder() const { return m_dir.path() + QStringLiteral("/program"); }

private:
    QTemporaryDir m_dir;
};

class EditorFixture {
public:
    explicit EditorFixture(QSize screen = QSize(1024, 768));

    // Runs the start-up sequence and shows the window; false when start-up refused.
    bool start();

    editor::Application &app() { return *m_app; }
    editor::MainWindow &window() { return m_app->mainWindow(); }
    editor::EditorState &state() { return m_app->state(); }
    QString runTempFolder() const;

    ScratchFolders folders;
    ui::ScriptedPrompter prompter;
    ui::ScriptedModalRunner runner;
    ui::ManualClock clock;
    ui::FixedScreen screen;
    std::optional<int> exitCode;
    int packagingOpened = 0;
    int viewerOpened = 0;

private:
    std::unique_ptr<editor::Application> m_app;
};

// Makes one undoable change of the open lesson (a lesson with one page is opened when there is
// none), so the project counts as modified.
void markModified(editor::EditorState &state);

} // namespace velunar::shelltest
