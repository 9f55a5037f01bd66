#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velunar::editor {

enum class Command {
    NewProject,
    OpenProject,
    SaveProject,
    SaveProjectAs,
    CloseProject,
    Exit,
    Edit,
    Preview,
    Music,
    PlayVideo,
    PlayFlash,
    DefaultBackground,
    SystemOptions,
    Package,
    PublishWeb,
    Help,
    About,
    Undo,
    Redo,
};

// What a command checks before it runs: nothing, an open project (checked here, with the
// common message), or its own check inside the routine that owns it.
enum class ProjectCheck { None, NeedsProject, OwnCheck };

struct CommandInfo {
    Command command;
    QString menuText;   // the hidden menu's item, empty for none
    int sideGroup = -1; // side menu position, -1 for none
    int sideItem = -1;
    ProjectCheck check = ProjectCheck::None;
};

// The command table: both routes (menus and side menu) end here.
const QList<CommandInfo> &commandTable();
const CommandInfo &commandInfo(Command command);
// The command behind a side-menu click; nullopt for a pair the table does not name.
std::optional<Command> commandForSideMenu(int group, int item);
std::optional<Command> commandForMenuText(const QString &menuText);

} // namespace velunar::editor
