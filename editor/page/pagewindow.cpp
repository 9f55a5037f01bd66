/*
 * Runs the full-screen page editor dialog: it owns the page board, the renderer that fills it with
 * the current page's controls, the eight focus handles, two rows of buttons, the property panel
 * and one media player per music box. Every edit is pushed on the shared undo stack as a lesson
 * command; after undo, redo, paste, ordering or a drop, the page is cleared, rendered again, and
 * its selection restored by component name. The selection is a list of names whose first entry
 * must match the chooser's current item. Clipboard, delete, save and page keys are window actions
 * that the hidden focus sink lets through, while arrow and Esc keys move or deselect components.
 */
#include "page/pagewindow.h"

#include "carried/carriedfiles.h"
#include "document/lesson.h"
#include "document/pagedirectory.h"
#include "media/mediaplayer.h"
#include "page/componentchooser.h"
#include "page/componentediting.h"
#include "page/componentwriter.h"
#include "page/filedrop.h"
#include "page/propertypanel.h"
#include "page/selectionmarks.h"
#include "page/textediting.h"
#include "session/addcomponentcommand.h"
#include "session/componentchangecommand.h"
#include "session/deletecomponentcommand.h"
#include "session/editorstate.h"
#include "session/lessoncommandgroup.h"
#include "session/movecomponentscommand.h"
#include "ui/clock.h"
#include "ui/prompter.h"
#include "ui/screen.h"
#include "widgets/componentkind.h"
#include "widgets/componenttemplates.h"
#include "widgets/flashframe.h"
#include "widgets/pageboard.h"
#include "widgets/pagerenderer.h"
#include "widgets/pageturnicon.h"
#include "widgets/picturebox.h"
#include "widgets/picturebutton.h"
#include "widgets/resourcelocation.h"
#include "widgets/texteditor.h"
#include "widgets/transparentlabel.h"
#include "widgets/videoboard.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableWidget>

#include <memory>

