/*
 * A dialog that lists one page's attached files by category, lets the editor add and delete them,
 * and demonstrates the selected file. Videos, pictures and animations go to the context's viewer,
 * music plays in a media player and documents open externally. The Context supplies the lesson,
 * page and optional callbacks; the constructor fills in defaults for two of them, and
 * changeResources edits the page itself when no change callback is given. Each row holds the
 * category word, with a leading space, and the shown path. updateDemoButton keeps the demo caption
 * in step with the music, and it runs on selection changes, on demonstrate and from a half-second
 * timer.
 */
#include "widgets/attachedresourceswindow.h"
#include "ui/filefilter.h"

#include "document/lesson.h"
#include "media/mediaplayer.h"
#include "platform/mimeapps.h"
#include "platform/process.h"
#include "ui/prompter.h"
#include "widgets/dialogfit.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTreeWidget>

namespace velunar::widgets {

namespace {

// demonstrate reads which of the two captions is showing to decide whether a click starts or stops
// music; updateDemoButton sets it.
const QString DemoCaption = QStringLiteral("演 示(&V)");
const QString StopCaption = QStringLiteral("停 止(&S)");

// word is the key stored in the lesson and shown in rows. menuItem is both the add menu's text and
// its action's object name, and title and filter set up the file dialog.
struct CategoryInfo {
    QString word;
    QString menuItem;
    QString title;
    QString filter;
};

const QList<CategoryInfo> &categoryInfos()
{
    // The table's order sets the row order in loadList, the add menu's order and the icon index.
    static const QList<CategoryInfo> infos = {
        {QStringLiteral("视频"), QStringLiteral("视频文件"), QStringLiteral("请选择视频文件:"),
         ui::videoFileFilter()},
        {QStringLiteral("音乐"), QStringLiteral("音乐文件"), QStringLiteral("请选择音频文件:"),
         ui::audioFileFilter()},
        {QStringLiteral("动画"), QStringLiteral("矢量动画"), QStringLiteral("请选择矢量动画文件:"),
         ui::animationFileFilter()},
        {QStringLiteral("图片"), QStringLiteral("图片文件"), QStringLiteral("请选择图片:"),
         ui::pictureFileFilter()},
        {QStringLiteral("文档"), QStringLiteral("其它文档"), QStringLiteral("请选择文档:"),
         ui::documentFileFilter()},
    };
    return infos;
}

// An unknown word yields -1, which addCommand and addResource reject and categoryIcon turns into
// an empty icon.
int categoryIndex(const QString &word)
{
    const QList<CategoryInfo> &infos = categoryInfos();
    for (int k = 0; k < infos.size(); ++k) {
        if (infos[k].word == word)
            return k;
    }
    return -1;
}

// The row icons: 0 video, 1 music, 2 animation, 3 picture, 4 document.
QIcon categoryIcon(int index)
{
    // All five icons are drawn on the first call and reused after it; value() yields an empty icon
    // for an index outside 0 to 4.
    static QList<QIcon> icons;
    if (icons.isEmpty()) {
        for (int k = 0; k < 5; ++k) {
            QPixmap pixmap(16, 16);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            switch (k) {
            case 0: // a film strip
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(40, 60, 90));
                p.drawRoundedRect(QRectF(1, 3, 14, 10), 1.5, 1.5);
                p.setBrush(QColor(120, 190, 250));
                p.drawRect(QRectF(4, 5, 8, 6));
                p.setBrush(Qt::white);
                for (int y : {4, 11})
                    for (int x : {2, 13})
                        p.drawRect(QRectF(x - 0.5, y, 1.5, 1.2));
                break;
            case 1: { // a note
                p.setPen(QPen(QColor(160, 40, 120), 1.6));
                p.drawLine(QPointF(10.5, 2), QPointF(10.5, 11.5));
                p.drawLine(QPointF(10.5, 2), QPointF(14, 4));
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(160, 40, 120));
                p.drawEllipse(QRectF(4.5, 9.5, 6.5, 4.8));
                break;
            }
            case 2: { // a red play plate with an "f"
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(205, 45, 35));
                p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
                QFont font;
                font.setPixelSize(12);
                font.setBold(true);
                font.setItalic(true);
                p.setFont(font);
                p.setPen(Qt::white);
                p.drawText(QRectF(1, 0, 14, 15), Qt::AlignCenter, QStringLiteral("f"));
                break;
            }
            case 3: { // a landscape
                p.setPen(QPen(QColor(70, 110, 160), 1));
                p.setBrush(QColor(200, 230, 255));
                p.drawRect(QRectF(1.5, 2.5, 13, 11));
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(60, 150, 70));
                QPainterPath hill;
                hill.moveTo(2, 13);
                hill.lineTo(6, 7);
                hill.lineTo(9, 10.5);
                hill.lineTo(11, 8.5);
                hill.lineTo(14, 13);
                p.drawPath(hill);
                p.setBrush(QColor(250, 200, 40));
                p.drawEllipse(QRectF(10, 4, 3, 3));
                break;
            }
            default: { // a page with lines
                p.setPen(QPen(QColor(90, 100, 120), 1));
                p.setBrush(Qt::white);
                p.drawRect(QRectF(3.5, 1.5, 9, 13));
                p.setPen(QPen(QColor(70, 120, 200), 1));
                for (int y = 4; y <= 12; y += 2)
                    p.drawLine(QPointF(5.5, y + 0.5), QPointF(10.5, y + 0.5));
                break;
            }
            }
            // The painter is finished before the pixmap is copied into the icon.
            p.end();
            icons.append(QIcon(pixmap));
        }
    }
    return icons.value(index);
}

} // namespace

