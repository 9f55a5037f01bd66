/*
 * Builds a lesson from a root element, keeping the root without children as m_header and each
 * child either as a LessonPage or, when it is no page or repeats a page number, as a shared
 * read-only Element. m_children holds document order and ownership; m_pages maps page numbers to
 * the first LessonPage with that number and holds raw pointers into m_children, so every path that
 * adds, removes, renames or copies pages must update it. toElement rebuilds the whole tree from
 * the header and the children in order.
 */
#include "lesson.h"

#include "element.h"
#include "elementvalues.h"
#include "storedtext.h"

namespace velunar::document {

Lesson::Lesson() = default;

Lesson::Lesson(const QString &rootName)
    : m_header(std::make_unique<Element>(escapeStored(rootName)))
{
}

Lesson::Lesson(const Element &root) : Lesson(std::make_unique<Element>(root)) {}

Lesson::Lesson(std::unique_ptr<Element> root)
    : m_header(std::make_unique<Element>(shallowCopy(*root)))
{
    // Taking the children and releasing root straight away means the tree's pages exist once, not
    // twice, while the lesson is built.
    std::vector<std::unique_ptr<Element>> children = root->takeChildren();
    root.reset();
    m_children.reserve(children.size());
    for (std::unique_ptr<Element> &child : children) {
        const int number = LessonPage::numberOfName(elementName(*child));
        // A second element of a page's name is not that page: it stays as it is.
        if (number > 0 && !m_pages.contains(number)) {
            auto page = std::make_unique<LessonPage>(std::move(child));
            m_pages.insert(number, page.get());
            m_children.emplace_back(std::move(page));
        } else {
            // Non-page children are never changed, so copies of the lesson can share them.
            m_children.emplace_back(std::shared_ptr<const Element>(std::move(child)));
        }
    }
}

Lesson::Lesson(const Lesson &other)
    : m_header(other.m_header ? std::make_unique<Element>(*other.m_header) : nullptr)
{
    m_children.reserve(other.m_children.size());
    for (const Child &child : other.m_children) {
        // Pages are deep-copied; plain children share the same const Element.
        if (const auto *page = std::get_if<std::unique_ptr<LessonPage>>(&child))
            m_children.emplace_back(std::make_unique<LessonPage>(**page));
        else
            m_children.emplace_back(std::get<std::shared_ptr<const Element>>(child));
    }
    // The copied pointers would point into other, so the index is rebuilt from the new pages.
    indexPages();
}

Lesson &Lesson::operator=(const Lesson &other)
{
    if (this != &other) {
        // Copy, then move: if copying throws, this lesson is left as it was.
        Lesson copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Moving the vector keeps each page at its address, so m_pages stays valid after a defaulted move.
Lesson::Lesson(Lesson &&) noexcept = default;
Lesson &Lesson::operator=(Lesson &&) noexcept = default;
Lesson::~Lesson() = default;

void Lesson::indexPages()
{
    m_pages.clear();
    for (const Child &child : m_children) {
        if (const auto *page = std::get_if<std::unique_ptr<LessonPage>>(&child)) {
            const int number = (*page)->number();
            if (number > 0 && !m_pages.contains(number))
                m_pages.insert(number, page->get());
        }
    }
}

QString Lesson::name() const
{
    return m_header ? elementName(*m_header) : QString();
}

QString Lesson::defaultBackground() const
{
    return m_header ? elementText(*m_header) : QString();
}

void Lesson::setDefaultBackground(const QString &value)
{
    if (m_header)
        setElementText(*m_header, value);
}

void Lesson::setHeader(const Element &header)
{
    m_header = std::make_unique<Element>(shallowCopy(header));
}

const LessonPage *Lesson::page(int number) const
{
    return m_pages.value(number, nullptr);
}

LessonPage *Lesson::page(int number)
{
    return m_pages.value(number, nullptr);
}

QList<const LessonPage *> Lesson::pages() const
{
    QList<const LessonPage *> list;
    for (const Child &child : m_children) {
        if (const auto *page = std::get_if<std::unique_ptr<LessonPage>>(&child))
            list.append(page->get());
    }
    return list;
}

QList<LessonPage *> Lesson::pages()
{
    QList<LessonPage *> list;
    for (Child &child : m_children) {
        if (auto *page = std::get_if<std::unique_ptr<LessonPage>>(&child))
            list.append(page->get());
    }
    return list;
}

qsizetype Lesson::position(const LessonPage *page) const
{
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (const auto *p = std::get_if<std::unique_ptr<LessonPage>>(&m_children[i]);
            p && p->get() == page)
            return qsizetype(i);
    }
    return -1;
}

LessonPage &Lesson::appendPage(LessonPage page)
{
    return insertPage(qsizetype(m_children.size()), std::move(page));
}

LessonPage &Lesson::insertPage(qsizetype position, LessonPage page)
{
    // An out-of-range position is clamped: 7 with three children becomes 3, an append.
    position = qBound(qsizetype(0), position, qsizetype(m_children.size()));
    auto owned = std::make_unique<LessonPage>(std::move(page));
    LessonPage *added = owned.get();
    m_children.insert(m_children.begin() + position, Child(std::move(owned)));
    const int number = added->number();
    // A page whose number is 0 or already indexed is kept, but page() cannot find it.
    if (number > 0 && !m_pages.contains(number))
        m_pages.insert(number, added);
    return *added;
}

std::optional<std::pair<qsizetype, LessonPage>> Lesson::takePage(int number)
{
    LessonPage *page = m_pages.value(number, nullptr);
    if (!page)
        return std::nullopt;
    // The position is found before erasing so that insertPage can put the page back at the same
    // place.
    const qsizetype at = position(page);
    LessonPage taken = std::move(*page);
    m_children.erase(m_children.begin() + at);
    m_pages.remove(number);
    return std::make_pair(at, std::move(taken));
}

bool Lesson::renumberPage(int from, int to)
{
    LessonPage *page = m_pages.value(from, nullptr);
    if (!page)
        return false;
    // The old key goes before renumber changes the page's name, and the new key is added after.
    m_pages.remove(from);
    page->renumber(to);
    m_pages.insert(to, page);
    return true;
}

bool Lesson::restorePageHeader(int number, const Element &header)
{
    LessonPage *page = m_pages.value(number, nullptr);
    if (!page)
        return false;
    m_pages.remove(number);
    page->setHeader(header);
    // The number comes from the restored header's name; a header that names no page leaves the
    // page unindexed.
    const int restored = page->number();
    if (restored > 0)
        m_pages.insert(restored, page);
    return true;
}

std::unique_ptr<Element> Lesson::toElement() const
{
    if (!m_header)
        return nullptr;
    auto root = std::make_unique<Element>(*m_header);
    for (const Child &child : m_children) {
        if (const auto *page = std::get_if<std::unique_ptr<LessonPage>>(&child))
            root->appendChild((*page)->toElement());
        else
            root->appendChild(
                std::make_unique<Element>(*std::get<std::shared_ptr<const Element>>(child)));
    }
    return root;
}

} // namespace velunar::document
