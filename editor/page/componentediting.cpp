/*
 * Turns mouse events on the page board into component editing. This covers creation bands,
 * selection bands, moves, resizes and per-kind context menus, read from the board, its eight
 * resize handles and the controls cloned from the five templates. A press records the drag in
 * m_drag, m_dragged, m_pressGlobal and m_startGeometry, moves read that state, and the release
 * writes the result into the document through PageWindow as one undoable step. Controls, names and
 * chooser entries are found from each other by tag: a kind's offset plus the component's number.
 * An animation box can also be encoded into a video file and replaced by a video box through the
 * undo stack.
 */
#include "page/componentediting.h"

#include "document/lessoncomponent.h"
#include "media/mediaplayer.h"
#include "media/swfvideoencoder.h"
#include "page/componentchooser.h"
#include "page/componentwriter.h"
#include "page/pagewindow.h"
#include "page/rubberbandoverlay.h"
#include "page/selectionmarks.h"
#include "page/snapping.h"
#include "page/textediting.h"
#include "page/toolstrip.h"
#include "platform/regularfile.h"
#include "session/componentordercommand.h"
#include "session/editorstate.h"
#include "session/replacecomponentcommand.h"
#include "text/textvalues.h"
#include "ui/prompter.h"
#include "widgets/componenttemplates.h"
#include "widgets/flashframe.h"
#include "widgets/pageboard.h"
#include "widgets/pagerenderer.h"
#include "widgets/picturebox.h"
#include "widgets/picturebutton.h"
#include "widgets/texteditor.h"
#include "widgets/transparentlabel.h"
#include "widgets/videoboard.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QSignalBlocker>

namespace velunar::editor {

using widgets::ComponentKind;
using SelectedKind = PageWindowState::SelectedKind;
using Template = widgets::ComponentTemplates::Template;

namespace {

// Object names of the resize handles looked up on the board. Index i means the same handle in
// every array below: judged by the edge flags, 0 is top-left, 1 top, 2 top-right, 3 left, 4 right,
// 5 bottom-left, 6 bottom and 7 bottom-right.
const std::array<const char16_t *, 8> handleNames{
    u"左上标签", u"上标签", u"右上标签", u"左标签", u"右标签", u"左下标签", u"下标签", u"右下标签"};
// Which edges each handle drags.
constexpr std::array<bool, 8> movesLeft{true, false, false, true, false, true, false, false};
// Example: handle 2 has movesRight and movesTop set, so dragging it changes the right and top
// edges while the left and bottom edges stay where they were.
constexpr std::array<bool, 8> movesRight{false, false, true, false, true, false, false, true};
constexpr std::array<bool, 8> movesTop{true, true, true, false, false, false, false, false};
constexpr std::array<bool, 8> movesBottom{false, false, false, false, false, true, true, true};
// Cursors in handle order: corners 0 and 7 share one diagonal, corners 2 and 5 the other, the top
// and bottom handles resize vertically, the side handles horizontally.
const std::array<Qt::CursorShape, 8> handleCursors{
    Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor, Qt::SizeHorCursor,
    Qt::SizeHorCursor,   Qt::SizeBDiagCursor, Qt::SizeVerCursor,   Qt::SizeFDiagCursor};

// Pixels by which popped-up menus are shifted right and down from the pointer.
constexpr int menuOffset = 3;

// toggleMusic and toggleAnimation compare the item's text with playCaption to choose between
// starting and stopping, so the caption is also the state of the item.
const QString playCaption = QStringLiteral("播放");
const QString stopCaption = QStringLiteral("停止");

// The enum value is the index into m_menus.
int kindIndex(ComponentKind kind)
{
    return int(kind);
}

// Tool strip indexes: 0 is the arrow, 1 to 5 are the kinds in enum order, so tool 3 gives
// ComponentKind(2).
ComponentKind kindOfTool(int tool)
{
    return ComponentKind(tool - 1);
}

// First control whose tag equals tag; nullptr when none matches.
template <typename T> T *findByTag(const QList<T *> &list, int tag)
{
    for (T *control : list) {
        if (widgets::tagOf(control) == tag)
            return control;
    }
    return nullptr;
}

// Numbers of the controls, each tag minus offset. With offset 100 and tags 101 and 103 the result
// is {1, 3}; duplicate numbers stay duplicated.
template <typename T> QList<int> numbersInUse(const QList<T *> &list, int offset)
{
    QList<int> numbers;
    for (const T *control : list)
        numbers.append(widgets::tagOf(control) - offset);
    return numbers;
}

// The kind a live control belongs to; nullopt for anything else.
std::optional<ComponentKind> kindOfControl(QObject *object)
{
    if (qobject_cast<widgets::TransparentLabel *>(object))
        return ComponentKind::TextBox;
    if (qobject_cast<widgets::PictureBox *>(object))
        return ComponentKind::PictureBox;
    if (qobject_cast<widgets::VideoBoard *>(object))
        return ComponentKind::VideoBox;
    if (qobject_cast<widgets::PictureButton *>(object))
        return ComponentKind::MusicBox;
    if (qobject_cast<widgets::FlashFrame *>(object))
        return ComponentKind::AnimationBox;
    return std::nullopt;
}

// Takes the first control with the tag out of list and hands it over through removed, for the
// caller to delete. On no match removed is left untouched, so callers set it to nullptr
// beforehand.
template <typename T> bool removeByTag(QList<T *> &list, int tag, T **removed)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (widgets::tagOf(list[i]) == tag) {
            *removed = list.takeAt(i);
            return true;
        }
    }
    return false;
}

} // namespace

