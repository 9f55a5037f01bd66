#pragma once

#include "document/pagelist.h"
#include "page/componentclipboard.h"
#include "page/pagewindowstate.h"
#include "session/componentordercommand.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QAction;
class QImage;
class QComboBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QTableWidget;

namespace velunar::document {
class LessonComponent;
class LessonPage;
} // namespace velunar::document

namespace velunar::media {
class MediaPlayer;
}

namespace velunar::widgets {
class ComponentTemplates;
class PageBoard;
class PageRenderer;
class TransparentLabel;
} // namespace velunar::widgets

namespace velunar::editor {

struct EditorState;
class ComponentEditing;
class TextEditing;
class PropertyPanel;
class FileDrop;

// The page window: full screen and modal, it shows one page of the open project as live
// controls on the page surface `背景画板`, with the page buttons along the bottom and the
// property panel `属性画板` in the bottom-right corner. It opens on page 1.
//
// The keys of a page editor work on the selected components: Ctrl+C, Ctrl+X, Ctrl+V (through the
// system clipboard, so another page, project or editor can take them), Ctrl+D (a copy beside
// them), Delete, Ctrl+A (all of the page), the arrow keys (1 px, 10 px with Shift; a burst of
// presses is one undo step) and Esc (selects nothing). PageUp, PageDown, Home and End turn pages
// through the page-turn guard, and Ctrl+S saves the project. Files dropped on the page become
// components or attached resources.
class PageWindow : public QDialog, public PageView {
    Q_OBJECT
public:
    using MediaPlayerFactory = std::function<std::unique_ptr<media::MediaPlayer>()>;
    // Paints a chosen background picture over the page surface and redraws it; a null image
    // paints nothing.
    using CanvasPainter = std::function<void(const QImage &)>;
    // The page background chooser behind `背景按钮`: edits the background of page pageNumber and
    // shows the choice through painter.
    using BackgroundHandler = std::function<void(int pageNumber, const CanvasPainter &painter)>;

    // The media players of music boxes come from factory (default: players of the process-wide
    // media interpreter).
    explicit PageWindow(EditorState &state, QWidget *parent = nullptr,
                        MediaPlayerFactory factory = {});
    // Releases the media players: each is stopped and then closed.
    ~PageWindow() override;

    // PageView
    void clearPage() override;
    void renderPage(int n) override;

    // A menu command that reaches the window: an id below 100 is a page chosen from the page
    // directory (the page is shown at once); false for any other id, which is left to its menu.
    bool routeMenuCommand(int id);
    // Fills the page directory and pops it up at the mouse position.
    void showPageDirectory();
    // Refills the page directory without showing it.
    void fillPageDirectory();

    PageWindowState &pageState() { return m_page; }
    PageList &pageList() { return m_pages; }
    widgets::PageBoard *board() const { return m_board; }
    widgets::ComponentTemplates *templates() const { return m_templates; }
    widgets::PageRenderer &renderer() const { return *m_renderer; }
    QMenu *pageDirectory() const { return m_directory; }
    QComboBox *chooser() const { return m_chooser; }
    PropertyPanel *propertyPanel() const { return m_propertyPanel; }

    // The windows behind the preview, attached-resources and background buttons belong to the
    // editor's shell, which installs them (connectPageWindow); until set the buttons do nothing.
    void setBackgroundHandler(BackgroundHandler handler) { m_background = std::move(handler); }
    void setPreviewHandler(std::function<void()> handler) { m_preview = std::move(handler); }
    void setAttachedResourcesHandler(std::function<void()> handler)
    {
        m_attachedResources = std::move(handler);
    }
    // Opens the attached-resources window (the handler set above), as the button does.
    void openAttachedResources();

    // Refresh of the property table: makes the chooser's current item the selection, brings
    // it to the top, loads its rows and frames it with the focus handles.
    void refreshSelection();
    void placeFocusHandles();
    void setFocusHandlesVisible(bool visible);

    // The shown page in the lesson; nullptr when it does not exist.
    document::LessonPage *shownPage() const;
    // A component of the shown page by name; nullptr when there is none.
    const document::LessonComponent *component(const QString &name) const;
    // The name of the selected component ("图片框2"); empty without a selection.
    QString selectedName() const;
    // Adds a new component to the shown page as one undoable step.
    void addComponent(const document::LessonComponent &component);
    // Changes a component of the shown page as one undoable step named `text`: `edit` changes a
    // copy of it. Nothing is recorded when the copy stores the same as before. False when the
    // component does not exist.
    bool changeComponent(const QString &name, const QString &text,
                         const std::function<void(document::LessonComponent &)> &edit);
    // Deletes a component of the shown page as one undoable step.
    void deleteComponent(const QString &name);
    // The latest change undone or done again; the page it is on is shown with the component it
    // concerns selected. A text still being edited and a numeric value still open are kept as
    // changes of their own first.
    void undo();
    void redo();
    QAction *undoAction() const { return m_undoAction; }
    QAction *redoAction() const { return m_redoAction; }
    // The menu of the page surface: undo and redo.
    QMenu *historyMenu() const { return m_historyMenu; }
    // Ends in-place editing of a text box, when one is being edited.
    void finishTextEditing();
    // The selected live control (a text box's label); nullptr when nothing is selected or the
    // selected control no longer exists.
    QWidget *selectedControl() const;
    // The text editor of the selected text box; nullptr otherwise.
    QWidget *selectedTextEditor() const;
    // Media player of music box n (1-based); nullptr when the list is shorter.
    media::MediaPlayer *musicPlayer(int n) const;
    // Appends new media players until the list holds n (a music box n was added).
    void ensureMediaPlayers(int n);
    // The focus sink `隐藏编辑框`: takes the keyboard focus away from editors; it does nothing.
    QWidget *focusSink() const;
    ComponentEditing &editing() const { return *m_editing; }
    TextEditing &textEditing() const { return *m_textEditing; }
    EditorState &editorState() { return m_state; }