const QStringList &AttachedResourcesWindow::categories()
{
    // Built once, in the order of categoryInfos.
    static const QStringList words = [] {
        QStringList list;
        for (const CategoryInfo &info : categoryInfos())
            list << info.word;
        return list;
    }();
    return words;
}

// Only ASCII letters are folded, so "C:\A.MP3" and "c:\a.mp3" are the same path, while other
// letters must match exactly. Paths of different lengths differ at once.
bool AttachedResourcesWindow::samePath(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype k = 0; k < a.size(); ++k) {
        char16_t x = a[k].unicode();
        char16_t y = b[k].unicode();
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - u'a' + u'A');
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - u'a' + u'A');
        if (x != y)
            return false;
    }
    return true;
}

AttachedResourcesWindow::AttachedResourcesWindow(const Context &context, QWidget *parent)
    : QDialog(parent), m_context(context)
{
    const bool editor = m_context.mode == Mode::Editor;
    setObjectName(QStringLiteral("附加资源"));
    setWindowTitle(QStringLiteral("附加资源"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // A player passed in is shared and not owned; otherwise the window makes its own, and
    // m_ownPlayer keeps it alive as long as the window.
    if (m_context.musicPlayer) {
        m_player = m_context.musicPlayer;
    } else {
        m_ownPlayer = std::make_unique<media::MediaPlayer>();
        m_player = m_ownPlayer.get();
    }
    if (!m_context.defaultApplication)
        m_context.defaultApplication = [](const QString &path) {
            return platform::defaultApplicationFor(path);
        };
    if (!m_context.openDocument)
        m_context.openDocument = [](const QString &path) {
            // The file's folder is the working folder, as when a document is opened from its
            // folder; the path goes to xdg-open as one argument.
            const QFileInfo info(path);
            return platform::processLauncher().startDetached(
                QStringLiteral("xdg-open"), {info.absoluteFilePath()}, info.absolutePath());
        };

    // The editor is taller to make room for the hint line above the list.
    resize(426, 298);
    widgets::fitClientHeight(*this, editor ? 284 : 266);

    if (editor) {
        auto *hint = new QLabel(
            QStringLiteral("注意:所添加的资源文件必须是目标计算机系统支持通过双击直接打开的文件."),
            this);
        hint->setObjectName(QStringLiteral("标签1"));
        hint->setGeometry(7, 11, 406, 16);
        QFont font = hint->font();
        font.setPixelSize(11);
        hint->setFont(font);
    }

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("超级列表框1"));
    // In the editor the list starts 20 pixels lower, below the hint.
    m_list->setGeometry(12, editor ? 32 : 12, 396, 198);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("类型"), QStringLiteral("文件路径")});
    m_list->setRootIsDecorated(false);
    m_list->setIconSize(QSize(16, 16));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    m_list->setUniformRowHeights(true);
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 68);
    // Any change of selection can change whether the selected row is the one playing, so the
    // caption is recomputed.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            &AttachedResourcesWindow::updateDemoButton);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *, int) { demonstrate(); });

    auto makeButton = [this](const QString &name, const QString &caption, int left, int top) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(name);
        button->setGeometry(left, top, 85, 25);
        // With auto-default off, focusing a button never makes it the dialog's default button for
        // Enter.
        button->setAutoDefault(false);
        return button;
    };
    if (editor) {
        m_addButton =
            makeButton(QStringLiteral("添加按钮"), QStringLiteral("添加文件(&A)"), 31, 247);
        m_deleteButton =
            makeButton(QStringLiteral("删除按钮"), QStringLiteral("删除文件(&D)"), 136, 247);
        m_demoButton = makeButton(QStringLiteral("演示按钮"), DemoCaption, 303, 247);

        m_addMenu = new QMenu(QStringLiteral("菜单"), this);
        m_addMenu->setObjectName(QStringLiteral("菜单"));
        const QList<CategoryInfo> &infos = categoryInfos();
        for (int k = 0; k < infos.size(); ++k) {
            if (k > 0)
                m_addMenu->addSeparator();
            // k indexes categoryInfos and the icons alike, so each menu item gets its own
            // category's icon.
            QAction *action = m_addMenu->addAction(categoryIcon(k), infos[k].menuItem);
            action->setObjectName(infos[k].menuItem);
            // The word is copied so that each action's lambda adds its own category.
            const QString word = infos[k].word;
            connect(action, &QAction::triggered, this, [this, word] { addCommand(word); });
        }
        connect(m_addButton, &QAbstractButton::clicked, this, [this] {
            // The menu opens just below the add button.
            m_addMenu->popup(m_addButton->mapToGlobal(QPoint(0, m_addButton->height())));
        });
        connect(m_deleteButton, &QAbstractButton::clicked, this,
                &AttachedResourcesWindow::deleteSelected);
    } else {
        // Outside the editor only the demo button is made; it sits higher, since the list does
        // too.
        m_demoButton = makeButton(QStringLiteral("演示按钮"), DemoCaption, 167, 227);
    }
    connect(m_demoButton, &QAbstractButton::clicked, this, &AttachedResourcesWindow::demonstrate);

    m_timer.setObjectName(editor ? QStringLiteral("音乐时钟") : QStringLiteral("音乐状态时钟"));
    connect(&m_timer, &QTimer::timeout, this, &AttachedResourcesWindow::musicTimerTick);

    // The list is filled once here, and no demonstration or playback is remembered yet.
    loadList();
    m_demoKind.clear();
    m_playingPath.clear();
}

