/*
 * Bridges plain strings and an element's stored (escaped) form: reads unescape, and writes escape
 * only when the stored form actually has to change.
 */
#include "elementvalues.h"

#include "element.h"
#include "storedtext.h"

namespace velunar::document {

std::optional<QString> attributeValue(const Element &element, const QString &name)
{
    const std::optional<QStringView> value = element.body().value(name);
    if (!value)
        return std::nullopt;
    return unescapeStored(*value);
}

void setAttributeValue(Element &element, const QString &name, const QString &value)
{
    // The value as read stays when it means the same, so its escapes are kept.
    if (!element.body().setValues(name, value, true))
        element.body().appendAttribute(escapeStored(name), escapeStored(value));
}

QString elementText(const Element &element)
{
    return unescapeStored(element.storedText());
}

void setElementText(Element &element, const QString &text)
{
    // Comparing against the stored form leaves an equivalent text with its own escapes untouched.
    if (!storedEquals(element.storedText(), text))
        element.setStoredText(escapeStored(text));
}

QString elementName(const Element &element)
{
    return unescapeStored(element.storedName());
}

Element shallowCopy(const Element &element)
{
    // The copy gets the name, text and body; the children are left behind.
    Element copy(element.storedName(), element.storedText());
    copy.body() = element.body();
    return copy;
}

} // namespace velunar::document