// The tool strip sits on the property panel when the window has one, otherwise on the window
// itself; the board's event filter sends clicks on the empty page to surfaceEvent.
ComponentEditing::ComponentEditing(PageWindow &window, TextEditing &textEditing)
    : QObject(&window), m_window(window), m_text(textEditing)
{
    auto *panel = window.findChild<QWidget *>(QStringLiteral("属性画板"));
    m_toolStrip = new ToolStrip(panel ? panel : &window);
    m_toolStrip->setGeometry(5, 15, 124, 68);
    m_toolStrip->show();
    connect(m_toolStrip, &ToolStrip::toolChosen, this, &ComponentEditing::chooseTool);

    m_marks = new SelectionMarks(window.board());
    m_band = new RubberBandOverlay(window.board());
    window.board()->installEventFilter(this);
    bindControls();
    buildMenus();
}

// Every clone of the five component templates gets this object as its event filter, so
// componentEvent sees its mouse events. A handle not found by name leaves a null slot, which no
// watched object ever matches in eventFilter.
void ComponentEditing::bindControls()
{
    widgets::ComponentTemplates &templates = *m_window.templates();
    const auto bind = [this](QWidget *clone) { clone->installEventFilter(this); };
    for (const Template which : {Template::TextLabel, Template::PictureBox, Template::VideoBoard,
                                 Template::MusicButton, Template::AnimationFrame})
        templates.addBinding(which, bind);

    for (std::size_t i = 0; i < m_handles.size(); ++i) {
        QWidget *handle =
            m_window.board()->findChild<QWidget *>(QString::fromUtf16(handleNames[i]));
        m_handles[i] = handle;
        if (!handle)
            continue;
        handle->setCursor(handleCursors[i]);
        handle->installEventFilter(this);
    }
}

// One menu per kind, stored in m_menus at the kind's index; the menu of every kind ends with the
// order and delete items, which act on the whole selection.
void ComponentEditing::buildMenus()
{
    const auto makeMenu = [this](ComponentKind kind, const QString &title) {
        auto *menu = new QMenu(title, &m_window);
        menu->setObjectName(title);
        m_menus[std::size_t(kindIndex(kind))] = menu;
        return menu;
    };
    const auto addDelete = [this](QMenu *menu) {
        // The stored order is the order of drawing: the top one lies over the others.
        connect(menu->addAction(QStringLiteral("置于顶层")), &QAction::triggered, this,
                [this] { m_window.orderSelection(ComponentOrderCommand::Place::Top); });
        connect(menu->addAction(QStringLiteral("置于底层")), &QAction::triggered, this,
                [this] { m_window.orderSelection(ComponentOrderCommand::Place::Bottom); });
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("删除")), &QAction::triggered, this,
                &ComponentEditing::deleteSelected);
    };

    QMenu *text = makeMenu(ComponentKind::TextBox, QStringLiteral("文本"));
    // Edits the label that is selected; the cast gives null when the selection is not a text
    // label.
    connect(text->addAction(QStringLiteral("编辑")), &QAction::triggered, this, [this] {
        m_text.startEditing(qobject_cast<widgets::TransparentLabel *>(m_window.selectedControl()));
    });
    text->addSeparator();
    addDelete(text);

    addDelete(makeMenu(ComponentKind::PictureBox, QStringLiteral("图片")));

    QMenu *video = makeMenu(ComponentKind::VideoBox, QStringLiteral("视频"));
    // Videos are tried out in the preview; the item stays for the familiar menu.
    video->addAction(playCaption);
    video->addSeparator();
    addDelete(video);

    QMenu *music = makeMenu(ComponentKind::MusicBox, QStringLiteral("音乐"));
    // The play items are kept so showContextMenu can set their caption each time before the menu
    // pops up.
    m_musicItem = music->addAction(playCaption);
    connect(m_musicItem, &QAction::triggered, this, [this] { toggleMusic(m_musicItem); });
    music->addSeparator();
    addDelete(music);

    QMenu *animation = makeMenu(ComponentKind::AnimationBox, QStringLiteral("动画"));
    m_animationItem = animation->addAction(playCaption);
    connect(m_animationItem, &QAction::triggered, this,
            [this] { toggleAnimation(m_animationItem); });
    connect(animation->addAction(QStringLiteral("转换为视频")), &QAction::triggered, this,
            &ComponentEditing::convertAnimationToVideo);
    animation->addSeparator();
    addDelete(animation);
}

QMenu *ComponentEditing::contextMenu(ComponentKind kind) const
{
    return m_menus[std::size_t(kindIndex(kind))];
}

// The board's cursor holds the armed state: a crosshair means a creation tool is chosen, so
// setting the board's cursor elsewhere also changes what a press on the page does.
bool ComponentEditing::isArmed() const
{
    return m_window.board()->cursor().shape() == Qt::CrossCursor;
}

// Any text editing ends first. Index 0 disarms the board, 1 to 5 arm it and store the tool, and
// any other index leaves both cursor and tool unchanged.
void ComponentEditing::chooseTool(int index)
{
    m_window.finishTextEditing();
    if (index == 0) {
        m_window.board()->setCursor(Qt::ArrowCursor);
        return;
    }
    if (index < 1 || index > 5)
        return;
    m_window.board()->setCursor(Qt::CrossCursor);
    m_window.pageState().currentTool = index;
}

// Smallest positive number no control of kind uses. With picture boxes 1, 2 and 4 this gives 3;
// with none it gives 1. Text boxes are counted by their labels and their own offset, the other
// kinds by the chooser offset.
int ComponentEditing::nextNumber(ComponentKind kind) const
{
    const widgets::PageComponents &c = m_window.pageState().components;
    const int offset = widgets::chooserTagOffset(kind);
    QList<int> used;
    switch (kind) {
    case ComponentKind::TextBox:
        // Every text box has its label; only those edited have an editor.
        used = numbersInUse(c.textLabels, widgets::textLabelTagOffset);
        break;
    case ComponentKind::PictureBox:
        used = numbersInUse(c.pictureBoxes, offset);
        break;
    case ComponentKind::VideoBox:
        used = numbersInUse(c.videoBoards, offset);
        break;
    case ComponentKind::MusicBox:
        used = numbersInUse(c.musicButtons, offset);
        break;
    case ComponentKind::AnimationBox:
        used = numbersInUse(c.animationFrames, offset);
        break;
    }
    int n = 1;
    while (used.contains(n))
        ++n;
    return n;
}

