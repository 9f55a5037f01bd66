#pragma once

#include <QByteArray>

namespace velunar::document {

class Element;

// Writes an element tree in the on-disk form of a project file: the GBK declaration without a
// line end, then every element on its own line ("\r\n" and one tab per level), attributes in
// their order, "/>" for an element without text and children, the end tag on its own line
// only after children, and nothing after the root's end tag.
class ProjectWriter {
public:
    static QByteArray write(const Element &root);
};

} // namespace velunar::document
