#pragma once

#include "elementbody.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace velunar::document {

namespace limits {
// An element with at least this many children finds a child by name through a hash index kept
// up to date on every append, removal and rename; smaller ones (components, resource lists)
// search their few children and carry no index.
inline constexpr qsizetype indexedChildCount = 16;
} // namespace limits

// One element of the project document's tree. Name, text and attributes are kept in their
// stored (escaped) form, exactly as read or as written by the document operations, so a file
// loaded and saved again keeps its escapes. Attributes keep their insertion order.
//
// Children are found in constant time both by position and, once there are many of them, by
// name, so a project of a hundred thousand pages opens as fast per page as one of ten.
class Element {
public:
    explicit Element(QString storedName, QStringView storedText = {});
    Element(const Element &other); // deep copy, without a parent
    Element &operator=(const Element &) = delete;
    ~Element();

    const QString &storedName() const { return m_name; }
    // Renames the element; its parent's name index follows.
    void setStoredName(QString name);
    QStringView storedText() const { return m_body.text(); }
    void setStoredText(QStringView text) { m_body.setText(text); }
    Element *parent() const { return m_parent; }

    // The text and the attributes.
    const ElementBody &body() const { return m_body; }
    ElementBody &body() { return m_body; }

    qsizetype childCount() const { return m_family ? qsizetype(m_family->children.size()) : 0; }
    Element *child(qsizetype index) const { return m_family->children[size_t(index)].get(); }
    // The first child in document order whose decoded name is name, or nullptr.
    Element *findChild(QStringView name) const;
    Element *appendChild(std::unique_ptr<Element> child);
    // Removes (and destroys) child; false when it is not a child of this element.
    bool removeChild(const Element *child);
    // Hands all children over in document order; the element is left without children.
    std::vector<std::unique_ptr<Element>> takeChildren();

    // True when the name index (if there is one) agrees with a search of the children: every
    // decoded name maps to its first child in document order with the right count. For tests.
    bool nameIndexConsistent() const;
    bool hasNameIndex() const { return m_family && m_family->index; }

private:
    // For each decoded child name: its first child in document order and how many children
    // carry it. A second child of one name (rare: the editor never writes one) costs a search
    // only when the first of them is removed or renamed, or another is renamed to that name.
    struct NameEntry {
        Element *first = nullptr;
        qsizetype count = 0;
    };
    using NameIndex = QHash<QString, NameEntry>;

    Element *searchChild(QStringView name) const;
    void buildIndex();
    void indexAppended(Element *child);
    void unindex(Element *child, const QString &decodedName);
    void indexRenamed(Element *child, const QString &decodedName);
    qsizetype position(const Element *child) const;

    QString m_name;
    ElementBody m_body;
    // The children and their name index, apart: most elements of a project (components and
    // resource lists) have no children and so carry only this pointer.
    struct Family {
        std::vector<std::unique_ptr<Element>> children;
        std::unique_ptr<NameIndex> index;
    };
    Family &family();

    Element *m_parent = nullptr;
    std::unique_ptr<Family> m_family;
};

} // namespace velunar::document