// Steps in order: a number is chosen, a control is cloned, tagged and placed on rect, the chooser
// gets the entry without signalling, the document gets a component built from the live control,
// and then the new control becomes the selection and the tool strip returns to the arrow.
void ComponentEditing::createComponent(ComponentKind kind, const QRect &rect)
{
    PageWindowState &page = m_window.pageState();
    widgets::PageComponents &c = page.components;
    widgets::ComponentTemplates &templates = *m_window.templates();
    const int n = nextNumber(kind);

    // A music box needs a media player for its number before it exists.
    if (kind == ComponentKind::MusicBox)
        m_window.ensureMediaPlayers(n);

    QWidget *selected = nullptr;
    // The placeholder text for kinds that have no content yet; selectedFile reads this same text
    // as no file chosen.
    QString elementText = QStringLiteral("无");
    switch (kind) {
    case ComponentKind::TextBox: {
        // Its editor is made when editing starts.
        widgets::TransparentLabel *label = templates.cloneTextLabel();
        c.textLabels.append(label);
        // A label is tagged with the label offset, not with the chooser offset used for the other
        // kinds below.
        widgets::setTag(label, n + widgets::textLabelTagOffset);
        label->setGeometry(rect);
        QFont font = label->font();
        font.setPointSize(18);
        label->setFont(font);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        const QString initial = QStringLiteral("双击修改文本内容");
        label->setText(initial);
        label->show();
        // The element text stores the initial text with its line ends turned into tokens.
        elementText = text::lineEndsToTokens(initial);
        selected = label;
        break;
    }
    case ComponentKind::PictureBox: {
        widgets::PictureBox *picture = templates.clonePictureBox();
        c.pictureBoxes.append(picture);
        selected = picture;
        break;
    }
    case ComponentKind::VideoBox: {
        widgets::VideoBoard *video = templates.cloneVideoBoard();
        c.videoBoards.append(video);
        selected = video;
        break;
    }
    case ComponentKind::MusicBox: {
        widgets::PictureButton *button = templates.cloneMusicButton();
        c.musicButtons.append(button);
        selected = button;
        break;
    }
    case ComponentKind::AnimationBox: {
        widgets::FlashFrame *frame = templates.cloneAnimationFrame();
        c.animationFrames.append(frame);
        selected = frame;
        break;
    }
    }
    // Non-text controls get their tag, geometry and visibility here, after the switch, so the
    // steps are written once for all four kinds.
    if (kind != ComponentKind::TextBox) {
        widgets::setTag(selected, n + widgets::chooserTagOffset(kind));
        selected->setGeometry(rect);
        selected->show();
    }

    const QString name = widgets::componentName(kind, n);
    {
        // The chooser follows the selection; loading the table is done once, below.
        const QSignalBlocker blocker(m_window.chooser());
        addChooserItem(*m_window.chooser(), name, n + widgets::chooserTagOffset(kind));
        selectChooserItem(*m_window.chooser(), name);
    }
    m_window.addComponent(newComponent(kind, n, elementText, *selected));

    page.selectedKind = selectedKindOf(kind);
    page.selectedTag = widgets::tagOf(selected);
    m_toolStrip->check(0);
    m_window.setFocusHandlesVisible(true);
    m_window.refreshSelection();
}

// A single selected component is removed by name from both the document and the page; with more
// than one, the window's selection delete takes over.
void ComponentEditing::deleteSelected()
{
    PageWindowState &page = m_window.pageState();
    const std::optional<ComponentKind> kind = componentKindOf(page.selectedKind);
    QWidget *control = m_window.selectedControl();
    // A selection whose control is gone (the page's last component was deleted) is no selection.
    if (!kind || !control)
        return;
    // With several selected, 删除 takes them all.
    if (m_window.selectedNames().size() > 1) {
        m_window.deleteSelection();
        return;
    }
    // The name comes from the chooser's current text, which select and createComponent keep in
    // step with the selection.
    QComboBox &chooser = *m_window.chooser();
    const QString name = chooser.currentText();
    // The document component goes first, then its controls and chooser entry.
    m_window.deleteComponent(name);
    removeControls(name);
    {
        const QSignalBlocker blocker(chooser);
        // The chooser falls back to its first entry, or to none when empty, without signalling;
        // refreshSelection then takes the selection from it.
        chooser.setCurrentIndex(chooser.count() > 0 ? 0 : -1);
    }
    m_window.refreshSelection();
    if (chooser.count() == 0)
        m_window.setFocusHandlesVisible(false);
}

