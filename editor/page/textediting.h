#pragma once

#include <QObject>

namespace velunar::widgets {
class TextEditor;
class TransparentLabel;
} // namespace velunar::widgets

namespace velunar::editor {

class PageWindow;

// In-place editing of text boxes. A text box shows its text in a transparent label; editing
// hides the label and shows the box's text editor in its place, made the first time the box is
// edited on the shown page (a page of many text boxes opens without laying out any editor). When
// the editor loses the keyboard focus its text goes into the element (line ends stored as the
// line-break token) and back into the label.
class TextEditing : public QObject {
    Q_OBJECT
public:
    // Binds the editors of the window's text boxes (every clone of the editor template).
    explicit TextEditing(PageWindow &window);

    // The editor of a text box by its label, made now if the box has none yet (it takes the
    // label's place and look and the element's whole text); nullptr when the label's element
    // is gone.
    widgets::TextEditor *editorFor(widgets::TransparentLabel *label);
    // Double-click on a label, or "编辑" on a selected text box: hides the label and shows its
    // editor with the keyboard focus.
    void startEditing(widgets::TransparentLabel *label);
    // Ends editing while a text box is being edited: the label takes the editor's text and is
    // shown, the editor is hidden, the focus handles come back. An edit whose editor has not
    // lost the focus by then is saved here.
    void finish();
    // Saves an edit whose editor still holds the focus (before the page is cleared or the window
    // is left).
    void savePending();
    // Drops the edit of an editor about to be destroyed.
    void forget(widgets::TextEditor *editor);
    widgets::TextEditor *pendingEditor() const { return m_pending; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void editorGotFocus(widgets::TextEditor *editor);
    void save(widgets::TextEditor *editor);

    PageWindow &m_window;
    // The editor whose text has not been saved since it got the focus.
    widgets::TextEditor *m_pending = nullptr;
};

} // namespace velunar::editor
