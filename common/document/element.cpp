/*
 * Implements a tree node that owns its children and, once it has enough of them, a hash from each
 * decoded child name to the first child of that name and the number of children bearing it.
 * Appends, removals, renames and copies keep that index in step with the child vector, so
 * findChild can use a lookup instead of a scan. Children and index live together in a Family
 * created on first need, and takeChildren drops both at once.
 */
#include "element.h"

#include "storedtext.h"

#include <algorithm>
#include <utility>

namespace velunar::document {

Element::Element(QString storedName, QStringView storedText) : m_name(std::move(storedName))
{
    m_body.setText(storedText);
}

Element::Element(const Element &other) : m_name(other.m_name), m_body(other.m_body)
{
    if (other.childCount() == 0)
        return;
    std::vector<std::unique_ptr<Element>> &children = family().children;
    children.reserve(other.m_family->children.size());
    for (const auto &c : other.m_family->children) {
        children.push_back(std::make_unique<Element>(*c));
        // Each copied child must point back to this copy, not to other.
        children.back()->m_parent = this;
    }
    // The index is rebuilt rather than copied, because other's entries point at other's children.
    if (other.m_family->index)
        buildIndex();
}

Element::~Element() = default;

Element::Family &Element::family()
{
    if (!m_family)
        m_family = std::make_unique<Family>();
    return *m_family;
}

void Element::setStoredName(QString name)
{
    // The index is keyed on decoded names. A rename that changes only escapes keeps the same key
    // and leaves the index untouched.
    if (!m_parent || !m_parent->hasNameIndex()) {
        m_name = std::move(name);
        return;
    }
    const QString oldKey = unescapeStored(m_name);
    m_name = std::move(name);
    const QString newKey = unescapeStored(m_name);
    if (oldKey == newKey)
        return;
    // The child stays in the children vector while it moves between groups, so indexRenamed can
    // compare its position with others.
    m_parent->unindex(this, oldKey);
    m_parent->indexRenamed(this, newKey);
}

Element *Element::searchChild(QStringView name) const
{
    if (!m_family)
        return nullptr;
    for (const auto &c : m_family->children) {
        if (storedEquals(c->m_name, name))
            return c.get();
    }
    return nullptr;
}

Element *Element::findChild(QStringView name) const
{
    if (!hasNameIndex())
        return searchChild(name);
    const NameIndex &index = *m_family->index;
    const auto it = index.constFind(name.toString());
    return it == index.constEnd() ? nullptr : it->first;
}

Element *Element::appendChild(std::unique_ptr<Element> child)
{
    child->m_parent = this;
    Family &f = family();
    f.children.push_back(std::move(child));
    Element *added = f.children.back().get();
    // An existing index is updated one child at a time. Otherwise the append that reaches
    // indexedChildCount (16) builds the index over all children, the new one included, which is
    // why the build comes after the push_back.
    if (f.index)
        indexAppended(added);
    else if (childCount() >= limits::indexedChildCount)
        buildIndex();
    return added;
}

bool Element::removeChild(const Element *child)
{
    if (!m_family)
        return false;
    std::vector<std::unique_ptr<Element>> &children = m_family->children;
    const auto it = std::find_if(children.begin(), children.end(),
                                 [child](const auto &c) { return c.get() == child; });
    if (it == children.end())
        return false;
    // unindex runs before erase because it reads the removed child's name. The index is kept even
    // when fewer than indexedChildCount children remain.
    if (m_family->index)
        unindex(it->get(), unescapeStored((*it)->m_name));
    children.erase(it);
    return true;
}

std::vector<std::unique_ptr<Element>> Element::takeChildren()
{
    if (!m_family)
        return {};
    std::vector<std::unique_ptr<Element>> children = std::move(m_family->children);
    // Resetting the family drops the index too, so later appends start again without one until the
    // threshold.
    m_family.reset();
    for (const auto &c : children)
        c->m_parent = nullptr;
    return children;
}

void Element::buildIndex()
{
    Family &f = family();
    // Any old index is replaced. Children are fed in document order, so the first child of each
    // name becomes its entry's first.
    f.index = std::make_unique<NameIndex>();
    f.index->reserve(childCount());
    for (const auto &c : f.children)
        indexAppended(c.get());
}

void Element::indexAppended(Element *child)
{
    NameEntry &entry = (*m_family->index)[unescapeStored(child->m_name)];
    // Appended children come after every existing one, so only a name's first arrival sets first.
    if (entry.count++ == 0)
        entry.first = child; // a later child never comes before the first one
}

// child leaves the group of decodedName (it is being removed, or has been renamed away).
void Element::unindex(Element *child, const QString &decodedName)
{
    NameIndex &index = *m_family->index;
    const auto it = index.find(decodedName);
    if (it == index.end())
        return;
    // When the last child of a name leaves, its entry goes. Otherwise, if child was not the first,
    // first is still right.
    if (--it->count == 0) {
        index.erase(it);
        return;
    }
    if (it->first != child)
        return;
    // The next child of that name in document order takes over.
    it->first = nullptr;
    // A linear scan over all children, paid only when a name has several children and its first
    // one leaves.
    for (const auto &c : m_family->children) {
        if (c.get() != child && storedEquals(c->m_name, decodedName)) {
            it->first = c.get();
            break;
        }
    }
}

// child, already among the children, now carries decodedName.
void Element::indexRenamed(Element *child, const QString &decodedName)
{
    NameEntry &entry = (*m_family->index)[decodedName];
    // A renamed child may sit before the current first of its new name; renaming child 2 to a name
    // that child 5 carries makes child 2 first. When count was 0, first is set without calling
    // position.
    if (entry.count++ == 0 || position(child) < position(entry.first))
        entry.first = child;
}

qsizetype Element::position(const Element *child) const
{
    const std::vector<std::unique_ptr<Element>> &children = m_family->children;
    const auto it = std::find_if(children.begin(), children.end(),
                                 [child](const auto &c) { return c.get() == child; });
    // Gives the child count when child is absent.
    return it - children.begin();
}

bool Element::nameIndexConsistent() const
{
    if (!m_family)
        return true;
    for (const auto &c : m_family->children) {
        if (c->m_parent != this)
            return false;
    }
    if (!m_family->index)
        return true;
    const NameIndex &index = *m_family->index;
    NameIndex expected;
    for (const auto &c : m_family->children) {
        // Builds the expected index the way buildIndex does, then compares its size and every
        // key's first and count with the kept index.
        NameEntry &entry = expected[unescapeStored(c->m_name)];
        if (entry.count++ == 0)
            entry.first = c.get();
    }
    if (expected.size() != index.size())
        return false;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const auto found = index.constFind(it.key());
        if (found == index.constEnd() || found->first != it->first || found->count != it->count)
            return false;
    }
    return true;
}

} // namespace velunar::document
