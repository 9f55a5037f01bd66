#pragma once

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
