#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace velunar::document {

class Element;

// Parses the on-disk form of a project file (GBK bytes) into an element tree.
//
// The parser is iterative with a bounded nesting depth and works in one pass over the text, so
// no file can drive it into deep recursion or quadratic time.
class ProjectReader {
public:
    // Deepest element nesting accepted (the root is level 0; projects use four levels).
    static constexpr int maxDepth = 128;

    // The tree, or nullptr with errorString() telling why.
    std::unique_ptr<Element> read(const QByteArray &bytes);
    QString errorString() const { return m_error; }

private:
    QString m_error;
};

} // namespace velunar::document
