#pragma once

#include <QString>

class QWidget;

namespace velunar::editor {

// What the project commands need of the main window. The main window implements it; tests use
// a small recording fake.
class MainWindowView {
public:
    virtual ~MainWindowView() = default;

    // The window caption. The window re-applies its own window flags after a caption change
    // where the platform needs it.
    virtual void setCaption(const QString &text) = 0;
    // The first part of the status bar `状态条1`.
    virtual void setStatusText(const QString &text) = 0;
    // Switches the side menu `卷帘式菜单1` to the group of that 0-based index (1 is "工具").
    virtual void showSideMenuGroup(int index) = 0;
    // The window that owns the project messages and file dialogs; nullptr for none.
    virtual QWidget *dialogOwner() = 0;
};

} // namespace velunar::editor
