#pragma once

#include "document/lesson.h"
#include "session/lessoncommand.h"
#include "version.h"

#include <QString>
#include <QUndoStack>

namespace velunar::ui {
class Prompter;
class ModalRunner;
class Clock;
class Screen;
} // namespace velunar::ui

namespace velunar::editor {

// The editor's program-wide state: one instance, owned by the application object and passed by
// reference. The page window adds its live-control state (component lists, selection, media
// players) in its own structures.
//
// Every change to the open lesson is a command on its undo stack; the project counts as
// modified while the stack is away from its clean state (the last save, New or Open).
struct EditorState {
    EditorState() { undoStack.setUndoLimit(limits::undoSteps); }

    // The open project; empty when none is open.
    document::Lesson lesson;
    QUndoStack undoStack;
    // Empty: no project; "新项目" + n: new and never saved; otherwise the project file's path.
    QString projectPath;
    int newProjectCounter = 0;
    int currentPage = 1;
    int pageCount = 0;
    qint64 lastPageTurnMs = 0;
    bool pageTurnAccepted = false; // the first page turn is always accepted
    QString runTempFolderName;     // bare name of the per-run folder with temp01.jpg ... temp12.jpg
    QString version = versionText();
    QString productId = QStringLiteral("velunarapp");

    // Seams, installed by the application object (production) or the test.
    ui::Prompter *prompter = nullptr;
    ui::ModalRunner *modalRunner = nullptr;
    ui::Clock *clock = nullptr;
    ui::Screen *screen = nullptr;

    bool hasProject() const { return !projectPath.isEmpty(); }
    // Unsaved changes exist.
    bool isModified() const { return !undoStack.isClean(); }
};

} // namespace velunar::editor
