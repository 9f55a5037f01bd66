/*
 * Moves the named components to the end or the start of the page's stored order. Redo takes them
 * out, recording each position, and puts them back at one end. Undo takes them out again and
 * reinserts them at the recorded positions.
 */
#include "session/componentordercommand.h"

#include "document/lesson.h"

namespace velunar::editor {

ComponentOrderCommand::ComponentOrderCommand(document::Lesson &lesson, int page,
                                             const QStringList &names, Place place)
    : LessonCommand(
          lesson, page,
          (place == Place::Top ? QStringLiteral("置于顶层 ") : QStringLiteral("置于底层 ")) +
              names.join(QStringLiteral(", "))),
      m_names(names), m_place(place)
{
}

void ComponentOrderCommand::redo()
{
    document::LessonPage *p = page();
    if (!p)
        return;
    // Taken in stored order, so several keep their order among themselves.
    QStringList inOrder;
    // Names not found on the page, and repeated names, drop out here.
    for (const document::LessonComponent *c : p->components()) {
        if (m_names.contains(c->name()) && !inOrder.contains(c->name()))
            inOrder.append(c->name());
    }
    m_taken.clear();
    // Example: A B C D, with B and D sent to the top. B is taken from 1, leaving A C D. D is then
    // taken from 2, leaving A C, so m_taken is [1, 2]. Appending gives A C B D. Undo takes B and
    // D, inserts D at 2 to give A C D, then B at 1 to give A B C D.
    QList<document::LessonComponent> taken;
    for (const QString &name : std::as_const(inOrder)) {
        if (auto t = p->takeComponent(name)) {
            m_taken.append(t->first);
            taken.append(std::move(t->second));
        }
    }
    // From here on, undo and the selection use the stored order and only the names that were
    // found.
    m_names = inOrder;
    for (qsizetype i = 0; i < taken.size(); ++i) {
        // Bottom inserts at 0, 1, 2 and so on, so the group keeps its order at the front.
        if (m_place == Place::Top)
            p->appendComponent(taken[i]);
        else
            p->insertComponent(i, taken[i]);
    }
}

void ComponentOrderCommand::undo()
{
    document::LessonPage *p = page();
    if (!p)
        return;
    QList<document::LessonComponent> taken;
    for (const QString &name : std::as_const(m_names)) {
        if (auto t = p->takeComponent(name))
            taken.append(std::move(t->second));
    }
    // Back in the reverse order of taking: each position was counted without the ones before it.
    for (qsizetype i = qMin(taken.size(), m_taken.size()) - 1; i >= 0; --i)
        p->insertComponent(m_taken[i], taken[i]);
}

QString ComponentOrderCommand::selectionAfter(bool) const
{
    return m_names.isEmpty() ? QString() : m_names.first();
}

QStringList ComponentOrderCommand::selectionsAfter(bool) const
{
    return m_names;
}

} // namespace velunar::editor
