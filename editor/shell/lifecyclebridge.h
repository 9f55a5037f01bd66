#pragma once

#include <QString>

#include <functional>

namespace velunar::editor {

struct EditorState;
class MainWindowView;

// The project commands and the settings dialogs the main window's command table calls.
struct ProjectRoutines {
    std::function<void()> newProject;
    std::function<void()> openProject;
    std::function<void()> saveProject;
    std::function<void()> saveProjectAs;
    std::function<void()> closeProject;
    std::function<void()> systemOptions;
    std::function<void()> defaultBackground;
    // Opens a named project file after the save prompt; false when nothing was opened.
    std::function<bool(const QString &)> openProjectFile;
    // Opens a recovery file as modified under its original path; false when nothing was opened.
    std::function<bool(const QString &, const QString &)> openRecovered;
    // The Save operation: false means the calling command stops.
    std::function<bool()> saveOperation;
    // The exit sequence's question (Yes/No/Cancel) with its save: false means stay running.
    std::function<bool()> exitSavePrompt;
    // What the project option starts after New and Open.
    std::function<void(std::function<void()>)> setOpenPageWindow;
    std::function<void(std::function<void()>)> setStartPreview;
};

ProjectRoutines projectRoutines(EditorState &state, MainWindowView &view);

} // namespace velunar::editor
