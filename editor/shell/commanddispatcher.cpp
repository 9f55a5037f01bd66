/*
 * Runs a command for either input route. run first applies the table's precondition: a
 * NeedsProject command with no open project shows the common message through the state's prompter
 * and stops. Otherwise it calls the routine stored for the command, if there is one.
 */
#include "shell/commanddispatcher.h"

#include "session/editorstate.h"
#include "ui/prompter.h"

namespace velunar::editor {

QString noProjectMessage()
{
    return QStringLiteral("当前没有打开课件项目!");
}

CommandDispatcher::CommandDispatcher(EditorState &state) : m_state(state) {}

void CommandDispatcher::setRoutine(Command command, Routine routine)
{
    // Keyed by the enum's int value. Setting a routine again for the same command replaces the
    // earlier one.
    m_routines.insert(int(command), std::move(routine));
}

bool CommandDispatcher::hasRoutine(Command command) const
{
    const auto it = m_routines.constFind(int(command));
    // An empty std::function stored for a command counts as no routine.
    return it != m_routines.constEnd() && bool(*it);
}

void CommandDispatcher::run(Command command)
{
    // Only NeedsProject is checked here. OwnCheck commands reach their routine, which does its own
    // check.
    if (commandInfo(command).check == ProjectCheck::NeedsProject && !m_state.hasProject()) {
        if (m_state.prompter)
            m_state.prompter->inform(noProjectMessage(), QString(),
                                     ui::Prompter::Icon::Information);
        return;
    }
    const auto it = m_routines.constFind(int(command));
    if (it != m_routines.constEnd() && *it)
        (*it)();
}

void CommandDispatcher::runSideMenu(int group, int item)
{
    if (const std::optional<Command> command = commandForSideMenu(group, item))
        run(*command);
}

} // namespace velunar::editor
