#include "element.h"

#include "storedtext.h"

#include <algorithm>
#include <utility>

namespace velunar::document {

Element::Element(QString storedName, QString storedText)
    : m_name(std::move(storedName)), m_text(std::move(storedText))
{
}

Element::Element(const Element &other)
    : m_name(other.m_name), m_text(other.m_text), m_attributes(other.m_attributes)
{
    m_children.reserve(other.m_children.size());
    for (const auto &c : other.m_children) {
        m_children.push_back(std::make_unique<Element>(*c));
        m_children.back()->m_parent = this;
    }
    if (other.m_index)
        buildIndex();
}

Element::~Element() = default;

void Element::setStoredName(QString name)
{
    if (!m_parent || !m_parent->m_index) {
        m_name = std::move(name);
        return;
    }
    const QString oldKey = unescapeStored(m_name);
    m_name = std::move(name);
    const QString newKey = unescapeStored(m_name);
    if (oldKey == newKey)
        return;
    m_parent->unindex(this, oldKey);
    m_parent->indexRenamed(this, newKey);
}

qsizetype Element::attributeIndex(QStringView name) const
{
    for (size_t i = 0; i < m_attributes.size(); ++i) {
        if (storedEquals(m_attributes[i].name, name))
            return qsizetype(i);
    }
    return -1;
}

Element *Element::searchChild(QStringView name) const
{
    for (const auto &c : m_children) {
        if (storedEquals(c->m_name, name))
            return c.get();
    }
    return nullptr;
}

Element *Element::findChild(QStringView name) const
{
    if (!m_index)
        return searchChild(name);
    const auto it = m_index->constFind(name.toString());
    return it == m_index->constEnd() ? nullptr : it->first;
}

Element *Element::appendChild(std::unique_ptr<Element> child)
{
    child->m_parent = this;
    m_children.push_back(std::move(child));
    Element *added = m_children.back().get();
    if (m_index)
        indexAppended(added);
    else if (childCount() >= limits::indexedChildCount)
        buildIndex();
    return added;
}

bool Element::removeChild(const Element *child)
{
    const auto it = std::find_if(m_children.begin(), m_children.end(),
                                 [child](const auto &c) { return c.get() == child; });
    if (it == m_children.end())
        return false;
    if (m_index)
        unindex(it->get(), unescapeStored((*it)->m_name));
    m_children.erase(it);
    return true;
}

std::vector<std::unique_ptr<Element>> Element::takeChildren()
{
    m_index.reset();
    std::vector<std::unique_ptr<Element>> children = std::exchange(m_children, {});
    for (const auto &c : children)
        c->m_parent = nullptr;
    return children;
}

void Element::buildIndex()
{
    m_index = std::make_unique<NameIndex>();
    m_index->reserve(childCount());
    for (const auto &c : m_children)
        indexAppended(c.get());
}

void Element::indexAppended(Element *child)
{
    NameEntry &entry = (*m_index)[unescapeStored(child->m_name)];
    if (entry.count++ == 0)
        entry.first = child; // a later child never comes before the first one
}

// child leaves the group of decodedName (it is being removed, or has been renamed away).
void Element::unindex(Element *child, const QString &decodedName)
{
    const auto it = m_index->find(decodedName);
    if (it == m_index->end())
        return;
    if (--it->count == 0) {
        m_index->erase(it);
        return;
    }
    if (it->first != child)
        return;
    // The next child of that name in document order takes over.
    it->first = nullptr;
    for (const auto &c : m_children) {
        if (c.get() != child && storedEquals(c->m_name, decodedName)) {
            it->first = c.get();
            break;
        }
    }
}

// child, already among the children, now carries decodedName.
void Element::indexRenamed(Element *child, const QString &decodedName)
{
    NameEntry &entry = (*m_index)[decodedName];
    if (entry.count++ == 0 || position(child) < position(entry.first))
        entry.first = child;
}

qsizetype Element::position(const Element *child) const
{
    const auto it = std::find_if(m_children.begin(), m_children.end(),
                                 [child](const auto &c) { return c.get() == child; });
    return it - m_children.begin();
}

bool Element::nameIndexConsistent() const
{
    for (const auto &c : m_children) {
        if (c->m_parent != this)
            return false;
    }
    if (!m_index)
        return true;
    NameIndex expected;
    for (const auto &c : m_children) {
        NameEntry &entry = expected[unescapeStored(c->m_name)];
        if (entry.count++ == 0)
            entry.first = c.get();
    }
    if (expected.size() != m_index->size())
        return false;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const auto found = m_index->constFind(it.key());
        if (found == m_index->constEnd() || found->first != it->first || found->count != it->count)
            return false;
    }
    return true;
}

} // namespace velunar::document