// The name is parsed into kind and number, and an unparsable name changes nothing. For each kind,
// the control whose tag is the number plus that kind's offset is taken out of its list and
// deleted.
void ComponentEditing::removeControls(const QString &name)
{
    const std::optional<widgets::ComponentName> parsed = widgets::parseComponentName(name);
    if (!parsed)
        return;
    PageWindowState &page = m_window.pageState();
    widgets::PageComponents &c = page.components;
    const int n = parsed->number;
    switch (parsed->kind) {
    case ComponentKind::TextBox: {
        widgets::TextEditor *editor = nullptr;
        widgets::TransparentLabel *label = nullptr;
        // A text box may also have an editor; TextEditing forgets the editor before it is deleted.
        removeByTag(c.textEditors, n + widgets::textEditorTagOffset, &editor);
        removeByTag(c.textLabels, n + widgets::textLabelTagOffset, &label);
        if (editor)
            m_text.forget(editor);
        delete label;
        delete editor;
        break;
    }
    case ComponentKind::PictureBox: {
        widgets::PictureBox *picture = nullptr;
        removeByTag(c.pictureBoxes, n + widgets::pictureBoxTagOffset, &picture);
        delete picture;
        break;
    }
    case ComponentKind::VideoBox: {
        widgets::VideoBoard *video = nullptr;
        removeByTag(c.videoBoards, n + widgets::videoBoardTagOffset, &video);
        delete video;
        break;
    }
    case ComponentKind::MusicBox: {
        widgets::PictureButton *button = nullptr;
        removeByTag(c.musicButtons, n + widgets::musicButtonTagOffset, &button);
        delete button;
        // Players are indexed by box number, and only the last one is dropped. Example: with
        // players for boxes 1 to 3, deleting box 3 shrinks the list to two, while deleting box 2
        // leaves its closed player in place.
        if (media::MediaPlayer *player = m_window.musicPlayer(n)) {
            player->Stop();
            player->Close();
            // Only the last entry goes; a gap keeps its closed player for the next box n.
            if (n == int(page.mediaPlayers.size()))
                page.mediaPlayers.pop_back();
        }
        break;
    }
    case ComponentKind::AnimationBox: {
        widgets::FlashFrame *frame = nullptr;
        removeByTag(c.animationFrames, n + widgets::animationFrameTagOffset, &frame);
        delete frame;
        break;
    }
    }
    // The name also leaves the selection, and its chooser entry is removed without signalling.
    page.selection.removeAll(name);
    QComboBox &chooser = *m_window.chooser();
    const QSignalBlocker blocker(chooser);
    const int index = chooser.findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        chooser.removeItem(index);
}

// Builds a document component for rect from a temporary clone that is never added to the page; the
// unique_ptr deletes the clone on return. Text boxes give nullopt.
std::optional<document::LessonComponent> ComponentEditing::draftComponent(ComponentKind kind,
                                                                          int number,
                                                                          const QString &text,
                                                                          const QRect &rect)
{
    widgets::ComponentTemplates &templates = *m_window.templates();
    std::unique_ptr<QWidget> clone;
    switch (kind) {
    case ComponentKind::TextBox:
        return std::nullopt;
    case ComponentKind::PictureBox:
        clone.reset(templates.clonePictureBox());
        break;
    case ComponentKind::VideoBox:
        clone.reset(templates.cloneVideoBoard());
        break;
    case ComponentKind::MusicBox:
        clone.reset(templates.cloneMusicButton());
        break;
    case ComponentKind::AnimationBox:
        clone.reset(templates.cloneAnimationFrame());
        break;
    }
    clone->setGeometry(rect);
    return newComponent(kind, number, text, *clone);
}

// Places a control, and for a label also moves its editor along with it.
void ComponentEditing::moveControl(QWidget *control, const QRect &geometry)
{
    control->setGeometry(geometry);
    if (qobject_cast<widgets::TransparentLabel *>(control))
        keepEditorWithLabel(control);
}

// The number is the tag minus the kind's selection offset.
QString ComponentEditing::nameOf(QWidget *control, ComponentKind kind)
{
    return widgets::componentName(kind, widgets::tagOf(control) - selectedTagOffset(kind));
}

// Geometries of the shown page's components that have a live control, in the page's order, leaving
// out the names in except; an empty list when no page is shown.
QList<QRect> ComponentEditing::snapTargets(const QStringList &except) const
{
    QList<QRect> targets;
    const document::LessonPage *page = m_window.shownPage();
    if (!page)
        return targets;
    for (const document::LessonComponent *c : page->components()) {
        if (except.contains(c->name()))
            continue;
        if (const QWidget *control = m_window.controlOf(c->name()))
            targets.append(control->geometry());
    }
    return targets;
}

// Shift or Ctrl click: adds the component to the selection or takes it out; a selection left empty
// is cleared.
void ComponentEditing::toggleSelected(QWidget *control, ComponentKind kind)
{
    m_window.finishTextEditing();
    const QString name = nameOf(control, kind);
    QStringList names = m_window.selectedNames();
    if (names.contains(name))
        names.removeAll(name);
    else
        names.append(name);
    if (names.isEmpty())
        m_window.clearSelection();
    else
        m_window.selectNames(names);
}

// Order of dispatch: the board, then the handles, then component controls; any other object goes
// to the base filter.
bool ComponentEditing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.board())
        return surfaceEvent(event);
    for (std::size_t i = 0; i < m_handles.size(); ++i) {
        if (watched == m_handles[i])
            return handleEvent(int(i), event);
    }
    if (const auto kind = kindOfControl(watched))
        return componentEvent(static_cast<QWidget *>(watched), *kind, event);
    return QObject::eventFilter(watched, event);
}

// Every branch returns false, so the board still receives its own mouse events.
bool ComponentEditing::surfaceEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A right press while nothing is being dragged pops up the history menu.
        if (mouse->button() == Qt::RightButton && m_drag == Drag::None) {
            // The empty page offers to undo and redo.
            m_window.finishTextEditing();
            m_window.historyMenu()->popup(mouse->globalPosition().toPoint() +
                                          QPoint(menuOffset, menuOffset));
            return false;
        }
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_window.finishTextEditing();
        // A press during another drag starts no band.
        if (m_drag != Drag::None)
            return false;
        m_bandStart = mouse->position().toPoint();
        if (isArmed()) {
            m_drag = Drag::Band;
            m_band->showBand(m_bandStart, m_bandStart);
        } else {
            // Unarmed, a band selects what it touches; a click without a drag keeps the
            // selection as it is.
            m_drag = Drag::SelectBand;
            m_bandModifiers = mouse->modifiers();
        }
        return false;
    }
    // A selection band shows up only once the pointer has moved the drag distance, so a jittery
    // click stays a click. With a distance of 10, a move of (3, 4) from the start measures 7 and
    // shows nothing, while (6, 5) measures 11 and shows the band.
    case QEvent::MouseMove: {
        const QPoint point = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (m_drag == Drag::Band)
            m_band->showBand(m_bandStart, point);
        else if (m_drag == Drag::SelectBand &&
                 (m_band->isVisible() ||
                  (point - m_bandStart).manhattanLength() >= QApplication::startDragDistance()))
            m_band->showBand(m_bandStart, point);
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        if (m_drag == Drag::Band)
            endBand(static_cast<QMouseEvent *>(event)->position().toPoint());
        else if (m_drag == Drag::SelectBand)
            endSelectBand(static_cast<QMouseEvent *>(event)->position().toPoint());
        return false;
    default:
        return false;
    }
}

