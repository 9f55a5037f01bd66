/*
 * Switches a text box between its display label and an editor, making the editor only when the box
 * is first edited and saving its text into the element through the window when editing ends.
 * Labels and editors are paired by tag: a label's tag minus labelToEditor is its editor's tag, and
 * an editor's tag minus the editor offset is the box number in the component name. m_pending names
 * the editor whose text is unsaved; focus-in sets it, and a focus loss that is not caused by a
 * pop-up or a window switch, finish and savePending save it. The template binding installs this
 * object as event filter on every editor clone.
 */
#include "page/textediting.h"

#include "document/lessoncomponent.h"
#include "page/pagewindow.h"
#include "session/editorstate.h"
#include "text/textvalues.h"
#include "widgets/componenttemplates.h"
#include "widgets/pagecomponents.h"
#include "widgets/texteditor.h"
#include "widgets/transparentlabel.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace velunar::editor {

using SelectedKind = PageWindowState::SelectedKind;

namespace {

// Linear search by tag; nullptr when no control in the list carries it.
template <typename T> T *findByTag(const QList<T *> &list, int tag)
{
    for (T *control : list) {
        if (widgets::tagOf(control) == tag)
            return control;
    }
    return nullptr;
}

// Adding this to an editor's tag gives its label's tag; subtracting it from a label's tag gives
// the editor's.
constexpr int labelToEditor = widgets::textLabelTagOffset - widgets::textEditorTagOffset;

} // namespace

TextEditing::TextEditing(PageWindow &window) : QObject(&window), m_window(window)
{
    // This binding is the only path by which editor focus and key events reach eventFilter.
    window.templates()->addBinding(widgets::ComponentTemplates::Template::TextEditor,
                                   [this](QWidget *clone) { clone->installEventFilter(this); });
}

widgets::TextEditor *TextEditing::editorFor(widgets::TransparentLabel *label)
{
    widgets::PageComponents &components = m_window.pageState().components;
    // An editor made by an earlier edit of the same box is reused; only the first edit builds one.
    const int tag = widgets::tagOf(label) - labelToEditor;
    if (widgets::TextEditor *editor = findByTag(components.textEditors, tag))
        return editor;
    // The label shows the box as it is now (the property panel changes it in place); the text
    // comes from the element, as the label may show only the start of a huge one.
    const QString name =
        widgets::componentName(widgets::ComponentKind::TextBox, tag - widgets::textEditorTagOffset);
    const document::LessonComponent *element = m_window.component(name);
    // The label may outlive its element; no editor is made then, and startEditing leaves the label
    // as it is.
    if (!element)
        return nullptr;
    widgets::TextEditor *editor = m_window.templates()->cloneTextEditor();
    widgets::setTag(editor, tag);
    editor->setGeometry(label->geometry());
    editor->setFont(label->font());
    editor->setMultiLine(label->wordWrap());
    editor->setTextAlignment(label->alignment());
    editor->setTextColour(label->palette().color(QPalette::WindowText));
    // The element keeps line ends as tokens; they become real line ends for editing and save turns
    // them back.
    editor->setContent(text::tokensToLineEnds(element->text()));
    // Registered so that later lookups by tag, in this method, save and finish, find it.
    components.textEditors.append(editor);
    return editor;
}

void TextEditing::startEditing(widgets::TransparentLabel *label)
{
    if (!label)
        return;
    widgets::TextEditor *editor = editorFor(label);
    if (!editor)
        return;
    label->hide();
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    // An inactive window gets no focus event; editing starts all the same.
    if (m_pending != editor)
        editorGotFocus(editor);
}

void TextEditing::editorGotFocus(widgets::TextEditor *editor)
{
    // Moving straight from one editor to another saves the first before the second becomes
    // pending.
    if (m_pending && m_pending != editor)
        save(m_pending);
    m_window.setFocusHandlesVisible(false);
    editor->raise();
    // finish acts only while selectedKind is TextEditing.
    m_window.pageState().selectedKind = SelectedKind::TextEditing;
    m_pending = editor;
}

void TextEditing::save(widgets::TextEditor *editor)
{
    // Cleared first, so an event that reaches eventFilter during the steps below finds nothing
    // pending for this editor.
    if (m_pending == editor)
        m_pending = nullptr;
    const int number = widgets::tagOf(editor) - widgets::textEditorTagOffset;
    const QString name = widgets::componentName(widgets::ComponentKind::TextBox, number);
    const QString shown = editor->toPlainText();
    // One editing session is one step; a session that changed nothing records nothing.
    const QString stored = text::lineEndsToTokens(shown);
    m_window.changeComponent(name, QStringLiteral("编辑文本 ") + name,
                             [&stored](document::LessonComponent &c) { c.setText(stored); });
    editor->hide();
    if (widgets::TransparentLabel *label = findByTag(m_window.pageState().components.textLabels,
                                                     widgets::tagOf(editor) + labelToEditor)) {
        // The label gets the text with real line ends, the element the tokenised form.
        label->setText(shown);
        label->show();
    }
}

void TextEditing::finish()
{
    PageWindowState &page = m_window.pageState();
    if (page.selectedKind != SelectedKind::TextEditing)
        return;
    // While a box is edited selectedTag holds the label's tag, and the editor's tag is derived
    // from it.
    widgets::TransparentLabel *label = findByTag(page.components.textLabels, page.selectedTag);
    widgets::TextEditor *editor =
        findByTag(page.components.textEditors, page.selectedTag - labelToEditor);
    if (!label || !editor)
        return;
    // Hand the focus on first, so the editor's focus loss (which saves the text) happens now.
    if (editor->hasFocus())
        m_window.focusSink()->setFocus(Qt::OtherFocusReason);
    // Lowered so it does not stay above the label that is shown next.
    editor->lower();
    label->setText(editor->toPlainText());
    label->show();
    editor->hide();
    m_window.setFocusHandlesVisible(true);
    // Still pending only when the handover saved nothing, e.g. the editor never held the focus
    // because the window was inactive.
    if (m_pending == editor)
        save(editor);
}

void TextEditing::savePending()
{
    if (m_pending)
        save(m_pending);
}

// Only the pending mark and the filter are dropped; the editor's unsaved text is discarded, not
// saved.
void TextEditing::forget(widgets::TextEditor *editor)
{
    if (m_pending == editor)
        m_pending = nullptr;
    editor->removeEventFilter(this);
}

bool TextEditing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (auto *editor = qobject_cast<widgets::TextEditor *>(watched))
            editorGotFocus(editor);
        break;
    case QEvent::FocusOut: {
        // A pop-up (the editor's own menu) or another window taking over hands the focus back
        // later; the edit goes on.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            break;
        // Only the pending editor saves, so a later focus loss of an editor already saved does
        // nothing.
        if (watched == m_pending)
            save(m_pending);
        break;
    }
    case QEvent::KeyPress: {
        // A single-line box takes no line ends.
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *editor = qobject_cast<widgets::TextEditor *>(watched);
        // Returning true stops Return and Enter before the editor sees them; text entered other
        // than by those keys is not filtered here.
        if (editor && !editor->isMultiLine() &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
            return true;
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velunar::editor
