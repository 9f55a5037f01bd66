/*
 * Builds the frameless main window by hand at fixed pixel positions. It holds a title strip, five
 * caption buttons that drop down menus made from the command table, a side menu, the welcome
 * picture under a recent-projects panel, and a status bar. Menu actions, the close button and
 * keyboard accelerators do not act; they emit commandRequested. Recent-list clicks, recent-menu
 * entries and file drops emit projectFileRequested. The recent list is rebuilt from RecentProjects
 * on each change, and the recent submenu each time it opens. The window moves itself from its
 * title strip, preferring the system's move.
 */
#include "shell/mainwindow.h"

#include "document/recentprojects.h"
#include "shell/skin.h"
#include "version.h"
#include "widgets/captionbutton.h"
#include "widgets/picturebutton.h"
#include "widgets/sidemenu.h"
#include "widgets/transparentlabel.h"

#include <QAction>
#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWindow>

namespace velunar::editor {

namespace {

// Only separators leave command empty. buildMenus dereferences it for every other item without a
// check.
struct MenuItem {
    QString text; // "-" for a separator
    std::optional<Command> command;
    QList<QKeySequence> shortcuts;
};

struct MenuSpec {
    QString title;
    QList<MenuItem> items;
};

// Item texts come from the command table through the item helper. Each action's text and object
// name therefore equal the table's menuText, which commandForMenuText maps back. Redo takes two
// shortcuts, Ctrl+Y and Ctrl+Shift+Z.
QList<MenuSpec> menuSpecs()
{
    using C = Command;
    const MenuItem separator{QStringLiteral("-"), std::nullopt, {}};
    auto item = [](C command, QList<QKeySequence> shortcuts = {}) {
        return MenuItem{commandInfo(command).menuText, command, shortcuts};
    };
    return {
        {QStringLiteral("&I.项目"),
         {item(C::NewProject, {QKeySequence(Qt::CTRL | Qt::Key_N)}),
          item(C::OpenProject, {QKeySequence(Qt::CTRL | Qt::Key_O)}), separator,
          item(C::SaveProject, {QKeySequence(Qt::CTRL | Qt::Key_S)}), item(C::SaveProjectAs),
          separator, item(C::Undo, {QKeySequence(Qt::CTRL | Qt::Key_Z)}),
          item(C::Redo, {QKeySequence(Qt::CTRL | Qt::Key_Y),
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}),
          separator, item(C::PublishWeb), separator, item(C::CloseProject), separator,
          item(C::Exit)}},
        {QStringLiteral("&T.工具"),
         {item(C::Edit), separator, item(C::Preview), separator, item(C::Music), item(C::PlayVideo),
          item(C::PlayFlash)}},
        {QStringLiteral("&O.设置"),
         {item(C::DefaultBackground), separator, item(C::SystemOptions)}},
        {QStringLiteral("&C.编译"), {item(C::Package)}},
        {QStringLiteral("&H.帮助"),
         {item(C::Help, {QKeySequence(Qt::Key_F1)}), separator, item(C::About)}},
    };
}

// icon is an index into the image list set from skin::sideMenuIcons.
struct SideItem {
    const char16_t *caption;
    int icon;
    const char16_t *hint;
};

struct SideGroup {
    const char16_t *caption;
    QList<SideItem> items;
};

// Group order and item order line up with the table's sideGroup and sideItem values. For example,
// tools is group 1 and its preview is item 1, the table's (1, 1) for Preview. Reordering here
// without changing the table breaks that match.
const QList<SideGroup> &sideMenuContent()
{
    static const QList<SideGroup> groups = {
        {u"项目",
         {{u"新建", 0, u"新建课件项目"},
          {u"打开", 1, u"打开已有课件项目"},
          {u"保存", 2, u"保存当前编辑的项目"},
          {u"另存为", 13, u"项目文件另存"},
          {u"关闭", 14, u"关闭当前课件项目"}}},
        {u"工具",
         {{u"编辑", 3, u"编辑当前打开项目"},
          {u"预览", 4, u"预览当前课件项目"},
          {u"音乐播放", 6, u"播放音乐文件"},
          {u"视频播放", 5, u"播放视频文件"},
          {u"动画播放", 7, u"播放Flash动画文件"}}},
        {u"设置", {{u"默认背景", 8, u"设置项目默认背景"}, {u"系统设置", 9, u"设定系统相关配置"}}},
        {u"编译", {{u"项目打包", 10, u"打包编辑好的课件项目"}}},
        {u"帮助", {{u"使用帮助", 11, u"程序使用说明"}, {u"关于", 12, u"关于我们..."}}},
    };
    return groups;
}

QString str(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Shared by the five drop-downs, the recent submenu and the recent list's context menu.
const QString MenuStyle = QStringLiteral(
    "QMenu { background: #fbfdff; border: 1px solid #5b7fb4; padding: 3px 0; }"
    "QMenu::item { padding: 5px 26px 5px 22px; color: #1d3357; }"
    "QMenu::item:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #eaf3ff,"
    " stop:1 #c9defa); color: #0f2a55; border: 1px solid #8fb2e3; }"
    "QMenu::item:disabled { color: #9aa8bb; }"
    "QMenu::separator { height: 1px; background: #d3deed; margin: 3px 8px; }");

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowSystemMenuHint)
{
    setObjectName(QStringLiteral("主窗口"));
    // Every child is placed at absolute coordinates inside this fixed Width by Height.
    setFixedSize(Width, Height);
    setWindowIcon(QIcon(skin::programIcon(64)));
    // Rendered once at the fixed size; paintEvent only draws this pixmap.
    m_background = skin::mainWindowBackground(size());
    buildTitleStrip();
    buildMenus();
    buildSideMenu();
    buildBody();
    // Runs last because setCaption measures m_title, which buildTitleStrip creates.
    setCaption(QStringLiteral("Velunar"));
    setAcceptDrops(true);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildTitleStrip()
{
    auto *icon = new widgets::PictureButton(this);
    icon->setObjectName(QStringLiteral("图形按钮3"));
    icon->setGeometry(6, 4, 20, 20);
    icon->setPictures(skin::programIcon(20));
    icon->setCursor(Qt::ArrowCursor);

    // Pressing the title label starts a window move, so the strip drags the frameless window.
    m_title = new widgets::TransparentLabel(QStringLiteral("Velunar"), this);
    m_title->setObjectName(QStringLiteral("透明标签1"));
    m_title->setGeometry(40, 13, 568, 16);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(13);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    connect(m_title, &widgets::TransparentLabel::leftButtonPressed, this, &MainWindow::startMove);

    const skin::StatePictures minimise = skin::minimiseButton();
    auto *minimiseButton = new widgets::PictureButton(this);
    minimiseButton->setObjectName(QStringLiteral("最小化按钮"));
    minimiseButton->setGeometry(635, 6, 16, 16);
    minimiseButton->setPictures(minimise.normal, minimise.hover, minimise.pressed);
    minimiseButton->setToolTip(QStringLiteral("最小化"));
    connect(minimiseButton, &QAbstractButton::clicked, this, &QWidget::showMinimized);

    const skin::StatePictures close = skin::closeButton();
    auto *closeButton = new widgets::PictureButton(this);
    closeButton->setObjectName(QStringLiteral("关闭按钮"));
    closeButton->setGeometry(658, 6, 16, 16);
    closeButton->setPictures(close.normal, close.hover, close.pressed);
    closeButton->setToolTip(QStringLiteral("退出"));
    connect(closeButton, &QAbstractButton::clicked, this,
            [this] { emit commandRequested(Command::Exit); });

    auto *glyph = new widgets::PictureButton(this);
    glyph->setObjectName(QStringLiteral("图形按钮4"));
    glyph->setGeometry(8, 46, 16, 16);
    glyph->setPictures(skin::menuGlyph(16));
    glyph->setCursor(Qt::ArrowCursor);

    const QString labelStyle = QStringLiteral("color: #dbe8fb;");
    const struct {
        const char16_t *name;
        QRect geometry;
        const char16_t *text;
    } labels[] = {
        {u"透明标签2", {480, 48, 56, 16}, u"当前版本："},
        {u"透明标签3", {536, 48, 32, 16}, nullptr}, // the running version
        {u"透明标签4", {576, 48, 56, 16}, u"最新版本："},
        {u"透明标签5", {632, 48, 40, 16}, u"无网络"},
    };
    for (const auto &entry : labels) {
        const QString text = entry.text ? str(entry.text) : versionText();
        auto *label = new widgets::TransparentLabel(text, this);
        label->setObjectName(str(entry.name));
        label->setGeometry(entry.geometry);
        label->setStyleSheet(labelStyle);
        QFont font = label->font();
        font.setPixelSize(11);
        label->setFont(font);
        if (label->objectName() == QStringLiteral("透明标签3"))
            m_versionLabel = label;
        if (label->objectName() == QStringLiteral("透明标签5"))
            m_latestLabel = label;
    }
    // Replaces the shared labelStyle the loop gave these two. Both pointers are set in the loop,
    // because both names appear in the table.
    m_versionLabel->setStyleSheet(QStringLiteral("color: #ffd27a; font-weight: bold;"));
    m_latestLabel->setStyleSheet(QStringLiteral("color: #ffd27a; font-weight: bold;"));
}

void MainWindow::buildMenus()
{
    const QList<MenuSpec> specs = menuSpecs();
    // k indexes m_menus and m_captionButtons alike. k + 1 is the 1-based number dropDownMenu and
    // menuPosition take.
    for (int k = 0; k < specs.size(); ++k) {
        const MenuSpec &entry = specs[k];
        auto *menu = new QMenu(entry.title, this);
        menu->setObjectName(entry.title);
        menu->setStyleSheet(MenuStyle);
        for (const MenuItem &item : entry.items) {
            if (item.text == QLatin1String("-")) {
                menu->addSeparator();
                continue;
            }
            QAction *action = menu->addAction(item.text);
            action->setObjectName(item.text);
            if (!item.shortcuts.isEmpty()) {
                action->setShortcuts(item.shortcuts);
                // The menus are never shown as a bar, so the window itself carries the
                // accelerators.
                addAction(action);
            }
            // Separators were skipped above, so every item reaching here has a command.
            const Command command = *item.command;
            connect(action, &QAction::triggered, this,
                    [this, command] { emit commandRequested(command); });
            // Lets action() find an action by its command, as setMusicPlaying does to rename it.
            m_actions.append({command, action});
            if (command == Command::OpenProject) {
                // The recent submenu sits right after Open and is refilled each time it is about
                // to show.
                m_recentMenu = menu->addMenu(QStringLiteral("最近的项目(&R)"));
                m_recentMenu->setObjectName(QStringLiteral("最近的项目"));
                m_recentMenu->setStyleSheet(MenuStyle);
                connect(m_recentMenu, &QMenu::aboutToShow, this, &MainWindow::fillRecentMenu);
            }
        }
        m_menus.append(menu);

        auto *button = new widgets::CaptionButton(entry.title, this);
        button->setObjectName(QStringLiteral("超级按钮%1").arg(k + 1));
        // Buttons sit 60 pixels apart from x = 28. The third (k = 2) is at x = 148.
        button->setGeometry(28 + 60 * k, 45, 58, 18);
        QFont font = button->font();
        font.setPixelSize(12);
        button->setFont(font);
        connect(button, &QAbstractButton::clicked, this, [this, k] { dropDownMenu(k + 1); });
        // dropDownMenu marks the button held. The menu hiding releases it, whether or not an item
        // was chosen.
        connect(menu, &QMenu::aboutToHide, button, [button] { button->setHeld(false); });
        m_captionButtons.append(button);
    }
}

void MainWindow::buildSideMenu()
{
    m_sideMenu = new widgets::SideMenu(this);
    m_sideMenu->setObjectName(QStringLiteral("卷帘式菜单1"));
    m_sideMenu->setGeometry(4, 67, 96, 419);
    m_sideMenu->setImageList(skin::sideMenuIcons());
    QFont font = m_sideMenu->font();
    font.setPixelSize(12);
    m_sideMenu->setFont(font);
    const QList<SideGroup> &groups = sideMenuContent();
    for (const SideGroup &group : groups) {
        // Items are added to the group index this call returns.
        const int g = m_sideMenu->addGroup(str(group.caption));
        for (const SideItem &item : group.items)
            m_sideMenu->addItem(g, str(item.caption), item.icon, str(item.hint));
    }
    connect(m_sideMenu, &widgets::SideMenu::itemClicked, this, &MainWindow::sideMenuClicked);
}

void MainWindow::buildBody()
{
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("图片框1"));
    m_picture->setGeometry(101, 64, 574, 424);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setStyleSheet(
        QStringLiteral("QLabel { background: #2a3f5f; border: 1px solid #5b7fb4; }"));

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("状态条1"));
    m_statusBar->setGeometry(5, 488, 670, 24);
    m_statusBar->setSizeGripEnabled(false);
    m_statusBar->setStyleSheet(QStringLiteral(
        "QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f8fd,"
        " stop:1 #d9e4f2); border: 1px solid #9fb6d6; color: #1d3357; }"
        "QStatusBar::item { border: none; }"
        "QLabel { color: #1d3357; padding-left: 4px; }"));
    // Created after m_picture, so the welcome panel stacks above the picture.
    buildRecentList();