namespace velunar::editor {

namespace {

using widgets::ComponentKind;
using SelectedKind = PageWindowState::SelectedKind;

constexpr int buttonWidth = 85;
constexpr int buttonHeight = 25;
constexpr int firstRowOffset = 70;
constexpr int secondRowOffset = 38;
constexpr int panelMargin = 5;
// routeMenuCommand declines any id at or above this; only smaller ids are taken as page numbers.
constexpr int pageDirectoryRoutingLimit = 100;

// Same order as the positions placeFocusHandles computes: top-left, top-middle, top-right, left,
// right, bottom-left, bottom-middle, bottom-right.
const std::array<const char16_t *, 8> handleNames{
    u"左上标签", u"上标签", u"右上标签", u"左标签", u"右标签", u"左下标签", u"下标签", u"右下标签"};

// Linear scan that returns the first control whose tag equals tag, or nullptr when none does.
template <typename T> QWidget *findByTag(const QList<T *> &list, int tag)
{
    for (T *control : list) {
        if (widgets::tagOf(control) == tag)
            return control;
    }
    return nullptr;
}

// The state's screen comes first, then the primary screen, and 1024×768 only when neither exists.
QSize screenSize(const EditorState &state)
{
    if (state.screen)
        return state.screen->size();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->size();
    return QSize(1024, 768);
}

} // namespace

PageWindow::PageWindow(EditorState &state, QWidget *parent, MediaPlayerFactory factory)
    : QDialog(parent), m_state(state), m_pages(state, *this), m_playerFactory(std::move(factory))
{
    // Without a factory, each music box gets a plain media::MediaPlayer.
    if (!m_playerFactory)
        m_playerFactory = [] { return std::make_unique<media::MediaPlayer>(); };
    setObjectName(QStringLiteral("页面窗口"));
    setWindowTitle(QStringLiteral("Velunar"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);

    buildControls();
    layOut();
    buildEditing();
    buildHistory();
    buildKeys();
    m_fileDrop = std::make_unique<FileDrop>(*this);
    setAcceptDrops(true);

    // The page directory: its items are page numbers.
    m_directory = new QMenu(this);
    m_directory->setObjectName(QStringLiteral("目录"));
    connect(m_directory, &QMenu::triggered, this,
            [this](QAction *action) { routeMenuCommand(action->data().toInt()); });
    // Directory commands are routed only from here until the destructor switches routing off
    // again.
    m_routing = true;

    // Page 1 is rendered into an empty component set.
    m_page.components.destroyAll();
    renderPage(1);
}

PageWindow::~PageWindow()
{
    // Routing stops and the undo stack's signals are cut first, so nothing renders a page while
    // the window is torn down.
    m_routing = false;
    disconnect(&m_state.undoStack, nullptr, this, nullptr);
    // A pending text edit is saved while its editor still exists.
    m_textEditing->savePending();
    // The editing handlers go before the controls they watch.
    delete m_editing;
    m_editing = nullptr;
    delete m_textEditing;
    m_textEditing = nullptr;
    // Each player is stopped and closed before the list drops them.
    releaseMediaPlayers();
}

void PageWindow::buildEditing()
{
    // The focus sink lies outside the visible surface: it must be shown to take the focus.
    m_focusSink = new QLineEdit(m_board);
    m_focusSink->setObjectName(QStringLiteral("隐藏编辑框"));
    // At (-20, -20) and 1×1 the sink stays off the visible surface yet can hold the focus, so the
    // surface's keys reach the eventFilter.
    m_focusSink->setGeometry(-20, -20, 1, 1);
    m_focusSink->setFocusPolicy(Qt::ClickFocus);
    m_focusSink->installEventFilter(this);
    m_textEditing = new TextEditing(*this);
    // ComponentEditing takes a reference to TextEditing, so TextEditing must be made first; the
    // destructor frees them in the other order.
    m_editing = new ComponentEditing(*this, *m_textEditing);
}

void PageWindow::done(int result)
{
    // Saves an unfinished text edit whichever way the dialog closes, before QDialog::done hides
    // it.
    m_textEditing->savePending();
    QDialog::done(result);
}

void PageWindow::keyPressEvent(QKeyEvent *event)
{
    if (componentKey(event))
        return;
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool PageWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Ignoring a ShortcutOverride lets the window's shortcut fire instead of the line edit typing
    // the key; returning true keeps the line edit from taking the override.
    if (watched == m_focusSink && event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
            key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::Key_Y)) {
            // Not taken here, so the window's undo and redo shortcuts get them.
            event->ignore();
            return true;
        }
        // Nor the clipboard, delete, page and save keys of the window.
        for (const QAction *action : std::as_const(m_keyActions)) {
            for (const QKeySequence &sequence : action->shortcuts()) {
                // Only single-key sequences are compared, which covers every shortcut buildKeys
                // registers.
                if (sequence.count() == 1 && sequence[0] == key->keyCombination()) {
                    event->ignore();
                    return true;
                }
            }
        }
    }
    // Arrow and Esc keys typed into the sink move or deselect components instead of editing its
    // text.
    if (watched == m_focusSink && event->type() == QEvent::KeyPress &&
        componentKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void PageWindow::releaseMediaPlayers()
{
    for (const auto &player : m_page.mediaPlayers) {
        player->Stop();
        player->Close();
    }
    m_page.mediaPlayers.clear();
}

void PageWindow::buildControls()
{
    m_board = new widgets::PageBoard(this);
    m_board->setObjectName(QStringLiteral("背景画板"));
    m_templates = new widgets::ComponentTemplates(m_board);
    // In the editor an animation box shows a light plate until it plays, so it can be found and
    // picked on the page.
    QWidget *animation =
        m_templates->templateWidget(widgets::ComponentTemplates::Template::AnimationFrame);
    // Only the template widget's palette changes; the animation boxes of each page take their look
    // from it.
    QPalette plate = animation->palette();
    plate.setColor(QPalette::Window, QColor(0xEC, 0xEC, 0xEC));
    animation->setPalette(plate);
    animation->setAutoFillBackground(true);
    m_renderer = std::make_unique<widgets::PageRenderer>(*m_board, *m_templates);
    // Each built-in background is decoded once per window, however often the pages turn.
    m_renderer->setBuiltinBackgrounds([decoded = std::make_shared<QHash<int, QImage>>()](int n) {
        auto found = decoded->constFind(n);
        if (found == decoded->constEnd())
            found = decoded->insert(n, QImage::fromData(carriedBackground(n)));
        return *found;
    });
    m_renderer->setResourcePaths([this](widgets::PageRenderer::ResourceCategory,
                                        const QString &text) {
        const QFileInfo project(m_state.projectPath);
        // Resources resolve against the project's folder when the project path names an existing
        // file, and against an empty base otherwise.
        return widgets::locateResource(text, project.isFile() ? project.absolutePath() : QString());
    });

    // Each handle is a 5×5 dark blue label, hidden until a page with components renders.
    for (std::size_t i = 0; i < m_handles.size(); ++i) {
        auto *handle = new QLabel(m_board);
        handle->setObjectName(QString::fromUtf16(handleNames[i]));
        handle->resize(5, 5);
        handle->setAutoFillBackground(true);
        QPalette palette = handle->palette();
        palette.setColor(QPalette::Window, QColor(0, 0, 128));
        handle->setPalette(palette);
        handle->hide();
        m_handles[i] = handle;
    }

    // First row.
    m_firstRow = {
        addCaptionButton(QStringLiteral("添加页面按钮"), QStringLiteral("添加页面"), 23),
        addCaptionButton(QStringLiteral("插入页面按钮"), QStringLiteral("插入页面"), 113),
        addCaptionButton(QStringLiteral("删除页面按钮"), QStringLiteral("删除页面"), 203),
        addCaptionButton(QStringLiteral("目录按钮"), QStringLiteral("目  录"), 316),
        addCaptionButton(QStringLiteral("背景按钮"), QStringLiteral("页面背景"), 406),
        addCaptionButton(QStringLiteral("附加资源按钮"), QStringLiteral("附加资源"), 496),
    };
    // Only the x of each button is set here; layOut sets the y from the board's height.
    connect(m_firstRow[0], &QAbstractButton::clicked, this, [this] { m_pages.addPage(); });
    connect(m_firstRow[1], &QAbstractButton::clicked, this, [this] { m_pages.insertPage(); });
    connect(m_firstRow[2], &QAbstractButton::clicked, this, [this] { m_pages.deletePage(); });
    connect(m_firstRow[3], &QAbstractButton::clicked, this, [this] { showPageDirectory(); });
    connect(m_firstRow[4], &QAbstractButton::clicked, this, [this] { chooseBackground(); });
    connect(m_firstRow[5], &QAbstractButton::clicked, this, [this] { openAttachedResources(); });

    // Second row.
    QAbstractButton *preview =
        addCaptionButton(QStringLiteral("预览按钮"), QStringLiteral("预  览"), 23);
    connect(preview, &QAbstractButton::clicked, this, [this] {
        // The preview callback may be unset, and then the button does nothing.
        if (m_preview)
            m_preview();
    });
    auto makeTurnButton = [this](const QString &name, const QString &hint, bool forward, int left) {
        auto *button = new QPushButton(this);
        button->setObjectName(name);
        button->setIcon(widgets::pageTurnIcon(forward));
        button->setToolTip(hint);
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(left, 0, buttonWidth, buttonHeight);
        return button;
    };
    m_previousButton =
        makeTurnButton(QStringLiteral("上页按钮"), QStringLiteral("上一页"), false, 144);
    m_nextButton = makeTurnButton(QStringLiteral("下页按钮"), QStringLiteral("下一页"), true, 234);
    connect(m_previousButton, &QAbstractButton::clicked, this, [this] { m_pages.previousPage(); });
    connect(m_nextButton, &QAbstractButton::clicked, this, [this] { m_pages.nextPage(); });

    m_pageLabel = new widgets::TransparentLabel(QString(), this);
    m_pageLabel->setObjectName(QStringLiteral("页码标签"));
    m_pageLabel->setGeometry(334, 0, 122, buttonHeight);
    m_pageLabel->setAlignment(Qt::AlignCenter);

    QAbstractButton *exit =
        addCaptionButton(QStringLiteral("退出按钮"), QStringLiteral("退  出"), 496);
    connect(exit, &QAbstractButton::clicked, this, [this] { accept(); });
    // The second row's controls get their y in layOut, just like the first row.
    m_secondRow = {preview, m_previousButton, m_nextButton, m_pageLabel, exit};

    // The property panel: the chooser and the property table of the selection.
    m_propertyPanel = new PropertyPanel(*this, this);
    m_panel = m_propertyPanel;
    m_chooser = m_propertyPanel->chooser();
    m_table = m_propertyPanel->table();
}

QAbstractButton *PageWindow::addCaptionButton(const QString &name, const QString &caption, int left)
{
    // Plain push buttons: their captions stay readable over any page background.
    auto *button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(left, 0, buttonWidth, buttonHeight);
    return button;
}

// The page label is transparent: its text takes black or white, whichever stands out against
// the background beneath it.
void PageWindow::updatePageLabelContrast()
{
    const std::optional<QColor> text = m_board->textColorOver(m_pageLabel->geometry());
    if (!text)
        return;
    QPalette palette = m_pageLabel->palette();
    palette.setColor(QPalette::WindowText, *text);
    m_pageLabel->setPalette(palette);
}

void PageWindow::layOut()
{
    // The window covers the whole screen at a fixed size, and both rows are anchored to the
    // board's bottom: on a 768-high screen the first row sits at y 698 and the second at y 730.
    const QSize screen = screenSize(m_state);
    setGeometry(0, 0, screen.width(), screen.height());
    setFixedSize(screen);
    raise();

    m_board->setGeometry(0, 0, width(), height());
    const int boardHeight = m_board->height();
    for (QAbstractButton *button : std::as_const(m_firstRow))
        button->move(button->x(), boardHeight - firstRowOffset);
    for (QWidget *control : std::as_const(m_secondRow))
        control->move(control->x(), boardHeight - secondRowOffset);

    // The panel sits in the bottom-right corner, 5 px from both edges.
    m_panel->move(m_board->width() - m_panel->width() - panelMargin,
                  boardHeight - m_panel->height() - panelMargin);
    m_propertyPanel->setValueColumnWidth(72);
}

void PageWindow::renderPage(int n)
{
    // Handles are hidden first and shown again only when the page renders with components.
    setFocusHandlesVisible(false);
    m_state.currentPage = n;

    const widgets::PageRenderer::Outcome outcome =
        m_renderer->render(m_state.lesson, n, m_page.components);
    updatePageLabelContrast();
    // The count and the turn buttons change only when the renderer reports a count; on page 1 of 1
    // both turn buttons are disabled.
    if (outcome.pageCount) {
        const int count = *outcome.pageCount;
        m_state.pageCount = count;
        m_pageLabel->setText(QStringLiteral("第 %1 页共 %2 页").arg(n).arg(count));
        m_previousButton->setEnabled(n != 1);
        m_nextButton->setEnabled(n != count);
    }
    // Chooser items are added before the status is checked, so they are in place even when
    // rendering ends early.
    for (const auto &item : outcome.chooserItems)
        addChooserItem(*m_chooser, item.text, item.data);

    using Status = widgets::PageRenderer::Outcome::Status;
    // A read failure or an empty page returns early, which leaves the handles hidden, no player
    // made and nothing selected.
    if (outcome.status == Status::ReadFailed) {
        if (m_state.prompter)
            m_state.prompter->inform(widgets::projectReadFailedMessage());
        return;
    }
    if (outcome.status == Status::NoComponents) {
        if (m_state.prompter)
            m_state.prompter->inform(widgets::emptyPageMessage(), QString(),
                                     ui::Prompter::Icon::Information);
        return;
    }

    // One media player per music-box number 1…K. The previous ones were stopped by the clear.
    m_page.mediaPlayers.clear();
    // Player k-1 serves music box k. A highest number of 3 makes three players, even when box 2
    // does not exist.
    for (int k = 1; k <= outcome.highestMusicNumber; ++k)
        m_page.mediaPlayers.push_back(m_playerFactory());

    setFocusHandlesVisible(true);
    // The renderer's first component becomes the selection, and refreshSelection then fills the
    // panel for it.
    selectChooserItem(*m_chooser, outcome.firstComponent);
    refreshSelection();
}

void PageWindow::clearPage()
{
    m_textEditing->savePending();
    // Music first: each button's player is stopped before the button goes.
    for (widgets::PictureButton *button : std::as_const(m_page.components.musicButtons)) {
        // The button's tag minus the music offset gives its box number; a number with no player is
        // skipped.
        const int k = widgets::tagOf(button) - widgets::musicButtonTagOffset;
        if (k >= 1 && k <= int(m_page.mediaPlayers.size()))
            m_page.mediaPlayers[std::size_t(k - 1)]->Stop();
    }
    m_page.components.destroyAll();
    m_chooser->clear();
    // A selection belongs to its page: the same names on another page are other components.
    m_page.selection.clear();
}

bool PageWindow::routeMenuCommand(int id)
{
    // Returns false while routing is off or for an id of 100 or more, so the caller can tell the
    // command went unhandled.
    if (!m_routing || id >= pageDirectoryRoutingLimit)
        return false;
    m_pages.goToPage(id);
    return true;
}

void PageWindow::fillPageDirectory()
{
    m_directory->clear();
    const QList<PageList::DirectoryItem> items = m_pages.directoryItems();
    // A separator goes between items, never before the first one.
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            m_directory->addSeparator();
        QAction *action = m_directory->addAction(items[i].text);
        action->setData(items[i].id);
    }
}

void PageWindow::showPageDirectory()
{
    fillPageDirectory();
    if (m_directory->isEmpty())
        return;
    // The directory shows page pictures: a click turns to the page, a drag moves it.
    auto *pictures = findChild<PageDirectory *>();
    // The picture directory is made once, on its first use; later calls find it as a child and
    // reuse it.
    if (!pictures) {
        pictures = new PageDirectory(
            m_state, [](int n) { return QImage::fromData(carriedBackground(n)); }, this);
        connect(pictures, &PageDirectory::pageChosen, this,
                [this](int page) { routeMenuCommand(page); });
        connect(pictures, &PageDirectory::pageMoveRequested, this,
                [this, pictures](int from, int to) {
                    // The pop-up's place is kept, so it can open again there after the move
                    // renders the page.
                    const QPoint place = pictures->pos();
                    m_pages.movePage(from, to);
                    pictures->setItems(m_pages.directoryItems(), m_board->size());
                    // Showing the moved page may close the pop-up; it stays for the next move.
                    if (!pictures->isVisible())
                        pictures->popupAt(place);
                });
    }
    pictures->setItems(m_pages.directoryItems(), m_board->size());
    pictures->popupAt(QCursor::pos());
}

void PageWindow::chooseBackground()
{
    // Without a background callback the button does nothing. The callback paints the picture it is
    // given stretched over the board, and the page label's colour is then checked again against
    // it.
    if (!m_background)
        return;
    m_background(m_state.currentPage, [this](const QImage &picture) {
        m_board->drawStretched(picture);
        m_board->update();
        updatePageLabelContrast();
        m_pageLabel->update();
    });
}

QWidget *PageWindow::controlByTag(std::optional<ComponentKind> kind, int tag) const
{
    if (!kind)
        return nullptr;
    const widgets::PageComponents &c = m_page.components;
    switch (*kind) {
    case ComponentKind::TextBox:
        return findByTag(c.textLabels, tag);
    case ComponentKind::PictureBox:
        return findByTag(c.pictureBoxes, tag);
    case ComponentKind::VideoBox:
        return findByTag(c.videoBoards, tag);
    case ComponentKind::MusicBox:
        return findByTag(c.musicButtons, tag);
    case ComponentKind::AnimationBox:
        return findByTag(c.animationFrames, tag);
    }
    return nullptr;
}

QWidget *PageWindow::selectedControl() const
{
    return controlByTag(componentKindOf(m_page.selectedKind), m_page.selectedTag);
}

QWidget *PageWindow::controlOf(const QString &name) const
{
    const std::optional<widgets::ComponentName> parsed = widgets::parseComponentName(name);
    // A name that cannot be parsed gives nullptr.
    if (!parsed)
        return nullptr;
    // The tag is the component number plus its kind's selected-tag offset, the same rule
    // selectedName reverses.
    return controlByTag(parsed->kind, parsed->number + selectedTagOffset(parsed->kind));
}

QWidget *PageWindow::selectedTextEditor() const
{
    if (m_page.selectedKind != SelectedKind::TextBox &&
        m_page.selectedKind != SelectedKind::TextEditing)
        return nullptr;
    // A label and its editor share a number: the label offset is taken off its tag and the editor
    // offset added on.
    return findByTag(m_page.components.textEditors, m_page.selectedTag -
                                                        widgets::textLabelTagOffset +
                                                        widgets::textEditorTagOffset);
}

media::MediaPlayer *PageWindow::musicPlayer(int n) const
{
    // n is 1-based, and 0 or a number past the last player gives nullptr.
    if (n < 1 || n > int(m_page.mediaPlayers.size()))
        return nullptr;
    return m_page.mediaPlayers[std::size_t(n - 1)].get();
}

void PageWindow::ensureMediaPlayers(int n)
{
    // Only grows the list; it never removes players.
    while (int(m_page.mediaPlayers.size()) < n)
        m_page.mediaPlayers.push_back(m_playerFactory());
}

QWidget *PageWindow::focusSink() const
{
    return m_focusSink;
}

document::LessonPage *PageWindow::shownPage() const
{
    return m_state.lesson.page(m_state.currentPage);
}

const document::LessonComponent *PageWindow::component(const QString &name) const
{
    const document::LessonPage *page = shownPage();
    return page ? page->component(name) : nullptr;
}

QString PageWindow::selectedName() const
{
    const std::optional<ComponentKind> kind = componentKindOf(m_page.selectedKind);
    if (!kind || !selectedControl())
        return QString();
    return widgets::componentName(*kind, m_page.selectedTag - selectedTagOffset(*kind));
}

void PageWindow::addComponent(const document::LessonComponent &component)
{
    if (!shownPage())
        return;
    // QUndoStack::push runs the command's redo at once, so the component is added to the lesson
    // here.
    m_state.undoStack.push(new AddComponentCommand(m_state.lesson, m_state.currentPage, component));
}

bool PageWindow::changeComponent(const QString &name, const QString &text,
                                 const std::function<void(document::LessonComponent &)> &edit)
{
    const document::LessonComponent *before = component(name);
    if (!before)
        return false;
    // The edit works on a copy. When it leaves the stored form unchanged nothing is pushed, yet
    // true is still returned because the component exists.
    document::LessonComponent after = *before;
    edit(after);
    if (!after.storesSameAs(*before))
        m_state.undoStack.push(
            new ComponentChangeCommand(m_state.lesson, m_state.currentPage, *before, after, text));
    return true;
}

void PageWindow::deleteComponent(const QString &name)
{
    if (!component(name))
        return;
    m_state.undoStack.push(new DeleteComponentCommand(m_state.lesson, m_state.currentPage, name));
}

void PageWindow::buildHistory()
{
    m_undoAction = new QAction(this);
    m_undoAction->setObjectName(QStringLiteral("撤销"));
    // Ctrl+Y is not on undo; it is one of redo's two shortcuts.
    m_undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_undoAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_undoAction, &QAction::triggered, this, &PageWindow::undo);
    m_redoAction = new QAction(this);
    m_redoAction->setObjectName(QStringLiteral("重做"));
    m_redoAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    m_redoAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_redoAction, &QAction::triggered, this, &PageWindow::redo);
    addAction(m_undoAction);
    addAction(m_redoAction);

    m_historyMenu = new QMenu(this);
    m_historyMenu->setObjectName(QStringLiteral("编辑历史"));
    m_historyMenu->addAction(m_undoAction);
    m_historyMenu->addAction(m_redoAction);

    QUndoStack &stack = m_state.undoStack;
    // Both signals refresh the item texts, so the history menu names the next step to undo and to
    // redo.
    connect(&stack, &QUndoStack::indexChanged, this, &PageWindow::updateHistoryActions);
    connect(&stack, &QUndoStack::cleanChanged, this, &PageWindow::updateHistoryActions);
    updateHistoryActions();
}

