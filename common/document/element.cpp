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
    for (const auto &c : other.m_children)
        m_children.push_back(std::make_unique<Element>(*c));
}

Element::~Element() = default;

qsizetype Element::attributeIndex(QStringView name) const
{
    for (size_t i = 0; i < m_attributes.size(); ++i) {
        if (storedEquals(m_attributes[i].name, name))
            return qsizetype(i);
    }
    return -1;
}

Element *Element::findChild(QStringView name) const
{
    for (const auto &c : m_children) {
        if (storedEquals(c->m_name, name))
            return c.get();
    }
    return nullptr;
}

Element *Element::appendChild(std::unique_ptr<Element> child)
{
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

bool Element::removeChild(const Element *child)
{
    const auto it = std::find_if(m_children.begin(), m_children.end(),
                                 [child](const auto &c) { return c.get() == child; });
    if (it == m_children.end())
        return false;
    m_children.erase(it);
    return true;
}

std::vector<std::unique_ptr<Element>> Element::takeChildren()
{
    return std::exchange(m_children, {});
}

} // namespace velunar::document