    m_statusPath = new QLabel(m_statusBar);
    m_statusPath->setObjectName(QStringLiteral("状态条1第一栏"));
    // Plain text, so a path containing markup characters is shown as written.
    m_statusPath->setTextFormat(Qt::PlainText);
    m_statusBar->addWidget(m_statusPath, 1);
}

void MainWindow::buildRecentList()
{
    // The welcome area: while no project is open the recent projects lie over the welcome
    // picture, one click from being opened.
    m_welcomePanel = new QWidget(this);
    m_welcomePanel->setObjectName(QStringLiteral("欢迎区"));
    m_welcomePanel->setGeometry(131, 250, 514, 220);
    m_welcomePanel->setAttribute(Qt::WA_StyledBackground);
    m_welcomePanel->setStyleSheet(
        QStringLiteral("#欢迎区 { background: rgba(251, 253, 255, 225); border: 1px solid #5b7fb4;"
                       " border-radius: 4px; }"
                       "QLabel { color: #1d3357; font-weight: bold; }"
                       "QListWidget { background: transparent; border: none; color: #1d3357; }"
                       "QListWidget::item { padding: 3px; }"
                       "QListWidget::item:hover { background: #e3eefc; }"
                       "QListWidget::item:selected { background: #c9defa; color: #0f2a55; }"));
    auto *layout = new QVBoxLayout(m_welcomePanel);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(4);
    auto *heading = new QLabel(QStringLiteral("最近的项目"), m_welcomePanel);
    heading->setObjectName(QStringLiteral("最近项目标题"));
    layout->addWidget(heading);
    m_recentList = new QListWidget(m_welcomePanel);
    m_recentList->setObjectName(QStringLiteral("最近项目列表"));
    m_recentList->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter handle Delete and Enter on the list.
    m_recentList->installEventFilter(this);
    layout->addWidget(m_recentList);
    connect(m_recentList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { chooseRecent(item->data(Qt::UserRole).toString()); });
    connect(m_recentList, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QListWidgetItem *item = m_recentList->itemAt(at);
        if (!item)
            return;
        const QString path = item->data(Qt::UserRole).toString();
        QMenu menu(this);
        menu.setStyleSheet(MenuStyle);
        menu.addAction(QStringLiteral("打开(&O)"), this, [this, path] { chooseRecent(path); })
            ->setEnabled(QFileInfo(path).isFile());
        menu.addAction(QStringLiteral("从列表中移除(&D)"), this,
                       [this, path] { forgetRecent(path); });
        menu.exec(m_recentList->viewport()->mapToGlobal(at));
    });
}

