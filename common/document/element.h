#pragma once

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

// One attribute as stored: name and value in their stored (escaped) form.
struct Attribute {
    QString name;
    QString value;
};

// One element of the project document's tree. Name, text and attributes are kept in their
// stored (escaped) form, exactly as read or as written by the document operations, so a file
// loaded and saved again keeps its escapes. Attributes keep their insertion order.
//
// Children are found in constant time both by position and, once there are many of them, by
// name, so a project of a hundred thousand pages opens as fast per page as one of ten.
class Element {
public:
    explicit Element(QString storedName, QString storedText = QString());
    Element(const Element &other); // deep copy, without a parent
    Element &operator=(const Element &) = delete;
    ~Element();

    const QString &storedName() const { return m_name; }
    // Renames the element; its parent's name index follows.
    void setStoredName(QString name);
    const QString &storedText() const { return m_text; }
    void setStoredText(QString text) { m_text = std::move(text); }
    Element *parent() const { return m_parent; }

    const std::vector<Attribute> &attributes() const { return m_attributes; }
    std::vector<Attribute> &attributes() { return m_attributes; }
    // Index of the first attribute whose decoded name is name, or -1.
    qsizetype attributeIndex(QStringView name) const;

    qsizetype childCount() const { return qsizetype(m_children.size()); }
    Element *child(qsizetype index) const { return m_children[size_t(index)].get(); }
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
    bool hasNameIndex() const { return m_index != nullptr; }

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
    QString m_text;
    std::vector<Attribute> m_attributes;
    std::vector<std::unique_ptr<Element>> m_children;
    Element *m_parent = nullptr;
    std::unique_ptr<NameIndex> m_index;
};

} // namespace velunar::document