// The band's corners are normalized: a start at (50, 80) and an end at (20, 100) give a 30×20
// rectangle at (20, 80). A click without a move gives a 0×0 rectangle. The cursor goes back to the
// arrow, so each band creates one component at most.
void ComponentEditing::endBand(const QPoint &point)
{
    const QRect rect(QPoint(qMin(m_bandStart.x(), point.x()), qMin(m_bandStart.y(), point.y())),
                     QSize(qAbs(point.x() - m_bandStart.x()), qAbs(point.y() - m_bandStart.y())));
    m_band->hideBand();
    m_window.board()->setCursor(Qt::ArrowCursor);
    m_drag = Drag::None;
    const int tool = m_window.pageState().currentTool;
    if (tool >= 1 && tool <= 5)
        createComponent(kindOfTool(tool), rect);
}

// A band that never became visible was a click and changes nothing. With Shift or Ctrl held at the
// press, the touched components are added to the current selection; names already in it are
// skipped, so none appears twice.
void ComponentEditing::endSelectBand(const QPoint &point)
{
    const bool dragged = m_band->isVisible();
    m_band->hideBand();
    m_drag = Drag::None;
    if (!dragged)
        return;
    const QRect band = QRect(m_bandStart, point).normalized();
    QStringList names;
    if (m_bandModifiers & (Qt::ShiftModifier | Qt::ControlModifier))
        names = m_window.selectedNames();
    if (const document::LessonPage *page = m_window.shownPage()) {
        for (const document::LessonComponent *c : page->components()) {
            const QWidget *control = m_window.controlOf(c->name());
            if (!control || names.contains(c->name()))
                continue;
            // A component of size 0 is touched where it lies.
            const QRect area(control->pos(), control->size().expandedTo(QSize(1, 1)));
            if (band.intersects(area))
                names.append(c->name());
        }
    }
    // A band that touches nothing keeps the selection, as a click on the empty page does.
    if (!names.isEmpty())
        m_window.selectNames(names);
}

// Presses and double clicks are always consumed, so the control itself never sees them. A move is
// consumed only for the control being dragged, and a release only when it ends a move or when
// nothing is being dragged.
bool ComponentEditing::componentEvent(QWidget *control, ComponentKind kind, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        if (mouse->button() == Qt::LeftButton && m_drag == Drag::None) {
            if (mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
                toggleSelected(control, kind);
            else
                pressComponent(control, kind, global);
        } else if (mouse->button() == Qt::RightButton && m_drag == Drag::None)
            showContextMenu(control, kind, global);
        return true;
    }
    // For other kinds an idle double click acts as a press, starting a move.
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return true;
        if (kind == ComponentKind::TextBox) {
            // The press before it has selected the label; editing takes over from the move.
            if (m_drag == Drag::Move)
                releaseComponent();
            m_text.startEditing(qobject_cast<widgets::TransparentLabel *>(control));
        } else if (m_drag == Drag::None) {
            pressComponent(control, kind, mouse->globalPosition().toPoint());
        }
        return true;
    }
    case QEvent::MouseMove:
        if (m_drag == Drag::Move && control == m_dragged) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            trackMove(mouse->globalPosition().toPoint(), mouse->modifiers());
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
        if (m_drag == Drag::Move && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            releaseComponent();
            return true;
        }
        // During a resize or a band, releases over components pass through.
        return m_drag == Drag::None;
    default:
        return false;
    }
}

// Sets the selected kind and tag and moves the chooser to the matching name without signalling;
// the selection list itself is left to the caller.
void ComponentEditing::select(QWidget *control, ComponentKind kind)
{
    PageWindowState &page = m_window.pageState();
    page.selectedKind = selectedKindOf(kind);
    page.selectedTag = widgets::tagOf(control);
    const QSignalBlocker blocker(m_window.chooser());
    selectChooserItem(*m_window.chooser(),
                      widgets::componentName(kind, page.selectedTag - selectedTagOffset(kind)));
}

// The other selected components become companions with their start geometries, so trackMove shifts
// each by the same delta and the group keeps its layout.
void ComponentEditing::pressComponent(QWidget *control, ComponentKind kind, const QPoint &global)
{
    m_window.finishTextEditing();
    // A press on one of several selected keeps them all and drags them together; it becomes
    // the first, the one the property panel shows.
    const QString name = nameOf(control, kind);
    QStringList names = m_window.selectedNames();
    if (names.size() > 1 && names.contains(name)) {
        names.removeAll(name);
        names.prepend(name);
    } else {
        names = {name};
    }
    select(control, kind);
    // The selection is written after select, which sets only kind and tag.
    m_window.pageState().selection = names;
    m_window.updateSelectionMarks();
    m_companions.clear();
    for (const QString &other : names.mid(1)) {
        if (QWidget *companion = m_window.controlOf(other))
            m_companions.append({companion, companion->geometry()});
    }
    if (kind != ComponentKind::TextBox)
        m_window.refreshSelection();
    m_drag = Drag::Move;
    m_dragged = control;
    m_draggedKind = kind;
    m_pressGlobal = global;
    m_startGeometry = control->geometry();
}