void MainWindow::recentProjectsChanged()
{
    // Rebuilt from scratch each time. Missing files stay listed, greyed, with a tooltip on how to
    // remove them.
    const QStringList paths = RecentProjects::list();
    m_recentList->clear();
    for (const QString &path : paths) {
        const QFileInfo info(path);
        const bool missing = !info.isFile();
        auto *item = new QListWidgetItem(m_recentList);
        item->setData(Qt::UserRole, path);
        const QString shown = QDir::toNativeSeparators(path);
        // Example: "lesson.epm    C:\work\lesson.epm", the name first and then the full native
        // path.
        item->setText(info.fileName() + QStringLiteral("    ") + shown);
        if (missing) {
            // Still listed, so the user sees where it was, but plainly not there.
            item->setForeground(QColor(0x9a, 0xa8, 0xbb));
            item->setToolTip(shown +
                             QStringLiteral("\n文件不存在（右键或 Delete 键可从列表中移除）"));
        } else {
            item->setToolTip(shown);
        }
    }
    if (paths.isEmpty()) {
        auto *item = new QListWidgetItem(QStringLiteral("（还没有最近打开的项目）"), m_recentList);
        // The placeholder can't be selected or clicked, and it carries no path.
        item->setFlags(Qt::NoItemFlags);
    }
}