void PageWindow::updateHistoryActions()
{
    const QUndoStack &stack = m_state.undoStack;
    m_undoAction->setText(historyItemText(QStringLiteral("撤销"), stack.undoText()));
    m_undoAction->setEnabled(stack.canUndo());
    m_redoAction->setText(historyItemText(QStringLiteral("重做"), stack.redoText()));
    m_redoAction->setEnabled(stack.canRedo());
}

void PageWindow::undo()
{
    stepHistory(true);
}

void PageWindow::redo()
{
    stepHistory(false);
}

void PageWindow::stepHistory(bool undo)
{
    // A pending text edit and a panel value are committed first, so they are recorded before the
    // history moves.
    m_textEditing->savePending();
    m_propertyPanel->applyNumericValue();
    QUndoStack &stack = m_state.undoStack;
    if (undo ? !stack.canUndo() : !stack.canRedo())
        return;
    // The step undo would reverse sits just below the index, and the one redo would replay sits at
    // it; it must be fetched before the stack moves.
    const auto *command = dynamic_cast<const LessonCommand *>(
        stack.command(undo ? stack.index() - 1 : stack.index()));
    if (undo)
        stack.undo();
    else
        stack.redo();
    // Only lesson commands know which page and selection to show; any other command leaves the
    // page as it is.
    if (command)
        showChange(command->pageAfter(undo), command->selectionsAfter(undo));
}

