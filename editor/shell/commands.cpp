/*
 * Holds the single static command table, with each command's hidden-menu text, side-menu position
 * and precondition. The three lookups scan it in order: by command, by side-menu position and by
 * menu text. Menus and side menu both resolve clicks through these lookups, so a table row decides
 * both how a command is reached and what it checks.
 */
#include "shell/commands.h"

namespace velunar::editor {

const QList<CommandInfo> &commandTable()
{
    using C = Command;
    using P = ProjectCheck;
    // Each Command enumerator has exactly one row, so commandInfo always finds a match. A row with
    // position (-1, -1) has no side-menu item, as with Exit, PublishWeb, Undo and Redo.
    static const QList<CommandInfo> table = {
        {C::NewProject, QStringLiteral("新建(&N)"), 0, 0, P::None},
        {C::OpenProject, QStringLiteral("打开(&O)"), 0, 1, P::None},
        {C::SaveProject, QStringLiteral("保存(&S)"), 0, 2, P::NeedsProject},
        {C::SaveProjectAs, QStringLiteral("另存为(&A)"), 0, 3, P::OwnCheck},
        {C::CloseProject, QStringLiteral("关闭(&C)"), 0, 4, P::None},
        {C::Exit, QStringLiteral("退出(&X)"), -1, -1, P::None},
        {C::Edit, QStringLiteral("编辑(&E)"), 1, 0, P::NeedsProject},
        {C::Preview, QStringLiteral("预览(&V)"), 1, 1, P::OwnCheck},
        {C::Music, QStringLiteral("音乐播放(&A)"), 1, 2, P::None},
        {C::PlayVideo, QStringLiteral("视频播放(&M)"), 1, 3, P::None},
        {C::PlayFlash, QStringLiteral("Flash动画播放(&F)"), 1, 4, P::None},
        {C::DefaultBackground, QStringLiteral("默认背景(&B)"), 2, 0, P::None},
        {C::SystemOptions, QStringLiteral("系统配置(&S)"), 2, 1, P::None},
        {C::Package, QStringLiteral("项目打包"), 3, 0, P::OwnCheck},
        {C::PublishWeb, QStringLiteral("发布为网页(&W)..."), -1, -1, P::NeedsProject},
        {C::Help, QStringLiteral("使用帮助(&H)"), 4, 0, P::None},
        {C::About, QStringLiteral("关于(&A)..."), 4, 1, P::None},
        // Their items name the step they take back or do again ("撤销 移动 图片框2").
        {C::Undo, QStringLiteral("撤销"), -1, -1, P::None},
        {C::Redo, QStringLiteral("重做"), -1, -1, P::None},
    };
    return table;
}

const CommandInfo &commandInfo(Command command)
{
    for (const CommandInfo &info : commandTable()) {
        if (info.command == command)
            return info;
    }
    // Reached only for a Command value with no row, which the table above does not allow.
    Q_UNREACHABLE();
}

std::optional<Command> commandForSideMenu(int group, int item)
{
    for (const CommandInfo &info : commandTable()) {
        // The sideGroup >= 0 test keeps (-1, -1) from matching rows that have no side-menu item.
        // Example: (3, 0) gives Package, and (5, 0) gives nullopt.
        if (info.sideGroup >= 0 && info.sideGroup == group && info.sideItem == item)
            return info.command;
    }
    return std::nullopt;
}

std::optional<Command> commandForMenuText(const QString &menuText)
{
    for (const CommandInfo &info : commandTable()) {
        // Empty text never matches, so a separator or an unnamed action finds no command.
        if (!menuText.isEmpty() && info.menuText == menuText)
            return info.command;
    }
    return std::nullopt;
}

} // namespace velunar::editor
