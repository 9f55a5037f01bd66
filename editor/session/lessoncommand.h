#pragma once

#include <QString>
#include <QStringList>
#include <QUndoCommand>

namespace velunar::document {
class Lesson;
class LessonPage;
} // namespace velunar::document

namespace velunar::editor {

namespace limits {
// Undo steps an open project keeps; older steps are dropped.
inline constexpr int undoSteps = 200;
} // namespace limits

// A change to the open lesson, kept on the project's undo stack. Each change stores only what it
// changes (a component, a page's header, one page when pages come and go), never the whole
// lesson. After an undo or a redo the page window turns to the page the change is on and selects
// the component it concerns.
class LessonCommand : public QUndoCommand {
public:
    // With a parent the command is one step of the parent's change (several components pasted or
    // deleted at once).
    LessonCommand(document::Lesson &lesson, int page, const QString &text,
                  QUndoCommand *parent = nullptr);

    // The page to show after the change was undone or done again.
    virtual int pageAfter(bool undone) const;
    // The component to select there; empty for the page's first one.
    virtual QString selectionAfter(bool undone) const;
    // Every component to select there, the first one shown in the property panel; by default
    // the one above.
    virtual QStringList selectionsAfter(bool undone) const;

protected:
    document::LessonPage *page() const;

    document::Lesson &m_lesson;
    int m_page;
};

// The text of an undo or redo item: the verb ("撤销", "重做") and the command's text, or the verb
// alone when there is nothing to undo or redo.
QString historyItemText(const QString &verb, const QString &commandText);

} // namespace velunar::editor
