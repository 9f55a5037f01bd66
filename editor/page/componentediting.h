#pragma once

#include "widgets/componentkind.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <array>
#include <optional>

namespace velunar::document {
class LessonComponent;
}

class QAction;
class QMenu;
class QMouseEvent;
class QWidget;

namespace velunar::editor {

class PageWindow;
class RubberBandOverlay;
class SelectionMarks;
class TextEditing;
class ToolStrip;

// Direct manipulation on the page surface: the tool strip arms the surface, a rubber band drags
// out a new component, a press on a component selects it and moves it with the pointer, the
// eight focus handles resize the selection, and a right press opens the kind's context menu
// (delete, edit text, play and stop, bring to the top or send to the bottom).
//
// Several components can be selected: Shift- or Ctrl-click adds one or takes it away, and a band
// dragged over the empty page with no tool armed selects what it touches; a drag moves them all.
// A dragged or resized edge snaps to the other components and the page centre (not while Alt is
// held), with a guide line where it snapped.
class ComponentEditing : public QObject {
    Q_OBJECT
public:
    // Binds the window's templates, focus handles and page surface; the tool strip goes on the
    // property panel.
    ComponentEditing(PageWindow &window, TextEditing &textEditing);

    ToolStrip *toolStrip() const { return m_toolStrip; }
    RubberBandOverlay *rubberBand() const { return m_band; }
    SelectionMarks *marks() const { return m_marks; }
    // "文本", "图片", "视频", "音乐", "动画".
    QMenu *contextMenu(widgets::ComponentKind kind) const;

    // Tool strip button index: 0 disarms the surface, 1…5 arm it for a kind.
    void chooseTool(int index);
    // Creates a component of the kind in rect on the current page and selects it.
    void createComponent(widgets::ComponentKind kind, const QRect &rect);
    // Deletes the selected component; the chooser's first item becomes the selection.
    void deleteSelected();
    // Takes a deleted component's live controls off the page (its chooser item, and for a music
    // box its media player as deleting does); the selection is left to the caller.
    void removeControls(const QString &name);
    // A new component of a kind other than a text box, numbered `number`, in rect, showing the
    // file `text`: exactly what the tool strip makes, read from a control cloned for it.
    std::optional<document::LessonComponent> draftComponent(widgets::ComponentKind kind, int number,
                                                            const QString &text, const QRect &rect);
    // Moves a component's control (a text box's label and its editor).
    void moveControl(QWidget *control, const QRect &geometry);
    // The smallest component number no control of the kind has.
    int nextNumber(widgets::ComponentKind kind) const;
    bool isArmed() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Drag { None, Band, SelectBand, Move, Resize };

    void bindControls();
    void buildMenus();
    bool surfaceEvent(QEvent *event);
    bool componentEvent(QWidget *control, widgets::ComponentKind kind, QEvent *event);
    bool handleEvent(int handle, QEvent *event);

    void select(QWidget *control, widgets::ComponentKind kind);
    void pressComponent(QWidget *control, widgets::ComponentKind kind, const QPoint &global);
    void releaseComponent();
    void showContextMenu(QWidget *control, widgets::ComponentKind kind, const QPoint &global);
    void pressHandle(int handle, const QPoint &global);
    void trackResize(const QPoint &global, Qt::KeyboardModifiers modifiers);
    void afterResize();
    void endBand(const QPoint &point);
    void endSelectBand(const QPoint &point);
    // Shift- or Ctrl-click: the component joins the selection or leaves it.
    void toggleSelected(QWidget *control, widgets::ComponentKind kind);
    void trackMove(const QPoint &global, Qt::KeyboardModifiers modifiers);
    // The geometries of the page's components other than these, for snapping.
    QList<QRect> snapTargets(const QStringList &except) const;
    static QString nameOf(QWidget *control, widgets::ComponentKind kind);
    void keepEditorWithLabel(QWidget *label);
    // Records the control's geometry in its component, as one step named verb + its name.
    void commitGeometry(QWidget *control, widgets::ComponentKind kind, const QString &verb);

    void toggleMusic(QAction *item);
    void toggleAnimation(QAction *item);
    // Makes a video of the selected animation box's movie and puts a video box with it in the
    // box's place, as one undoable step.
    void convertAnimationToVideo();
    // The file of the selected music or animation box; empty for "无".
    QString selectedFile() const;

    PageWindow &m_window;
    TextEditing &m_text;
    ToolStrip *m_toolStrip = nullptr;
    RubberBandOverlay *m_band = nullptr;
    SelectionMarks *m_marks = nullptr;
    std::array<QWidget *, 8> m_handles{};
    std::array<QMenu *, 5> m_menus{};
    QAction *m_musicItem = nullptr;
    QAction *m_animationItem = nullptr;

    Drag m_drag = Drag::None;
    QPointer<QWidget> m_dragged;
    widgets::ComponentKind m_draggedKind = widgets::ComponentKind::TextBox;
    int m_handle = 0;
    QPoint m_pressGlobal;
    QPoint m_bandStart;
    QRect m_startGeometry;
    // A drag of several: the others and where they started.
    QList<std::pair<QPointer<QWidget>, QRect>> m_companions;
    Qt::KeyboardModifiers m_bandModifiers;
};

} // namespace velunar::editor