    // The selected components by name, the first the one the property panel shows; empty when
    // nothing is selected.
    QStringList selectedNames() const;
    // Selects these components of the shown page (those that exist), the first in the panel;
    // none selects nothing.
    void selectNames(const QStringList &names);
    void clearSelection();
    // Ctrl+A: every component of the page.
    void selectAll();
    // The live control of a component of the shown page (a text box's label); nullptr for none.
    QWidget *controlOf(const QString &name) const;
    // Frames the selected components after the first (the first has the focus handles).
    void updateSelectionMarks();
    // Shows the shown page afresh with these components selected.
    void showPageWith(const QStringList &names);

    // Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+D and Delete; each change is one undo step.
    void copySelection();
    void cutSelection();
    void paste();
    void duplicateSelection();
    void deleteSelection();
    // Moves the selection by dx, dy; presses that follow each other closely are one step.
    void nudgeSelection(int dx, int dy);
    // 置于顶层 / 置于底层 for the selection.
    void orderSelection(ComponentOrderCommand::Place place);
    // Records where the live controls of these components now are, as one step named verb and
    // the first name; nothing when none moved.
    void commitMoves(const QStringList &names, const QString &verb);
    // PageUp, PageDown, Home or End: a page turn through the guard.
    void turnPageByKey(int key);
    // Ctrl+S: the editor's save command (installed by the shell), after a text or value still
    // being edited has gone into the project.
    void setSaveHandler(std::function<void()> handler) { m_save = std::move(handler); }
    void save();
    FileDrop &fileDrop() const { return *m_fileDrop; }
    QAction *action(const QString &name) const;

    // Leaving the window saves a text edit still in progress first.
    void done(int result) override;

protected:
    // The window is left only by its exit button: Esc (pressed while editing a text, say) does
    // not close it.
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // The focus sink is an edit line that would keep the undo and redo keys for itself.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void layOut();
    void buildEditing();
    QAbstractButton *addCaptionButton(const QString &name, const QString &caption, int left);
    void chooseBackground();
    void buildHistory();
    void buildKeys();
    // Arrow keys and Esc, wherever they arrive first (the focus sink or the window); true when
    // taken.
    bool componentKey(QKeyEvent *event);
    void deleteNames(const QStringList &names, const QString &text);
    // The components as the clipboard holds them; pasteItems() puts them on the shown page.
    QList<ComponentClipboard::Item> clipboardItems(const QStringList &names) const;
    void pasteItems(const QList<ComponentClipboard::Item> &items, const QString &verb);
    QWidget *controlByTag(std::optional<widgets::ComponentKind> kind, int tag) const;
    void updateHistoryActions();
    void stepHistory(bool undo);
    // Shows page n (within the pages there are) and selects the named components that are there.
    void showChange(int page, const QStringList &selection);
    void updatePageLabelContrast();
    void releaseMediaPlayers();

    EditorState &m_state;
    PageWindowState m_page;
    PageList m_pages;
    MediaPlayerFactory m_playerFactory;
    widgets::PageBoard *m_board = nullptr;
    widgets::ComponentTemplates *m_templates = nullptr;
    std::unique_ptr<widgets::PageRenderer> m_renderer;
    std::array<QLabel *, 8> m_handles{};
    widgets::TransparentLabel *m_pageLabel = nullptr;
    QAbstractButton *m_previousButton = nullptr;
    QAbstractButton *m_nextButton = nullptr;
    QList<QAbstractButton *> m_firstRow;
    QList<QWidget *> m_secondRow;
    QWidget *m_panel = nullptr;
    PropertyPanel *m_propertyPanel = nullptr;
    QComboBox *m_chooser = nullptr;
    QTableWidget *m_table = nullptr;
    QMenu *m_directory = nullptr;
    bool m_routing = false;
    QLineEdit *m_focusSink = nullptr;
    TextEditing *m_textEditing = nullptr;
    ComponentEditing *m_editing = nullptr;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    QMenu *m_historyMenu = nullptr;
    BackgroundHandler m_background;
    std::function<void()> m_preview;
    std::function<void()> m_attachedResources;
    std::function<void()> m_save;
    std::unique_ptr<FileDrop> m_fileDrop;
    // The clipboard, delete, save and page keys.
    QList<QAction *> m_keyActions;
};

} // namespace velunar::editor
