/*
 * Wraps one owned element that holds a page's attached resources. The element's text is the
 * resource count, and each child element holds one category's paths joined by ";". Every accessor
 * reads or rewrites that element in place, and nothing is cached. add() and remove() change both a
 * list's text and the count in one call.
 */
#include "attachedresources.h"

#include "element.h"
#include "elementvalues.h"
#include "storedtext.h"

namespace velunar::document {

AttachedResources::AttachedResources()
    : m_element(std::make_unique<Element>(escapeStored(elementName()), QStringLiteral("0")))
{
}

AttachedResources::AttachedResources(const Element &element)
    : m_element(std::make_unique<Element>(element))
{
}

AttachedResources::AttachedResources(std::unique_ptr<Element> element)
    : m_element(std::move(element))
{
}

// Copies take a deep copy of the owned element, so two objects never share one tree.
AttachedResources::AttachedResources(const AttachedResources &other)
    : m_element(std::make_unique<Element>(*other.m_element))
{
}

AttachedResources &AttachedResources::operator=(const AttachedResources &other)
{
    if (this != &other)
        m_element = std::make_unique<Element>(*other.m_element);
    return *this;
}

AttachedResources::AttachedResources(AttachedResources &&) noexcept = default;
AttachedResources &AttachedResources::operator=(AttachedResources &&) noexcept = default;
AttachedResources::~AttachedResources() = default;

QString AttachedResources::elementName()
{
    return QStringLiteral("附加资源");
}

const QStringList &AttachedResources::categories()
{
    static const QStringList list{QStringLiteral("视频"), QStringLiteral("音乐"),
                                  QStringLiteral("动画"), QStringLiteral("图片"),
                                  QStringLiteral("文档")};
    return list;
}

int AttachedResources::count() const
{
    // Text such as " 3 " reads as 3; toInt gives 0 for text that is not a number.
    return elementText(*m_element).trimmed().toInt();
}

void AttachedResources::setCount(int count)
{
    setElementText(*m_element, QString::number(count));
}

Element *AttachedResources::list(const QString &category) const
{
    // findChild matches a child's decoded name, so the category is given unescaped.
    return m_element->findChild(category);
}

QStringList AttachedResources::listNames() const
{
    QStringList names;
    for (qsizetype i = 0; i < m_element->childCount(); ++i)
        names.append(document::elementName(*m_element->child(i)));
    return names;
}

std::optional<QString> AttachedResources::listText(const QString &category) const
{
    if (const Element *e = list(category))
        return elementText(*e);
    return std::nullopt;
}

QStringList AttachedResources::entries(const QString &category) const
{
    QStringList paths;
    if (const std::optional<QString> text = listText(category)) {
        // Splitting "a;;b;" gives "a", "", "b", ""; the empty pieces are dropped, so the result is
        // "a" and "b".
        for (const QString &entry : text->split(QLatin1Char(';'))) {
            if (!entry.isEmpty())
                paths.append(entry);
        }
    }
    return paths;
}

void AttachedResources::setListText(const QString &category, const QString &text)
{
    if (Element *e = list(category))
        setElementText(*e, text);
    else
        m_element->appendChild(
            std::make_unique<Element>(escapeStored(category), escapeStored(text)));
}

void AttachedResources::add(const QString &category, const QString &path)
{
    const std::optional<QString> old = listText(category);
    // An absent or empty list takes path as its whole text. Otherwise path follows a ";", so
    // "a.mp4" plus "b.mp4" gives "a.mp4;b.mp4".
    setListText(category, !old || old->isEmpty() ? path : *old + QLatin1Char(';') + path);
    // The count goes up by one whatever the list held; it is not recounted from the entries.
    setCount(count() + 1);
}

void AttachedResources::remove(const QString &category, const QString &path)
{
    if (const std::optional<QString> old = listText(category)) {
        // Here the split keeps empty pieces, so they survive the join. Only the first exact match
        // is removed, and the list is written back even when nothing matched.
        QStringList entries = old->split(QLatin1Char(';'));
        const qsizetype at = entries.indexOf(path);
        if (at >= 0)
            entries.removeAt(at);
        setListText(category, entries.join(QLatin1Char(';')));
    }
    // The count drops even when path was not found or the category has no list; it only stops at
    // 0.
    const int n = count();
    if (n != 0)
        setCount(n - 1);
}

} // namespace velunar::document
