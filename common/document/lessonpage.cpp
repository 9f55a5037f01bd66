/*
 * Models one page: a header element (a name built from the page word and a number, the background
 * as text, an order attribute) and its children in document order. Each child is a
 * LessonComponent, the page's one AttachedResources, or any other element kept as a shared
 * read-only copy, all held in one variant vector so that toElement writes them back in the order
 * read. Components are found by stored name with a linear scan, and take and insert pass positions
 * so a removed component can return to its place.
 */
#include "lessonpage.h"

#include "element.h"
#include "elementvalues.h"
#include "storedtext.h"

#include <QSet>

namespace velunar::document {

namespace {

const QString pageWord = QStringLiteral("页面");
const QString orderAttribute = QStringLiteral("顺序");

// Overload set for std::visit: one lambda per variant alternative, with the guide deducing the
// types from the lambdas.
template <class... Ts> struct Visitor : Ts... {
    using Ts::operator()...;
};
template <class... Ts> Visitor(Ts...) -> Visitor<Ts...>;

} // namespace

LessonPage::LessonPage(int number, const QString &background)
    : m_header(std::make_unique<Element>(escapeStored(nameOf(number)), escapeStored(background)))
{
    // The order value starts equal to the number in the name; renumber keeps the two in step.
    m_header->body().appendAttribute(escapeStored(orderAttribute), QString::number(number));
}

LessonPage::LessonPage(const Element &element) : LessonPage(std::make_unique<Element>(element)) {}

LessonPage::LessonPage(std::unique_ptr<Element> element)
    : m_header(std::make_unique<Element>(shallowCopy(*element)))
{
    bool haveResources = false;
    std::vector<std::unique_ptr<Element>> children = element->takeChildren();
    m_children.reserve(children.size());
    for (std::unique_ptr<Element> &child : children) {
        // adopt leaves child untouched when it names no component, so the later branches can still
        // use it.
        if (std::optional<LessonComponent> component = LessonComponent::adopt(child)) {
            m_children.emplace_back(std::move(*component));
        } else if (!haveResources &&
                   storedEquals(child->storedName(), AttachedResources::elementName())) {
            haveResources = true;
            m_children.emplace_back(AttachedResources(std::move(child)));
        } else {
            m_children.emplace_back(std::shared_ptr<const Element>(std::move(child)));
        }
    }
}

LessonPage::LessonPage(const LessonPage &other)
    : m_header(std::make_unique<Element>(*other.m_header)), m_children(other.m_children)
{
}

LessonPage &LessonPage::operator=(const LessonPage &other)
{
    if (this != &other) {
        m_header = std::make_unique<Element>(*other.m_header);
        m_children = other.m_children;
    }
    return *this;
}

LessonPage::LessonPage(LessonPage &&) noexcept = default;
LessonPage &LessonPage::operator=(LessonPage &&) noexcept = default;
LessonPage::~LessonPage() = default;

// Returns 0 for any name that is not the page word followed by digits in the form nameOf writes.
int LessonPage::numberOfName(const QString &name)
{
    if (!name.startsWith(pageWord))
        return 0;
    const QStringView digits = QStringView(name).sliced(pageWord.size());
    // Only the form the editor writes names a page: decimal digits without a leading zero.
    if (digits.isEmpty() || digits.size() > 9 || digits.front() == u'0')
        return 0;
    int n = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

QString LessonPage::nameOf(int number)
{
    return pageWord + QString::number(number);
}

QString LessonPage::name() const
{
    return elementName(*m_header);
}

int LessonPage::number() const
{
    // Parsed from the name on each call, so a page renamed through its header changes number at
    // once.
    return numberOfName(name());
}

std::optional<QString> LessonPage::order() const
{
    return attributeValue(*m_header, orderAttribute);
}

QString LessonPage::background() const
{
    return elementText(*m_header);
}

void LessonPage::setBackground(const QString &value)
{
    setElementText(*m_header, value);
}

void LessonPage::renumber(int number)
{
    m_header->setStoredName(escapeStored(nameOf(number)));
    setAttributeValue(*m_header, orderAttribute, QString::number(number));
}

void LessonPage::setHeader(const Element &header)
{
    m_header = std::make_unique<Element>(shallowCopy(header));
}

QStringList LessonPage::childNames() const
{
    QStringList names;
    names.reserve(childCount());
    for (const Child &child : m_children) {
        std::visit(
            Visitor{
                [&](const LessonComponent &c) { names.append(c.name()); },
                [&](const AttachedResources &r) { names.append(elementName(r.element())); },
                [&](const std::shared_ptr<const Element> &e) { names.append(elementName(*e)); }},
            child);
    }
    return names;
}

QList<const LessonComponent *> LessonPage::components() const
{
    QList<const LessonComponent *> list;
    for (const Child &child : m_children) {
        if (const auto *c = std::get_if<LessonComponent>(&child))
            list.append(c);
    }
    return list;
}

qsizetype LessonPage::componentPosition(const QString &name) const
{
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (const auto *c = std::get_if<LessonComponent>(&m_children[i]);
            c && storedEquals(c->element().storedName(), name))
            return qsizetype(i);
    }
    return -1;
}

const LessonComponent *LessonPage::component(const QString &name) const
{
    const qsizetype i = componentPosition(name);
    return i < 0 ? nullptr : std::get_if<LessonComponent>(&m_children[size_t(i)]);
}

LessonComponent *LessonPage::component(const QString &name)
{
    const qsizetype i = componentPosition(name);
    return i < 0 ? nullptr : std::get_if<LessonComponent>(&m_children[size_t(i)]);
}

int LessonPage::nextNumber(ComponentKind kind) const
{
    QSet<int> used;
    for (const Child &child : m_children) {
        if (const auto *c = std::get_if<LessonComponent>(&child); c && c->kind() == kind)
            used.insert(c->number());
    }
    // This is the smallest positive number that no component of that kind uses: with 1, 2 and 4
    // taken it is 3; with none, it is 1.
    int n = 1;
    while (used.contains(n))
        ++n;
    return n;
}

void LessonPage::appendComponent(LessonComponent component)
{
    m_children.emplace_back(std::move(component));
}

void LessonPage::insertComponent(qsizetype position, LessonComponent component)
{
    // Clamped like Lesson::insertPage: a position past the end appends.
    position = qBound(qsizetype(0), position, childCount());
    m_children.insert(m_children.begin() + position, Child(std::move(component)));
}

std::optional<std::pair<qsizetype, LessonComponent>> LessonPage::takeComponent(const QString &name)
{
    const qsizetype i = componentPosition(name);
    if (i < 0)
        return std::nullopt;
    // The component is moved out before its slot is erased; the returned position is where
    // insertComponent can put it back.
    LessonComponent taken = std::move(std::get<LessonComponent>(m_children[size_t(i)]));
    m_children.erase(m_children.begin() + i);
    return std::make_pair(i, std::move(taken));
}

const AttachedResources *LessonPage::resources() const
{
    for (const Child &child : m_children) {
        if (const auto *r = std::get_if<AttachedResources>(&child))
            return r;
    }
    return nullptr;
}

AttachedResources *LessonPage::resources()
{
    for (Child &child : m_children) {
        if (auto *r = std::get_if<AttachedResources>(&child))
            return r;
    }
    return nullptr;
}

AttachedResources &LessonPage::ensureResources()
{
    if (AttachedResources *r = resources())
        return *r;
    // A new resources block goes last among the children.
    m_children.emplace_back(AttachedResources());
    return std::get<AttachedResources>(m_children.back());
}

void LessonPage::removeResources()
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (std::holds_alternative<AttachedResources>(*it)) {
            // Returns at once, because erase invalidates it, and the page holds at most one
            // resources child.
            m_children.erase(it);
            return;
        }
    }
}

std::unique_ptr<Element> LessonPage::toElement() const
{
    // Header first, then each child copied in stored order, so the page element goes back with its
    // children as read.
    auto element = std::make_unique<Element>(*m_header);
    for (const Child &child : m_children) {
        std::visit(Visitor{[&](const LessonComponent &c) {
                               element->appendChild(std::make_unique<Element>(c.element()));
                           },
                           [&](const AttachedResources &r) {
                               element->appendChild(std::make_unique<Element>(r.element()));
                           },
                           [&](const std::shared_ptr<const Element> &e) {
                               element->appendChild(std::make_unique<Element>(*e));
                           }},
                   child);
    }
    return element;
}

} // namespace velunar::document