void PageWindow::showChange(int page, const QStringList &selection)
{
    clearPage();
    // The page is kept within the lesson: with 5 pages, a command naming page 7 shows page 5, and
    // an empty lesson still shows page 1.
    renderPage(qBound(1, page, qMax(1, m_state.lesson.childCount())));
    QStringList shown;
    for (const QString &name : selection) {
        // Names without a chooser item on the rendered page are dropped, and with none left the
        // renderer's own selection stays.
        if (m_chooser->findText(name, Qt::MatchExactly) >= 0)
            shown.append(name);
    }
    if (!shown.isEmpty())
        selectNames(shown);
}

void PageWindow::finishTextEditing()
{
    m_textEditing->finish();
}

void PageWindow::refreshSelection()
{
    m_propertyPanel->refresh();
}

void PageWindow::openAttachedResources()
{
    if (m_attachedResources)
        m_attachedResources();
}

void PageWindow::placeFocusHandles()
{
    // The handles are raised every time, so they stay above controls that were made or raised
    // since.
    for (QLabel *handle : m_handles)
        handle->raise();
    updateSelectionMarks();
    const QWidget *control = selectedControl();
    if (!control)
        return;
    const int l = control->x();
    const int t = control->y();
    const int w = control->width();
    const int h = control->height();
    // For a control at (100, 50) of size 80×40, the top-left handle goes to (94, 44), the
    // top-middle one to (137, 44) and the bottom-right one to (181, 91).
    const std::array<QPoint, 8> positions{{
        {l - 6, t - 6},
        {int(l + w / 2.0 - 3), t - 6},
        {l + w + 1, t - 6},
        {l - 6, int(t + h / 2.0 - 2)},
        {l + w + 1, int(t + h / 2.0 - 2)},
        {l - 6, t + h + 1},
        {int(l + w / 2.0 - 3), t + h + 1},
        {l + w + 1, t + h + 1},
    }};
    for (std::size_t i = 0; i < m_handles.size(); ++i)
        m_handles[i]->move(positions[i]);
    // A value editor of the property panel that still has the focus applies its value now.
    if (m_focusSink)
        m_focusSink->setFocus(Qt::OtherFocusReason);
}