void MainWindow::fillRecentMenu()
{
    m_recentMenu->clear();
    const QStringList paths = RecentProjects::list();
    for (int i = 0; i < paths.size(); ++i) {
        const QString path = paths[i];
        const bool missing = !QFileInfo(path).isFile();
        // Numbers start at 1, so the first entry reads "&1 " followed by the path, with 1 as its
        // accelerator.
        QString text = QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(path));
        if (missing)
            text += QStringLiteral(" (文件不存在)");
        QAction *action = m_recentMenu->addAction(text, this, [this, path] { chooseRecent(path); });
        action->setData(path);
        // A missing file is greyed out; "移除不存在的项目" takes it off the list.
        action->setEnabled(!missing);
    }
    if (paths.isEmpty()) {
        m_recentMenu->addAction(QStringLiteral("（无）"))->setEnabled(false);
        return;
    }
    m_recentMenu->addSeparator();
    QAction *prune = m_recentMenu->addAction(QStringLiteral("移除不存在的项目(&D)"), this, [this] {
        // Reads the list again at click time, forgets each missing file, and rebuilds the welcome
        // list. The menu itself is rebuilt the next time it opens.
        for (const QString &path : RecentProjects::list()) {
            if (!QFileInfo(path).isFile())
                RecentProjects::forget(path);
        }
        recentProjectsChanged();
    });
    prune->setObjectName(QStringLiteral("移除不存在的项目"));
    // Enabled only when at least one listed file is missing.
    prune->setEnabled(std::any_of(paths.begin(), paths.end(),
                                  [](const QString &path) { return !QFileInfo(path).isFile(); }));
}

