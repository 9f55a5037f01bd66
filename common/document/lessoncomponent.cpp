/*
 * Wraps one component element of a page, keeping the element as read and reading and writing its
 * values through the plain-text helpers. Kind and number come from parsing the element name once,
 * at construction; the name-based factories return nullopt for elements whose name parses to no
 * component. Geometry and numbers are parsed leniently from stored strings, and storesSameAs
 * compares whole subtrees in stored form.
 */
#include "lessoncomponent.h"

#include "element.h"
#include "elementvalues.h"
#include "storedtext.h"

#include <cmath>

namespace velunar::document {

namespace {

// Compares stored name, text, body and children recursively, so two elements that decode alike but
// escape differently are not the same.
bool sameElement(const Element &a, const Element &b)
{
    if (a.storedName() != b.storedName() || a.storedText() != b.storedText() ||
        !(a.body() == b.body()) || a.childCount() != b.childCount())
        return false;
    for (qsizetype i = 0; i < a.childCount(); ++i) {
        if (!sameElement(*a.child(i), *b.child(i)))
            return false;
    }
    return true;
}

} // namespace

LessonComponent::LessonComponent(ComponentKind kind, int number, const QString &text)
    : m_element(
          std::make_unique<Element>(escapeStored(componentName(kind, number)), escapeStored(text))),
      m_kind(kind), m_number(number)
{
}

LessonComponent::LessonComponent(std::unique_ptr<Element> element, ComponentName name)
    : m_element(std::move(element)), m_kind(name.kind), m_number(name.number)
{
}

std::optional<LessonComponent> LessonComponent::fromElement(const Element &element)
{
    const std::optional<ComponentName> name = parseComponentName(elementName(element));
    if (!name)
        return std::nullopt;
    // fromElement copies the element; adopt below moves it.
    return LessonComponent(std::make_unique<Element>(element), *name);
}

std::optional<LessonComponent> LessonComponent::adopt(std::unique_ptr<Element> &element)
{
    const std::optional<ComponentName> name = parseComponentName(elementName(*element));
    if (!name)
        return std::nullopt;
    // element is moved only once its name has parsed, so on nullopt the caller's pointer still
    // holds it, which LessonPage relies on to try the other kinds of child.
    return LessonComponent(std::move(element), *name);
}

LessonComponent::LessonComponent(const LessonComponent &other)
    : m_element(std::make_unique<Element>(*other.m_element)), m_kind(other.m_kind),
      m_number(other.m_number)
{
}

LessonComponent &LessonComponent::operator=(const LessonComponent &other)
{
    if (this != &other) {
        m_element = std::make_unique<Element>(*other.m_element);
        m_kind = other.m_kind;
        m_number = other.m_number;
    }
    return *this;
}

LessonComponent::LessonComponent(LessonComponent &&) noexcept = default;
LessonComponent &LessonComponent::operator=(LessonComponent &&) noexcept = default;
LessonComponent::~LessonComponent() = default;

QString LessonComponent::name() const
{
    return elementName(*m_element);
}

QString LessonComponent::text() const
{
    return elementText(*m_element);
}

void LessonComponent::setText(const QString &text)
{
    setElementText(*m_element, text);
}

std::optional<QString> LessonComponent::attribute(const QString &name) const
{
    return attributeValue(*m_element, name);
}

void LessonComponent::setAttribute(const QString &name, const QString &value)
{
    setAttributeValue(*m_element, name, value);
}

QList<std::pair<QString, QString>> LessonComponent::attributes() const
{
    QList<std::pair<QString, QString>> list;
    for (const ElementBody::Attribute a : m_element->body())
        list.append({unescapeStored(a.name), unescapeStored(a.value)});
    return list;
}

std::optional<QString> LessonComponent::value(ComponentProperty property) const
{
    // File is the element text rather than an attribute.
    if (property == ComponentProperty::File)
        return text();
    return attribute(attributeName(property));
}

void LessonComponent::setValue(ComponentProperty property, const QString &value)
{
    if (property == ComponentProperty::File)
        setText(value);
    else
        setAttribute(attributeName(property), value);
}

std::optional<QRect> LessonComponent::geometry() const
{
    const auto left = value(ComponentProperty::Left);
    const auto top = value(ComponentProperty::Top);
    const auto width = value(ComponentProperty::Width);
    const auto height = value(ComponentProperty::Height);
    // If any one of the four is missing, the result is no rectangle rather than a partial one.
    if (!left || !top || !width || !height)
        return std::nullopt;
    return QRect(numberOf(*left), numberOf(*top), qMax(0, numberOf(*width)),
                 qMax(0, numberOf(*height)));
}

void LessonComponent::setGeometry(const QRect &rect)
{
    setValue(ComponentProperty::Left, QString::number(rect.x()));
    setValue(ComponentProperty::Top, QString::number(rect.y()));
    setValue(ComponentProperty::Width, QString::number(rect.width()));
    setValue(ComponentProperty::Height, QString::number(rect.height()));
}

bool LessonComponent::storesSameAs(const LessonComponent &other) const
{
    return sameElement(*m_element, *other.m_element);
}

int LessonComponent::numberOf(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const int whole = t.toInt(&ok);
    if (ok)
        return whole;
    const double d = t.toDouble(&ok);
    // The 2e9 bound keeps the rounded value inside int's range before the cast.
    if (ok && std::abs(d) < 2e9)
        return int(std::lround(d));
    qsizetype end = 0;
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+'))
        ++end;
    // The scan stops after at most 10 characters, sign included.
    while (end < t.size() && t[end].isDigit() && end < 10)
        ++end;
    return t.left(end).toInt();
}

qint64 LessonComponent::colourOf(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    // Trying toLongLong first keeps values beyond int's range; only text it rejects goes through
    // numberOf.
    return ok ? value : numberOf(text);
}

} // namespace velunar::document
