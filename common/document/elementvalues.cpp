#include "elementvalues.h"

#include "element.h"
#include "storedtext.h"

namespace velunar::document {

std::optional<QString> attributeValue(const Element &element, const QString &name)
{
    const qsizetype i = element.attributeIndex(name);
    if (i < 0)
        return std::nullopt;
    return unescapeStored(element.attributes()[size_t(i)].value);
}

void setAttributeValue(Element &element, const QString &name, const QString &value)
{
    bool found = false;
    for (Attribute &a : element.attributes()) {
        if (!storedEquals(a.name, name))
            continue;
        found = true;
        // The value as read stays when it means the same, so its escapes are kept.
        if (!storedEquals(a.value, value))
            a.value = escapeStored(value);
    }
    if (!found)
        element.attributes().push_back({escapeStored(name), escapeStored(value)});
}

QString elementText(const Element &element)
{
    return unescapeStored(element.storedText());
}

void setElementText(Element &element, const QString &text)
{
    if (!storedEquals(element.storedText(), text))
        element.setStoredText(escapeStored(text));
}

QString elementName(const Element &element)
{
    return unescapeStored(element.storedName());
}

Element shallowCopy(const Element &element)
{
    Element copy(element.storedName(), element.storedText());
    copy.attributes() = element.attributes();
    return copy;
}

} // namespace velunar::document
