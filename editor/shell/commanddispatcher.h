#pragma once

#include "shell/commands.h"

#include <QHash>

#include <functional>

namespace velunar::editor {

struct EditorState;

// Runs commands from both routes: checks the command's precondition, then calls the routine
// installed for it. A command without a routine (its window is not part of the editor yet) does
// nothing; a side-menu pair outside the table is ignored.
class CommandDispatcher {
public:
    using Routine = std::function<void()>;

    explicit CommandDispatcher(EditorState &state);

    void setRoutine(Command command, Routine routine);
    bool hasRoutine(Command command) const;

    void run(Command command);
    void runSideMenu(int group, int item);

private:
    EditorState &m_state;
    QHash<int, Routine> m_routines;
};

// The message shown by a command that needs an open project when none is open.
QString noProjectMessage();

} // namespace velunar::editor
