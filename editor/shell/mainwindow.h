#pragma once

#include "document/mainwindowview.h"
#include "shell/commands.h"

#include <QList>
#include <QPixmap>
#include <QUrl>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QStatusBar;

namespace velunar::widgets {
class CaptionButton;
class PictureButton;
class SideMenu;
class TransparentLabel;
} // namespace velunar::widgets

namespace velunar::editor {

// The editor's home screen: a frameless, skinned window with its own title strip, five caption
// buttons that drop down the hidden menus, the side menu, version labels, the welcome picture
// and the status bar. It only reports commands; the dispatcher runs them.
class MainWindow : public QWidget, public MainWindowView {
    Q_OBJECT
public:
    static constexpr int Width = 681;
    static constexpr int Height = 515;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // MainWindowView
    void setCaption(const QString &caption) override;
    QString caption() const override;
    void setStatusText(const QString &text) override;
    QString statusText() const override;
    void showSideMenuGroup(int group) override;
    void restoreSystemMenu() override;
    QWidget *dialogOwner() override { return this; }
    void projectOpenChanged(bool open) override;
    void recentProjectsChanged() override;

    void setVersionText(const QString &text);       // `透明标签3`
    void setLatestVersionText(const QString &text); // `透明标签5`
    // The picture of `图片框1`, drawn scaled to the box.
    // The picture file's bytes, decoded once at the size the picture area shows it.
    void setWelcomePicture(const QByteArray &pictureFile);
    QPixmap welcomePicture() const { return m_welcome; }
    // While music plays, the music command reads "音乐停止" in both routes.
    void setMusicPlaying(bool playing);

    // The hidden menus, in the order of the caption buttons `超级按钮1`..`超级按钮5`.
    QList<QMenu *> menus() const { return m_menus; }
    QAction *action(Command command) const;
    // The recent projects: a submenu of the project menu and the list on the welcome area.
    QMenu *recentMenu() const { return m_recentMenu; }
    QListWidget *recentList() const { return m_recentList; }
    // The .epm file a drop of these addresses would open; empty when they hold none.
    static QString droppedProjectFile(const QList<QUrl> &urls);

    // Where the menu of caption button k (1..5) drops down: one pixel under the button.
    QPoint menuPosition(int button) const;

    // A press at this client position on the window's own surface moves the window.
    static bool isMoveArea(const QPoint &clientPos);
    bool isMoving() const { return m_moving; }

    // Asked when the window is to close; returning false refuses the close.
    void setCloseGuard(std::function<bool()> guard) { m_closeGuard = std::move(guard); }

signals:
    void commandRequested(velunar::editor::Command command);
    void sideMenuClicked(int group, int item);
    // A project file was chosen from the recent list or dropped on the window.
    void projectFileRequested(const QString &path);
    // A window move has begun (by the title strip or the title text).
    void moveStarted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTitleStrip();
    void buildMenus();
    void buildSideMenu();
    void buildBody();
    void dropDownMenu(int button);
    void startMove(const QPoint &globalPos);
    void buildRecentList();
    void fillRecentMenu();
    void chooseRecent(const QString &path);
    void forgetRecent(const QString &path);

    QPixmap m_background;
    QPixmap m_welcome;
    widgets::TransparentLabel *m_title = nullptr;
    widgets::TransparentLabel *m_versionLabel = nullptr;
    widgets::TransparentLabel *m_latestLabel = nullptr;
    QList<widgets::CaptionButton *> m_captionButtons;
    QList<QMenu *> m_menus;
    QList<QPair<Command, QAction *>> m_actions;
    widgets::SideMenu *m_sideMenu = nullptr;
    QLabel *m_picture = nullptr;
    QMenu *m_recentMenu = nullptr;
    QWidget *m_welcomePanel = nullptr;
    QListWidget *m_recentList = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_statusPath = nullptr;
    QString m_caption;
    std::function<bool()> m_closeGuard;
    bool m_moving = false;
    QPoint m_moveOffset;
};

} // namespace velunar::editor