void MainWindow::chooseRecent(const QString &path)
{
    if (path.isEmpty())
        return;
    // Only an existing file is requested. A missing one stays listed, and the list is rebuilt to
    // show it greyed.
    if (QFileInfo(path).isFile()) {
        emit projectFileRequested(path);
        return;
    }
    recentProjectsChanged();
}

void MainWindow::forgetRecent(const QString &path)
{
    RecentProjects::forget(path);
    recentProjectsChanged();
}

void MainWindow::projectOpenChanged(bool open)
{
    m_welcomePanel->setVisible(!open);
}

QString MainWindow::droppedProjectFile(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        // The first local URL that names an existing file ending in .epm, in any letter case,
        // wins. Non-local URLs are skipped, and no match gives an empty string.
        if (path.endsWith(QStringLiteral(".epm"), Qt::CaseInsensitive) && QFileInfo(path).isFile())
            return path;
    }
    return {};
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls() && !droppedProjectFile(event->mimeData()->urls()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent *event)
{
    // Accepting on move as well as on enter keeps the drop cursor while the pointer moves over the
    // window.
    if (event->mimeData()->hasUrls() && !droppedProjectFile(event->mimeData()->urls()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QString path = droppedProjectFile(event->mimeData()->urls());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // The save prompt and the project option open modal windows: they run after the drop has
    // finished, not inside the drag and drop exchange.
    QMetaObject::invokeMethod(
        this, [this, path] { emit projectFileRequested(path); }, Qt::QueuedConnection);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_recentList && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        QListWidgetItem *item = m_recentList->currentItem();
        // Delete forgets the current row and Enter opens it. Returning true consumes the key, and
        // all other keys go through unchanged.
        if (item && key->key() == Qt::Key_Delete) {
            forgetRecent(item->data(Qt::UserRole).toString());
            return true;
        }
        if (item && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            chooseRecent(item->data(Qt::UserRole).toString());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::setCaption(const QString &caption)
{
    m_caption = caption;
    setWindowTitle(caption);
    // The frameless window shows its caption in its own title strip.
    const QFontMetrics metrics(m_title->font());
    // The window title keeps the full caption. The strip shows it cut in the middle to fit the
    // label's 568 pixels.
    m_title->setText(metrics.elidedText(caption, Qt::ElideMiddle, m_title->width()));
}

QString MainWindow::caption() const
{
    return m_caption;
}

void MainWindow::setStatusText(const QString &text)
{
    m_statusPath->setText(text);
}

QString MainWindow::statusText() const
{
    return m_statusPath->text();
}

void MainWindow::showSideMenuGroup(int group)
{
    m_sideMenu->setCurrentGroup(group);
}

void MainWindow::restoreSystemMenu()
{
    // The window is created with its system-menu hint and a caption change does not drop it;
    // changing window flags here would hide the window, so there is nothing to do.
}

void MainWindow::setVersionText(const QString &text)
{
    m_versionLabel->setText(text);
}

void MainWindow::setLatestVersionText(const QString &text)
{
    m_latestLabel->setText(text);
}

void MainWindow::setWelcomePicture(const QByteArray &pictureFile)
{
    QBuffer buffer;
    buffer.setData(pictureFile);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The picture is scaled to the label's contents size while it is decoded.
    const QSize inner = m_picture->contentsRect().size();
    if (!inner.isEmpty())
        reader.setScaledSize(inner);
    m_welcome = QPixmap::fromImage(reader.read());
    // Data that can't be decoded leaves the area empty rather than showing an older picture.
    if (m_welcome.isNull())
        m_picture->clear();
    else
        m_picture->setPixmap(m_welcome);
}

void MainWindow::setMusicPlaying(bool playing)
{
    if (playing)
        m_sideMenu->setItem(1, 2, QStringLiteral("音乐停止"), 15,
                            QStringLiteral("停止当前播放的音乐"));
    else
        m_sideMenu->setItem(1, 2, QStringLiteral("音乐播放"), 6, QStringLiteral("播放音乐文件"));
    if (QAction *music = action(Command::Music))
        music->setText(playing ? QStringLiteral("音乐停止(&S)") : QStringLiteral("音乐播放(&A)"));
}

QAction *MainWindow::action(Command command) const
{
    // A linear scan of m_actions. Returns null when no action was made for the command.
    for (const auto &[c, action] : m_actions) {
        if (c == command)
            return action;
    }
    return nullptr;
}

QPoint MainWindow::menuPosition(int button) const
{
    // button is 1-based. Out of range gives no widget and a point of (0, 0).
    const QWidget *b = m_captionButtons.value(button - 1);
    if (!b)
        return {};
    // The window has no frame, so its outer position is its client position.
    const QPoint window = frameGeometry().topLeft();
    // Just below the button. Example: button 1 at (28, 45), 18 high, in a window at (200, 100),
    // gives (228, 164).
    return QPoint(b->x() + window.x(), b->y() + b->height() + window.y() + 1);
}

void MainWindow::dropDownMenu(int button)
{
    QMenu *menu = m_menus.value(button - 1);
    if (!menu)
        return;
    // m_menus and m_captionButtons grow together in buildMenus, so a menu found here always has
    // its button.
    m_captionButtons[button - 1]->setHeld(true);
    menu->popup(menuPosition(button));
}

bool MainWindow::isMoveArea(const QPoint &clientPos)
{
    // Example: a press at (300, 10) starts a move; one at (640, 10), on the minimise button, does
    // not.
    return clientPos.y() < 36 && clientPos.x() > 36 && clientPos.x() < 621;
}

void MainWindow::startMove(const QPoint &globalPos)
{
    m_moving = true;
    // Example: window at (100, 50) and press at (400, 60) give an offset of (300, 10). The mouse
    // at (500, 70) then moves the window to (200, 60).
    m_moveOffset = globalPos - frameGeometry().topLeft();
    emit moveStarted();
    // Let the window manager run the move where it can; otherwise follow the mouse ourselves.
    if (windowHandle() && windowHandle()->startSystemMove())
        m_moving = false;
    else
        grabMouse();
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isMoveArea(event->position().toPoint())) {
        startMove(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    // Only the grabbed-mouse fallback moves the window here. A system move leaves m_moving false.
    if (m_moving) {
        move(event->globalPosition().toPoint() - m_moveOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing the left button ends the fallback move and frees the grabbed mouse.
    if (m_moving && event->button() == Qt::LeftButton) {
        m_moving = false;
        releaseMouse();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void MainWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A guard that returns false keeps the window open. With no guard set, the window always
    // closes.
    if (m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace velunar::editor
