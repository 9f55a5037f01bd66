#pragma once

#include "document/lesson.h"
#include "playermusic.h"
#include "playervideo.h"
#include "widgets/pagecomponents.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QMenu;

namespace velunar::ui {
class Clock;
class ModalRunner;
class Prompter;
class Screen;
} // namespace velunar::ui

namespace velunar::widgets {
class ComponentTemplates;
class PageBoard;
class PageRenderer;
class TransparentLabel;
} // namespace velunar::widgets

namespace velunar::player {

// What the player shows and where it finds its files.
struct PlayerSetup {
    QString projectPath;
    bool preview = false;
    // Packaged: the resource folder, ending in "/"; a resource of category C named N is
    // resourceFolder + C + "/" + N.
    QString resourceFolder;
    // Preview: the editor's run temp folder that holds temp01.jpg … temp12.jpg.
    QString builtinFolder;
    int startPage = 1;
    // Packaged: makes sure the resource at a path below resourceFolder ("图片/a.jpg") is there
    // before it is read (it may still be in the archive); empty when all are there.
    std::function<void(const QString &relativePath)> ensureResource;
    // Packaged: the screen size the courseware was made on (its configuration's resolution).
    // On a screen of another size the page is shown enlarged or reduced to fill it with its
    // proportions kept, black around it. Empty (a preview): the page fills the window as it is.
    QSize designSize;
};

// The seams of the player: prompts, modal windows, the clock of the page-turn guard, the screen,
// and the media players of the music boxes. Null seams take the production ones.
struct PlayerSeams {
    ui::Prompter *prompter = nullptr;
    ui::ModalRunner *modalRunner = nullptr;
    ui::Clock *clock = nullptr;
    ui::Screen *screen = nullptr;
    PlayerMusic::PlayerFactory mediaPlayers;
    bool animationSound = true;
};

// The player's main window: one page of the project at a time, full screen and read-only, with
// the exit, page-turn, page label, directory and attached-resources controls along the bottom.
class PlayerWindow : public QWidget {
    Q_OBJECT
public:
    PlayerWindow(const PlayerSetup &setup, const PlayerSeams &seams, QWidget *parent = nullptr);
    // Stops the music timer and every music box still open.
    ~PlayerWindow() override;

    // Loads the project, fills the page directory and shows the start page.
    void start();

    // Page turns, guarded: a turn within 800 ms of the last accepted one is ignored.
    void nextPage();
    void previousPage();
    // A page chosen in the directory; the current page changes nothing.
    void jumpToPage(int page);
    // A menu command that reaches the window: a number below 100 is a page of the directory.
    bool routeMenuCommand(int id);
    void showPageDirectory();
    void fillPageDirectory();

    // The media timer `时钟1`: music boxes and video boxes (tests call the tick instead of
    // waiting for the timer).
    void musicTick();
    int musicTimerInterval() const { return m_musicTimer.isActive() ? m_musicTimer.interval() : 0; }

    // The attached-resources window of the current page (set by the program).
    void setAttachedResourcesOpener(std::function<void(PlayerWindow &)> open)
    {
        m_openResources = std::move(open);
    }
    // The file a resource text names: unchanged in a preview, in the resource folder of its
    // category ("图片", "视频", "音乐", "动画", "文档") in a package.
    QString resourcePath(const QString &category, const QString &text) const;

    int currentPage() const { return m_page; }
    int pageCount() const { return m_pageCount; }
    const PlayerSetup &setup() const { return m_setup; }
    const PlayerSeams &seams() const { return m_seams; }
    const document::Lesson &lesson() const { return m_lesson; }
    document::Lesson &lesson() { return m_lesson; }
    PlayerMusic &music() { return m_music; }
    PlayerVideo &video() { return m_video; }
    const widgets::PageComponents &components() const { return m_components; }
    widgets::PageBoard *board() const { return m_board; }
    // The factor from the page's own pixels to the board's.
    qreal pageScale() const;
    QMenu *pageDirectory() const { return m_directory; }
    static QPixmap musicIcon(PlayerMusic::Icon icon);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControls();
    void layOut();
    void placeControls();
    QRect boardRect() const;
    bool acceptPageTurn();
    void turnTo(int page, bool forward);
    void showPage(int n);
    void clearPage();
    bool startMusicBoxes(int page);
    // Music box k of a page; nullptr when the page has none of that name.
    const document::LessonComponent *musicBox(int page, int k) const;
    void startVideoBoxes(int page);
    void startAnimations();
    void musicClicked(QWidget *button);
    void showMusicIcon(int k, PlayerMusic::Icon icon);
    void updatePageLabelContrast();
    void tell(const QString &text);

    PlayerSetup m_setup;
    PlayerSeams m_seams;
    std::unique_ptr<ui::Clock> m_ownClock;
    document::Lesson m_lesson;
    widgets::PageBoard *m_board = nullptr;
    widgets::ComponentTemplates *m_templates = nullptr;
    std::unique_ptr<widgets::PageRenderer> m_renderer;
    widgets::PageComponents m_components;
    // The bottom controls with their lefts from the board's left edge.
    QList<std::pair<QWidget *, int>> m_bottom;
    QAbstractButton *m_previousButton = nullptr;
    QAbstractButton *m_nextButton = nullptr;
    widgets::TransparentLabel *m_pageLabel = nullptr;
    QMenu *m_directory = nullptr;
    QTimer m_musicTimer;
    PlayerMusic m_music;
    PlayerVideo m_video;
    std::function<void(PlayerWindow &)> m_openResources;
    int m_page = 1;
    int m_pageCount = 0;
    qint64 m_lastTurnMs = 0;
    bool m_turnAccepted = false; // the first turn is always accepted
    bool m_routing = false;
    bool m_pageShown = false;
};

// The text of page k's item in the page directory: "页面k: " and the first eight characters of
// its first text box (" ..." when longer), or "无标题" without one.
QString pageDirectoryText(int page, const std::optional<QString> &title);

} // namespace velunar::player