AttachedResourcesWindow::~AttachedResourcesWindow()
{
    m_timer.stop();
    // Music is stopped only when this window played some, so a shared player left untouched stays
    // as it is.
    if (m_musicUsed)
        stopMusic();
}

document::LessonPage *AttachedResourcesWindow::page() const
{
    // Null when there is no lesson, and whatever the lesson returns for a page number it does not
    // have.
    return m_context.lesson ? m_context.lesson->page(m_context.page) : nullptr;
}

void AttachedResourcesWindow::loadList()
{
    // The count is reset first, so a missing page or a page without resources leaves it at 0.
    m_count = 0;
    const document::LessonPage *shown = page();
    const document::AttachedResources *resources = shown ? shown->resources() : nullptr;
    if (!resources)
        return;
    m_count = resources->count();
    for (const QString &category : categories()) {
        for (const QString &entry : resources->entries(category))
            appendRow(category,
                      m_context.resolvePath ? m_context.resolvePath(category, entry) : entry);
    }
}

void AttachedResourcesWindow::changeResources(const QString &category, const QString &path,
                                              bool add)
{
    // The change callback takes precedence; only without one is the page's resource list edited
    // here, created first when the page has none.
    if (m_context.change) {
        m_context.change(category, path, add);
    } else if (document::LessonPage *shown = page()) {
        document::AttachedResources &resources = shown->ensureResources();
        if (add)
            resources.add(category, path);
        else
            resources.remove(category, path);
    }
    // The count is reread from the page when it has resources; otherwise it is tracked by hand and
    // never falls below 0.
    if (const document::LessonPage *shown = page(); shown && shown->resources())
        m_count = shown->resources()->count();
    else
        m_count = add ? m_count + 1 : qMax(0, m_count - 1);
}

void AttachedResourcesWindow::appendRow(const QString &category, const QString &path)
{
    auto *item = new QTreeWidgetItem(m_list);
    // The leading space sets the word off from the icon; every reader of this column trims it.
    item->setText(0, QLatin1Char(' ') + category);
    item->setIcon(0, categoryIcon(categoryIndex(category)));
    item->setText(1, path);
    item->setToolTip(1, path);
}

void AttachedResourcesWindow::addCommand(const QString &category)
{
    const int index = categoryIndex(category);
    // Nothing happens without a prompter or for an unknown category. An empty path from the dialog
    // means it was cancelled.
    if (index < 0 || !m_context.prompter)
        return;
    ui::Prompter::FileDialog dialog;
    dialog.title = categoryInfos()[index].title;
    dialog.filter = categoryInfos()[index].filter;
    dialog.owner = this;
    const QString path = m_context.prompter->openFile(dialog);
    if (path.isEmpty())
        return;
    addResource(category, path);
}