// The delta runs from the press. Without Alt, the dragged control's moved rectangle is snapped
// against the components not being dragged, and the snap's correction goes into the delta for all
// of them. Example: a delta of (37, 12) whose rectangle snaps 2 px left becomes (35, 12) for the
// whole group.
void ComponentEditing::trackMove(const QPoint &global, Qt::KeyboardModifiers modifiers)
{
    QWidget *control = m_dragged;
    QPoint delta = global - m_pressGlobal;
    if (modifiers & Qt::AltModifier) {
        m_marks->setGuides(std::nullopt, std::nullopt);
    } else {
        QStringList dragged{nameOf(control, m_draggedKind)};
        // A companion that has become null is skipped.
        for (const auto &[companion, start] : std::as_const(m_companions)) {
            if (companion)
                dragged.append(nameOf(companion, *kindOfControl(companion)));
        }
        const QRect moved = m_startGeometry.translated(delta);
        const SnapResult snap =
            snapRectangle(moved, SnapEdges::move(), snapTargets(dragged), m_window.board()->size());
        delta += snap.rect.topLeft() - moved.topLeft();
        m_marks->setGuides(snap.guideX, snap.guideY);
    }
    control->move(m_startGeometry.topLeft() + delta);
    for (const auto &[companion, start] : std::as_const(m_companions)) {
        if (companion)
            companion->move(start.topLeft() + delta);
    }
    m_window.placeFocusHandles();
}

// The drag state is cleared before anything else, so the calls below run as if no drag were in
// progress and an early return leaves no stale drag.
void ComponentEditing::releaseComponent()
{
    QWidget *control = m_dragged;
    const ComponentKind kind = m_draggedKind;
    m_drag = Drag::None;
    m_dragged = nullptr;
    m_marks->setGuides(std::nullopt, std::nullopt);
    if (!control)
        return;
    // A group pressed but not moved keeps its positions and records nothing.
    if (!m_companions.isEmpty() && control->geometry() == m_startGeometry) {
        // A click without a drag on one of several selects it alone.
        m_companions.clear();
        m_window.selectNames({nameOf(control, kind)});
        return;
    }
    // The labels' editors follow their labels, then commitMoves records every moved component
    // together.
    if (!m_companions.isEmpty()) {
        // Several dragged together: one step for all of them.
        QStringList names{nameOf(control, kind)};
        for (const auto &[companion, start] : std::as_const(m_companions)) {
            if (!companion)
                continue;
            if (qobject_cast<widgets::TransparentLabel *>(companion.data()))
                keepEditorWithLabel(companion);
            names.append(nameOf(companion, *kindOfControl(companion)));
        }
        m_companions.clear();
        if (kind == ComponentKind::TextBox)
            keepEditorWithLabel(control);
        m_window.refreshSelection();
        m_window.commitMoves(names, QStringLiteral("移动 "));
        m_window.placeFocusHandles();
        return;
    }
    // A text box gives focus to the window's focus sink before its geometry is committed.
    if (kind == ComponentKind::TextBox) {
        keepEditorWithLabel(control);
        m_window.focusSink()->setFocus(Qt::OtherFocusReason);
        m_window.placeFocusHandles();
        m_window.refreshSelection();
        commitGeometry(control, kind, QStringLiteral("移动 "));
    } else {
        m_window.refreshSelection();
        commitGeometry(control, kind, QStringLiteral("移动 "));
        m_window.placeFocusHandles();
    }
}

// The name is rebuilt from the tag, using the label offset for text boxes. The document component
// gets the control's current geometry through changeComponent, with verb plus name as the step's
// text.
void ComponentEditing::commitGeometry(QWidget *control, ComponentKind kind, const QString &verb)
{
    // A press without movement changes nothing and records nothing.
    const int offset = kind == ComponentKind::TextBox ? widgets::textLabelTagOffset
                                                      : widgets::chooserTagOffset(kind);
    const QString name = widgets::componentName(kind, widgets::tagOf(control) - offset);
    const QRect geometry = control->geometry();
    m_window.changeComponent(
        name, verb + name, [&geometry](document::LessonComponent &c) { c.setGeometry(geometry); });
}

// The editor's tag is the label's number (label tag minus the label offset) plus the editor
// offset; a label with no editor is left alone.
void ComponentEditing::keepEditorWithLabel(QWidget *label)
{
    if (widgets::TextEditor *editor = findByTag(
            m_window.pageState().components.textEditors,
            widgets::tagOf(label) - widgets::textLabelTagOffset + widgets::textEditorTagOffset))
        editor->setGeometry(label->geometry());
}

// Selects the way a press does, without starting a drag, and sets the play captions for the
// component under the pointer before the kind's menu pops up.
void ComponentEditing::showContextMenu(QWidget *control, ComponentKind kind, const QPoint &global)
{
    m_window.finishTextEditing();
    // On one of several selected, the menu acts on them all.
    const QString name = nameOf(control, kind);
    QStringList names = m_window.selectedNames();
    if (names.size() > 1 && names.contains(name)) {
        names.removeAll(name);
        names.prepend(name);
    } else {
        names = {name};
    }
    select(control, kind);
    m_window.pageState().selection = names;
    if (kind == ComponentKind::TextBox) {
        m_window.focusSink()->setFocus(Qt::OtherFocusReason);
        m_window.placeFocusHandles();
        m_window.refreshSelection();
    } else {
        m_window.refreshSelection();
        m_window.placeFocusHandles();
    }
    if (kind == ComponentKind::MusicBox) {
        media::MediaPlayer *player =
            m_window.musicPlayer(widgets::tagOf(control) - widgets::musicButtonTagOffset);
        // The caption offers stop only while this box's player reports the status "playing".
        const bool playing = player && player->GetStatus() == QStringLiteral("playing");
        m_musicItem->setText(playing ? stopCaption : playCaption);
    } else if (kind == ComponentKind::AnimationBox) {
        // Each animation box has its own state: the item offers to stop the one that plays.
        const auto *frame = qobject_cast<widgets::FlashFrame *>(control);
        m_animationItem->setText(frame && !frame->isEmpty() ? stopCaption : playCaption);
    }
    contextMenu(kind)->popup(global + QPoint(menuOffset, menuOffset));
}

