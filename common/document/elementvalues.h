#pragma once

#include <QString>

#include <optional>

namespace velunar::document {

class Element;

// Plain-text access to one element of the tree, for the lesson model's classes. Values go in
// and come out unescaped; the element keeps them in their stored form.

// The first attribute of that name, decoded; nullopt when the element has none.
std::optional<QString> attributeValue(const Element &element, const QString &name);
// Replaces the value of every attribute of that name; appends the attribute when there is none.
// A value that stores the same as before leaves the stored form untouched.
void setAttributeValue(Element &element, const QString &name, const QString &value);
QString elementText(const Element &element);
void setElementText(Element &element, const QString &text);
QString elementName(const Element &element);
// The element with its attributes and text but without its children.
Element shallowCopy(const Element &element);

} // namespace velunar::document