void PageWindow::setFocusHandlesVisible(bool visible)
{
    for (QLabel *handle : m_handles)
        handle->setVisible(visible);
}

} // namespace velunar::editor

namespace velunar::editor {

namespace {

// Every kind not listed, a text box included, maps to the animation category.
widgets::PageRenderer::ResourceCategory categoryOf(ComponentKind kind)
{
    switch (kind) {
    case ComponentKind::PictureBox:
        return widgets::PageRenderer::ResourceCategory::Picture;
    case ComponentKind::VideoBox:
        return widgets::PageRenderer::ResourceCategory::Video;
    case ComponentKind::MusicBox:
        return widgets::PageRenderer::ResourceCategory::Music;
    default:
        return widgets::PageRenderer::ResourceCategory::Animation;
    }
}

// The text of a step on several components: their names, or how many when they are many.
QString stepText(const QString &verb, const QStringList &names)
{
    // With four or more names the text is the verb and their count; with three or fewer it is the
    // verb and the names joined by commas.
    constexpr int namedAtMost = 3;
    if (names.size() > namedAtMost)
        return verb + QStringLiteral(" %1 个组件").arg(names.size());
    return verb + u' ' + names.join(QStringLiteral(", "));
}

} // namespace

QStringList PageWindow::selectedNames() const
{
    // The chooser's current item is always the first name, and with no selected control the list
    // is empty.
    const QString first = selectedName();
    if (first.isEmpty())
        return {};
    QStringList names{first};
    // The stored list counts only when it starts with the current item, so choosing another
    // component through the chooser leaves just that one.
    if (m_page.selection.value(0) != first)
        return names;
    for (const QString &name : m_page.selection.mid(1)) {
        if (!names.contains(name) && controlOf(name) && component(name))
            names.append(name);
    }
    return names;
}

void PageWindow::selectNames(const QStringList &names)
{
    // Duplicates are dropped, and so are names with no live control or no stored component; with
    // none left the selection is cleared instead.
    QStringList valid;
    for (const QString &name : names) {
        if (!valid.contains(name) && controlOf(name) && component(name))
            valid.append(name);
    }
    if (valid.isEmpty()) {
        clearSelection();
        return;
    }
    m_page.selection = valid;
    {
        // The chooser's signals are blocked while it shows the first name, so changing its item
        // does not cut the selection back to one.
        const QSignalBlocker blocker(m_chooser);
        selectChooserItem(*m_chooser, valid.first());
    }
    setFocusHandlesVisible(true);
    refreshSelection();
}

void PageWindow::selectAll()
{
    QStringList names;
    if (const document::LessonPage *page = shownPage()) {
        for (const document::LessonComponent *c : page->components())
            names.append(c->name());
    }
    // The selected one stays the first, the one the panel shows.
    const QString first = selectedName();
    // The selected component is moved to the front, so the panel keeps showing it after Ctrl+A.
    if (names.contains(first)) {
        names.removeAll(first);
        names.prepend(first);
    }
    if (!names.isEmpty())
        selectNames(names);
}

void PageWindow::clearSelection()
{
    // A running text edit is finished and a panel value applied before the selection goes.
    finishTextEditing();
    m_propertyPanel->applyNumericValue();
    m_page.selection.clear();
    m_page.selectedKind = SelectedKind::None;
    {
        const QSignalBlocker blocker(m_chooser);
        m_chooser->setCurrentIndex(-1);
    }
    refreshSelection();
    setFocusHandlesVisible(false);
    // The focus moves to the sink, so arrow and Esc keys keep reaching componentKey through its
    // filter.
    if (m_focusSink)
        m_focusSink->setFocus(Qt::OtherFocusReason);
}

void PageWindow::updateSelectionMarks()
{
    // Before buildEditing has run there is no editor, and so no marks to update.
    auto *marks = m_editing ? m_editing->marks() : nullptr;
    if (!marks)
        return;
    QList<QRect> frames;
    const QStringList names = selectedNames();
    // The first name carries the focus handles, so only the others get frames.
    for (const QString &name : names.mid(1)) {
        if (const QWidget *control = controlOf(name))
            frames.append(control->geometry());
    }
    marks->setFrames(frames);
}

void PageWindow::showPageWith(const QStringList &names)
{
    clearPage();
    renderPage(m_state.currentPage);
    selectNames(names);
}

void PageWindow::buildKeys()
{
    const auto add = [this](const QString &name, const QList<QKeySequence> &keys,
                            void (PageWindow::*slot)()) {
        auto *action = new QAction(name, this);
        action->setObjectName(name);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        // Kept so that the sink's filter can let these keys through and action() can find them by
        // name.
        m_keyActions.append(action);
        return action;
    };
    add(QStringLiteral("复制"), {QKeySequence(Qt::CTRL | Qt::Key_C)}, &PageWindow::copySelection);
    add(QStringLiteral("剪切"), {QKeySequence(Qt::CTRL | Qt::Key_X)}, &PageWindow::cutSelection);
    QAction *pasteAction =
        add(QStringLiteral("粘贴"), {QKeySequence(Qt::CTRL | Qt::Key_V)}, &PageWindow::paste);
    add(QStringLiteral("创建副本"), {QKeySequence(Qt::CTRL | Qt::Key_D)},
        &PageWindow::duplicateSelection);
    add(QStringLiteral("删除"), {QKeySequence(Qt::Key_Delete)}, &PageWindow::deleteSelection);
    add(QStringLiteral("保存"), {QKeySequence(Qt::CTRL | Qt::Key_S)}, &PageWindow::save);
    add(QStringLiteral("全选"), {QKeySequence(Qt::CTRL | Qt::Key_A)}, &PageWindow::selectAll);
    for (const auto &[name, key] : {std::pair{QStringLiteral("上一页"), Qt::Key_PageUp},
                                    std::pair{QStringLiteral("下一页"), Qt::Key_PageDown},
                                    std::pair{QStringLiteral("首页"), Qt::Key_Home},
                                    std::pair{QStringLiteral("末页"), Qt::Key_End}}) {
        auto *action = new QAction(name, this);
        action->setObjectName(name);
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WindowShortcut);
        // The capture copies key, since a structured binding from the loop is not captured by the
        // lambda on its own.
        connect(action, &QAction::triggered, this, [this, key = key] { turnPageByKey(key); });
        addAction(action);
        m_keyActions.append(action);
    }
    // The page surface's menu also pastes, for those who work with the mouse.
    m_historyMenu->addSeparator();
    // The same action serves both the menu and Ctrl+V.
    m_historyMenu->addAction(pasteAction);
}