// Every mouse event on a handle is consumed. A left press or double click starts a resize only
// when nothing is being dragged.
bool ComponentEditing::handleEvent(int handle, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && m_drag == Drag::None)
            pressHandle(handle, mouse->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseMove:
        if (m_drag == Drag::Resize)
            trackResize(static_cast<QMouseEvent *>(event)->globalPosition().toPoint(),
                        static_cast<QMouseEvent *>(event)->modifiers());
        return true;
    case QEvent::MouseButtonRelease:
        if (m_drag == Drag::Resize && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            afterResize();
        return true;
    default:
        return false;
    }
}

// Records which control is resized, from which handle, and its geometry at the press; a missing
// selected kind falls back to TextBox.
void ComponentEditing::pressHandle(int handle, const QPoint &global)
{
    QWidget *control = m_window.selectedControl();
    if (!control) {
        // Nothing to resize (text being edited, or a selection that is gone); the selection is
        // taken from the chooser again.
        m_window.refreshSelection();
        m_window.placeFocusHandles();
        return;
    }
    m_drag = Drag::Resize;
    m_dragged = control;
    m_draggedKind =
        componentKindOf(m_window.pageState().selectedKind).value_or(ComponentKind::TextBox);
    m_handle = handle;
    m_pressGlobal = global;
    m_startGeometry = control->geometry();
}

// Example: start (10, 10, 100, 50), handle 0 and a delta of (30, -5) give left 40 and top 5, with
// right 110 and bottom 60 kept, so the result is (40, 5, 70, 55). A delta of (150, 0) stops left
// at 110 and leaves a width of 0.
void ComponentEditing::trackResize(const QPoint &global, Qt::KeyboardModifiers modifiers)
{
    QWidget *control = m_dragged;
    if (!control)
        return;
    const QPoint delta = global - m_pressGlobal;
    const std::size_t h = std::size_t(m_handle);
    int left = m_startGeometry.x();
    int top = m_startGeometry.y();
    int right = left + m_startGeometry.width();
    int bottom = top + m_startGeometry.height();
    // An edge dragged over the opposite one stops there: sizes never go below 0.
    if (movesLeft[h])
        left = qMin(left + delta.x(), right);
    if (movesRight[h])
        right = qMax(right + delta.x(), left);
    if (movesTop[h])
        top = qMin(top + delta.y(), bottom);
    if (movesBottom[h])
        bottom = qMax(bottom + delta.y(), top);
    QRect resized(left, top, right - left, bottom - top);
    if (modifiers & Qt::AltModifier) {
        m_marks->setGuides(std::nullopt, std::nullopt);
    } else {
        // Only the edges the handle moves are snapped, against every component except the one
        // being resized.
        const SnapEdges edges{movesLeft[h], movesRight[h], movesTop[h], movesBottom[h]};
        const SnapResult snap =
            snapRectangle(resized, edges, snapTargets({nameOf(control, m_draggedKind)}),
                          m_window.board()->size());
        resized = snap.rect;
        m_marks->setGuides(snap.guideX, snap.guideY);
    }
    control->setGeometry(resized);
    if (m_draggedKind == ComponentKind::TextBox)
        keepEditorWithLabel(control);
    m_window.placeFocusHandles();
}

// Ends the resize, brings a label's editor along, and records the new geometry as one step.
void ComponentEditing::afterResize()
{
    QWidget *control = m_dragged;
    m_drag = Drag::None;
    m_dragged = nullptr;
    m_marks->setGuides(std::nullopt, std::nullopt);
    if (control && m_draggedKind == ComponentKind::TextBox)
        keepEditorWithLabel(control);
    m_window.refreshSelection();
    if (control)
        commitGeometry(control, m_draggedKind, QStringLiteral("调整大小 "));
    m_window.placeFocusHandles();
}

// The selected component's text, which holds its file; empty when nothing is selected or the text
// is the no-file placeholder.
QString ComponentEditing::selectedFile() const
{
    const document::LessonComponent *component = m_window.component(m_window.selectedName());
    if (!component || component->text() == QStringLiteral("无"))
        return QString();
    return component->text();
}

// The player is found by the button's number. Play opens the file's music resource path on this
// button and starts it; stop closes the player. The caption is not changed here, because
// showContextMenu sets it from the player's status at each popup.
void ComponentEditing::toggleMusic(QAction *item)
{
    auto *button = qobject_cast<widgets::PictureButton *>(m_window.selectedControl());
    if (!button)
        return;
    media::MediaPlayer *player =
        m_window.musicPlayer(widgets::tagOf(button) - widgets::musicButtonTagOffset);
    if (!player)
        return;
    if (item->text() == playCaption) {
        const QString file = selectedFile();
        if (file.isEmpty())
            return;
        player->Open(
            m_window.renderer().resourcePath(widgets::PageRenderer::ResourceCategory::Music, file),
            button);
        player->Play();
    } else {
        player->Stop();
        player->Close();
    }
}

