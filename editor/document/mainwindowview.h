#pragma once

#include <QString>

class QWidget;

namespace velunar::editor {

// What the project commands change on the main window. The main window implements it; tests
// may use a plain recording implementation.
class MainWindowView {
public:
    virtual ~MainWindowView() = default;

    virtual void setCaption(const QString &caption) = 0;
    virtual QString caption() const = 0;
    // First part of the status bar `状态条1`.
    virtual void setStatusText(const QString &text) = 0;
    virtual QString statusText() const = 0;
    // Shows one group of the side menu `卷帘式菜单1` (0 "项目", 1 "工具", ...).
    virtual void showSideMenuGroup(int group) = 0;
    // Gives the window its system menu again after a caption change; nothing to do where the
    // window system keeps it.
    virtual void restoreSystemMenu() = 0;
    // The window that owns the dialogs opened for the main window.
    virtual QWidget *dialogOwner() = 0;
    // A project was opened, made or closed: the welcome area shows while none is open.
    virtual void projectOpenChanged(bool open) {}
    // The recent projects in the settings file changed.
    virtual void recentProjectsChanged() {}
};

} // namespace velunar::editor