QAction *PageWindow::action(const QString &name) const
{
    for (QAction *action : m_keyActions) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

bool PageWindow::componentKey(QKeyEvent *event)
{
    // The keypad flag is removed, so arrow keys on the number pad count as plain arrows.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if ((modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier) ||
            selectedNames().isEmpty())
            return false;
        // Shift moves 10 px a step, and no modifier moves 1 px; any other modifier leaves the key
        // unhandled.
        const int step = modifiers == Qt::ShiftModifier ? 10 : 1;
        const int dx = event->key() == Qt::Key_Left    ? -step
                       : event->key() == Qt::Key_Right ? step
                                                       : 0;
        const int dy = event->key() == Qt::Key_Up ? -step : event->key() == Qt::Key_Down ? step : 0;
        nudgeSelection(dx, dy);
        return true;
    }
    case Qt::Key_Escape:
        if (modifiers != Qt::NoModifier)
            return false;
        // Esc selects nothing; while a text is typed it leaves the edit going.
        if (!m_textEditing->pendingEditor())
            clearSelection();
        return true;
    default:
        return false;
    }
}

QList<ComponentClipboard::Item> PageWindow::clipboardItems(const QStringList &names) const
{
    QList<ComponentClipboard::Item> items;
    for (const QString &name : names) {
        const document::LessonComponent *c = component(name);
        if (!c)
            continue;
        QString file;
        // Only non-text kinds whose text names a file, neither empty nor "无", carry a file; it is
        // added only when the resolved path is an existing file.
        if (c->kind() != ComponentKind::TextBox && !c->text().isEmpty() &&
            c->text() != QStringLiteral("无")) {
            const QFileInfo info(m_renderer->resourcePath(categoryOf(c->kind()), c->text()));
            if (info.isFile())
                file = info.absoluteFilePath();
        }
        items.append({*c, file});
    }
    return items;
}