// The caption is flipped here, since the frame's emptiness is its play state. A missing file or a
// failed read gives empty bytes, which still go through convert; any conversion error is reported
// and nothing is loaded.
void ComponentEditing::toggleAnimation(QAction *item)
{
    auto *frame = qobject_cast<widgets::FlashFrame *>(m_window.selectedControl());
    if (!frame)
        return;
    if (item->text() == playCaption) {
        item->setText(stopCaption);
        QByteArray bytes;
        const QString file = selectedFile();
        if (!file.isEmpty())
            bytes = platform::readRegularFile(
                        m_window.renderer().resourcePath(
                            widgets::PageRenderer::ResourceCategory::Animation, file),
                        platform::FileKind::Animation)
                        .value_or(QByteArray());
        const widgets::FlashFrame::Conversion converted = widgets::FlashFrame::convert(bytes);
        if (!converted.error.isEmpty()) {
            if (ui::Prompter *prompter = m_window.editorState().prompter)
                prompter->inform(QStringLiteral("不支持的动画格式！"), QStringLiteral("错误"));
            return;
        }
        frame->loadMovie(converted.data);
    } else {
        item->setText(playCaption);
        frame->loadEmpty();
        frame->update();
    }
}

// A name for the video of a movie in folder: the movie's name with ".mp4", or with " (2)",
// " (3)", ... before it when that is taken, so no file is ever overwritten.
static QString freeVideoPath(const QString &folder, const QString &movie)
{
    // The base is the movie's name without its last suffix, placed in folder. Example: for
    // intro.swf, intro.mp4 is tried first, then intro(2).mp4, intro(3).mp4 and so on until a path
    // does not exist.
    const QString base = QDir(folder).filePath(QFileInfo(movie).completeBaseName());
    QString path = base + QStringLiteral(".mp4");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + QStringLiteral("(%1).mp4").arg(n);
    return path;
}

// Encodes the selected animation box's movie into an MP4 file, then replaces the box in the
// document with a video box that shows that file, as one undoable step, and redraws the page.
void ComponentEditing::convertAnimationToVideo()
{
    m_window.finishTextEditing();
    const QString name = m_window.selectedName();
    const document::LessonComponent *animation = m_window.component(name);
    ui::Prompter *prompter = m_window.editorState().prompter;
    if (!animation || animation->kind() != ComponentKind::AnimationBox)
        return;
    const auto tell = [&](const QString &text) {
        if (prompter)
            prompter->inform(text, QStringLiteral("转换为视频"), ui::Prompter::Icon::Warning);
    };
    const QString file = selectedFile();
    if (file.isEmpty()) {
        tell(QStringLiteral("该动画框还没有选择动画文件。"));
        return;
    }
    const QString movie =
        m_window.renderer().resourcePath(widgets::PageRenderer::ResourceCategory::Animation, file);
    // The video goes beside the project file; a project never saved keeps it beside the movie.
    const QString project = m_window.editorState().projectPath;
    const QFileInfo projectFile(project);
    // A project path that is relative or whose folder is missing counts as unsaved.
    const QString folder = projectFile.isAbsolute() && projectFile.dir().exists()
                               ? projectFile.absolutePath()
                               : QFileInfo(movie).absolutePath();
    const QString video = freeVideoPath(folder, movie);

    QProgressDialog progress(
        QStringLiteral("正在将“%1”转换为视频...").arg(QFileInfo(movie).fileName()),
        QStringLiteral("取消"), 0, 100, &m_window);
    progress.setObjectName(QStringLiteral("转换进度"));
    progress.setWindowTitle(QStringLiteral("转换为视频"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    media::SwfVideoEncoder encoder;
    // The encoder reports progress from 0 to 1, so 0.42 shows as 42. Processing events keeps the
    // dialog live so Cancel can be clicked, and returning false asks the encoder to stop.
    const QString why = encoder.encode(movie, video, {}, 0, [&](double done) {
        progress.setValue(int(done * 100));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
    // Cancellation is checked before the error text, so a cancelled conversion reports nothing.
    const bool cancelled = progress.wasCanceled();
    progress.reset();
    if (cancelled)
        return;
    if (!why.isEmpty()) {
        tell(why);
        return;
    }

    // The video box takes the animation box's number, unless a video box has it already.
    const document::LessonPage *page = m_window.shownPage();
    // Example: converting animation box 3 while video box 3 exists takes the page's next free
    // video number instead.
    int number = animation->number();
    if (page && page->component(widgets::componentName(ComponentKind::VideoBox, number)))
        number = page->nextNumber(ComponentKind::VideoBox);
    // The temporary video board serves only to build the replacement's component and is deleted
    // right after.
    widgets::VideoBoard *look = m_window.templates()->cloneVideoBoard();
    look->setGeometry(animation->geometry().value_or(QRect()));
    document::LessonComponent replacement =
        newComponent(ComponentKind::VideoBox, number, QDir::toNativeSeparators(video), *look);
    delete look;
    // The animation's stored geometry, when it has one, is set on the replacement.
    if (const std::optional<QRect> rect = animation->geometry())
        replacement.setGeometry(*rect);

    EditorState &state = m_window.editorState();
    const QString newName = replacement.name();
    // The replacement goes onto the undo stack under the old name, with a step text naming the
    // animation box.
    state.undoStack.push(new ReplaceComponentCommand(state.lesson, state.currentPage, name,
                                                     std::move(replacement),
                                                     QStringLiteral("转换为视频 ") + name));
    // The page is cleared and drawn again from the document so the controls match the replacement;
    // the new video box is selected when its chooser entry exists.
    m_window.clearPage();
    m_window.renderPage(state.currentPage);
    QComboBox &chooser = *m_window.chooser();
    if (chooser.findText(newName, Qt::MatchExactly) >= 0) {
        selectChooserItem(chooser, newName);
        m_window.setFocusHandlesVisible(true);
        m_window.refreshSelection();
    }
}

} // namespace velunar::editor