bool AttachedResourcesWindow::addResource(const QString &category, const QString &path)
{
    if (categoryIndex(category) < 0 || path.isEmpty())
        return false;
    // Duplicates are checked against the shown paths of every row, in all categories; a duplicate
    // gets a message, when a prompter exists, and is not added.
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        if (samePath(m_list->topLevelItem(row)->text(1), path)) {
            if (m_context.prompter)
                m_context.prompter->message(
                    {QStringLiteral("已经存在同名资源，请勿重复添加！"), QStringLiteral("注意:"),
                     ui::Prompter::Icon::Information, ui::Prompter::Buttons::Ok, this});
            return false;
        }
    }
    if (category == QStringLiteral("文档")) {
        // Only the file name is checked, so a dot in a folder name does not count. A name without
        // a dot skips the lookup and counts as having no application.
        const bool hasExtension = QFileInfo(path).fileName().contains(QLatin1Char('.'));
        const QString application = hasExtension ? m_context.defaultApplication(path) : QString();
        // The warning asks yes or no, and only Yes adds the file. Without a prompter the document
        // is added without asking.
        if (application.isEmpty() && m_context.prompter) {
            const ui::Prompter::Answer answer = m_context.prompter->message(
                {QStringLiteral("你所添加的资源文件，当前系统没有默认的关联程序，将可能无法演示！"
                                "\r\n你确定要添加此资源文件吗？"),
                 QString(), ui::Prompter::Icon::Warning, ui::Prompter::Buttons::YesNo, this});
            if (answer != ui::Prompter::Answer::Yes)
                return false;
        }
    }

    // The row is added before the change is stored, then the new last row is selected.
    appendRow(category, path);
    changeResources(category, path, true);
    m_list->setCurrentItem(m_list->topLevelItem(m_list->topLevelItemCount() - 1));
    return true;
}

void AttachedResourcesWindow::deleteSelected()
{
    if (m_context.mode != Mode::Editor)
        return;
    QTreeWidgetItem *item = m_list->currentItem();
    // Only a row that is both current and selected is deleted.
    if (!item || !item->isSelected())
        return;
    const int row = m_list->indexOfTopLevelItem(item);
    const QString category = item->text(0).trimmed();
    const QString path = item->text(1);

    // Music that plays from this row stops first.
    if (category == QStringLiteral("音乐") &&
        (path == m_demoPath || (!m_playingPath.isEmpty() && path == m_playingPath))) {
        setMusicTimer(0);
        stopMusic();
        m_playingPath.clear();
    }

    changeResources(category, path, false);

    // The row is removed and freed, and the selection moves to the same index or, after deleting
    // the last row, to the new last row.
    delete m_list->takeTopLevelItem(row);
    const int rows = m_list->topLevelItemCount();
    if (rows > 0)
        m_list->setCurrentItem(m_list->topLevelItem(qMin(row, rows - 1)));

    updateDemoButton();
}

void AttachedResourcesWindow::demonstrate()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item || !item->isSelected())
        return;
    // The trimmed word and the path are remembered for deleteSelected, which checks whether the
    // row it deletes is playing.
    m_demoKind = item->text(0).trimmed();
    m_demoPath = item->text(1);
    if (m_demoKind == QStringLiteral("视频") || m_demoKind == QStringLiteral("图片") ||
        m_demoKind == QStringLiteral("动画")) {
        if (m_context.openViewer)
            m_context.openViewer(m_demoKind, m_demoPath);
    } else if (m_demoKind == QStringLiteral("音乐")) {
        // Any music stops first. The caption still shows the state from before this click: Stop
        // means the click only stops, otherwise the file is opened, played and polled every 500
        // ms.
        setMusicTimer(0);
        stopMusic();
        if (m_demoButton->text() != StopCaption) {
            m_musicUsed = true;
            m_player->Open(m_demoPath, this);
            m_player->Play();
            m_playingPath = m_demoPath;
            setMusicTimer(500);
        } else {
            m_playingPath.clear();
        }
        updateDemoButton();
    } else if (m_demoKind == QStringLiteral("文档")) {
        m_context.openDocument(m_demoPath); // no message when it cannot be opened
    }
}

void AttachedResourcesWindow::updateDemoButton()
{
    QTreeWidgetItem *item = m_list->currentItem();
    // The Stop caption shows only while the selected row's path is the one playing and the player
    // reports "playing".
    const bool playingHere = item && item->isSelected() && !m_playingPath.isEmpty() &&
                             item->text(1) == m_playingPath &&
                             m_player->GetStatus() == QLatin1String("playing");
    m_demoButton->setText(playingHere ? StopCaption : DemoCaption);
}

void AttachedResourcesWindow::musicTimerTick()
{
    // The timer polls the player; once playback has ended on its own, polling stops and the
    // caption returns to Demo.
    if (m_player->GetStatus() == QLatin1String("playing"))
        return;
    setMusicTimer(0);
    m_playingPath.clear();
    updateDemoButton();
}

void AttachedResourcesWindow::setMusicTimer(int ms)
{
    // Zero or a negative interval stops the timer.
    if (ms <= 0)
        m_timer.stop();
    else
        m_timer.start(ms);
}

void AttachedResourcesWindow::stopMusic()
{
    // Stop comes before Close.
    m_player->Stop();
    m_player->Close();
}

} // namespace velunar::widgets