void PageWindow::copySelection()
{
    m_textEditing->savePending();
    m_propertyPanel->applyNumericValue();
    const QStringList names = selectedNames();
    if (names.isEmpty())
        return;
    QGuiApplication::clipboard()->setMimeData(
        ComponentClipboard::toMimeData(clipboardItems(names)));
}

void PageWindow::cutSelection()
{
    const QStringList names = selectedNames();
    if (names.isEmpty())
        return;
    // The copy runs first, then the deletion is one step named after the cut.
    copySelection();
    deleteNames(names, stepText(QStringLiteral("剪切"), names));
}

void PageWindow::paste()
{
    const QList<ComponentClipboard::Item> items =
        ComponentClipboard::fromMimeData(QGuiApplication::clipboard()->mimeData());
    pasteItems(items, QStringLiteral("粘贴"));
}

void PageWindow::duplicateSelection()
{
    m_textEditing->savePending();
    m_propertyPanel->applyNumericValue();
    pasteItems(clipboardItems(selectedNames()), QStringLiteral("创建副本"));
}

void PageWindow::pasteItems(const QList<ComponentClipboard::Item> &items, const QString &verb)
{
    const document::LessonPage *page = shownPage();
    if (!page || items.isEmpty())
        return;
    m_textEditing->savePending();
    m_propertyPanel->applyNumericValue();
    // placeOnPage makes the components to add for the items on this page; each one becomes a child
    // of a single group, so the paste undoes as one step.
    const QList<document::LessonComponent> placed = ComponentClipboard::placeOnPage(items, *page);
    QStringList names;
    for (const document::LessonComponent &c : placed)
        names.append(c.name());
    auto *group =
        new LessonCommandGroup(m_state.lesson, m_state.currentPage, stepText(verb, names));
    for (const document::LessonComponent &c : placed)
        new AddComponentCommand(m_state.lesson, m_state.currentPage, c, group);
    m_state.undoStack.push(group);
    // The page renders again, so the new controls exist, and then the pasted names are selected.
    showPageWith(names);
}

void PageWindow::deleteSelection()
{
    const QStringList names = selectedNames();
    // A single component goes through the component editor, which makes the chooser's first item
    // the selection; several are deleted as one group.
    if (names.size() == 1)
        m_editing->deleteSelected();
    else if (!names.isEmpty())
        deleteNames(names, stepText(QStringLiteral("删除"), names));
}

void PageWindow::deleteNames(const QStringList &names, const QString &text)
{
    if (names.isEmpty() || !shownPage())
        return;
    auto *group = new LessonCommandGroup(m_state.lesson, m_state.currentPage, text);
    for (const QString &name : names)
        new DeleteComponentCommand(m_state.lesson, m_state.currentPage, name, group);
    m_state.undoStack.push(group);
    // The controls come off after the push. The chooser's first remaining item then becomes the
    // current one, and the handles are hidden only when the page has no components left.
    for (const QString &name : names)
        m_editing->removeControls(name);
    m_page.selection.clear();
    {
        const QSignalBlocker blocker(m_chooser);
        m_chooser->setCurrentIndex(m_chooser->count() > 0 ? 0 : -1);
    }
    refreshSelection();
    if (m_chooser->count() == 0)
        setFocusHandlesVisible(false);
}

void PageWindow::nudgeSelection(int dx, int dy)
{
    const QStringList names = selectedNames();
    if (names.isEmpty())
        return;
    m_propertyPanel->applyNumericValue();
    QList<MoveComponentsCommand::Change> changes;
    for (const QString &name : names) {
        QWidget *control = controlOf(name);
        const document::LessonComponent *before = component(name);
        if (!control || !before)
            continue;
        // moveControl keeps a text box's editor with its label, which setGeometry alone would not
        // do.
        m_editing->moveControl(control, control->geometry().translated(dx, dy));
        document::LessonComponent after = *before;
        after.setGeometry(control->geometry());
        changes.append({*before, std::move(after)});
    }
    if (changes.isEmpty())
        return;
    std::optional<qint64> now;
    // The step gets the clock's time only when the state has a clock; otherwise no time is given.
    if (m_state.clock)
        now = m_state.clock->nowMs();
    m_state.undoStack.push(new MoveComponentsCommand(m_state.lesson, m_state.currentPage, changes,
                                                     stepText(QStringLiteral("移动"), names), now));
    refreshSelection();
}

void PageWindow::commitMoves(const QStringList &names, const QString &verb)
{
    QList<MoveComponentsCommand::Change> changes;
    for (const QString &name : names) {
        const QWidget *control = controlOf(name);
        const document::LessonComponent *before = component(name);
        // Components whose stored geometry already matches their control are left out, and with
        // none changed nothing is pushed.
        if (!control || !before || before->geometry() == control->geometry())
            continue;
        document::LessonComponent after = *before;
        after.setGeometry(control->geometry());
        changes.append({*before, std::move(after)});
    }
    if (changes.isEmpty())
        return;
    // The verb is trimmed, so a verb that has a trailing space still gives a single space in the
    // step text.
    m_state.undoStack.push(new MoveComponentsCommand(m_state.lesson, m_state.currentPage, changes,
                                                     stepText(verb.trimmed(), names)));
}

void PageWindow::orderSelection(ComponentOrderCommand::Place place)
{
    const QStringList names = selectedNames();
    const document::LessonPage *page = shownPage();
    if (names.isEmpty() || !page)
        return;
    m_textEditing->savePending();
    m_propertyPanel->applyNumericValue();
    // Already there: nothing to record.
    QStringList order;
    for (const document::LessonComponent *c : page->components())
        order.append(c->name());
    // The chosen components in their page order, so they can be compared with the page's end.
    QStringList chosen;
    for (const QString &name : std::as_const(order)) {
        if (names.contains(name))
            chosen.append(name);
    }
    // With order A B C D, choosing C and D for the top matches the last two and records nothing;
    // choosing B and D does not match, so the step is pushed.
    const QStringList end = place == ComponentOrderCommand::Place::Top
                                ? order.mid(order.size() - chosen.size())
                                : order.mid(0, chosen.size());
    if (end == chosen)
        return;
    m_state.undoStack.push(
        new ComponentOrderCommand(m_state.lesson, m_state.currentPage, names, place));
    showPageWith(names);
}

void PageWindow::turnPageByKey(int key)
{
    m_propertyPanel->applyNumericValue();
    const int current = m_state.currentPage;
    const int count = m_state.pageCount;
    switch (key) {
    case Qt::Key_PageUp:
        if (current > 1)
            m_pages.previousPage();
        break;
    case Qt::Key_PageDown:
        if (current < count)
            m_pages.nextPage();
        break;
    case Qt::Key_Home:
        // Home and End first ask acceptPageTurn; PageUp and PageDown leave that to previousPage
        // and nextPage.
        if (current != 1 && m_pages.acceptPageTurn())
            m_pages.goToPage(1);
        break;
    case Qt::Key_End:
        // A count of 0, before any page has rendered, disables End.
        if (count > 0 && current != count && m_pages.acceptPageTurn())
            m_pages.goToPage(count);
        break;
    default:
        break;
    }
}

void PageWindow::save()
{
    m_textEditing->savePending();
    m_propertyPanel->applyNumericValue();
    if (m_save)
        m_save();
}

void PageWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that carry at least one local file are accepted, so the drop cursor shows only
    // for file drops.
    if (!FileDrop::localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void PageWindow::dragMoveEvent(QDragMoveEvent *event)
{
    if (!FileDrop::localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void PageWindow::dropEvent(QDropEvent *event)
{
    const QStringList files = FileDrop::localFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    m_textEditing->savePending();
    m_propertyPanel->applyNumericValue();
    // The drop point is mapped from window to board coordinates. Pending edits are saved first, so
    // the drop stays a step of its own.
    m_fileDrop->drop(files, m_board->mapFrom(this, event->position().toPoint()));
}

} // namespace velunar::editor
