#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace velunar::document {

// One attribute as stored: name and value in their stored (escaped) form.
struct Attribute {
    QString name;
    QString value;
};

// One element of the project document's tree. Name, text and attributes are kept in their
// stored (escaped) form, exactly as read or as written by the document operations, so a file
// loaded and saved again keeps its escapes. Attributes keep their insertion order.
class Element {
public:
    explicit Element(QString storedName, QString storedText = QString());
    Element(const Element &other); // deep copy
    Element &operator=(const Element &) = delete;
    ~Element();

    const QString &storedName() const { return m_name; }
    void setStoredName(QString name) { m_name = std::move(name); }
    const QString &storedText() const { return m_text; }
    void setStoredText(QString text) { m_text = std::move(text); }

    const std::vector<Attribute> &attributes() const { return m_attributes; }
    std::vector<Attribute> &attributes() { return m_attributes; }
    // Index of the first attribute whose decoded name is name, or -1.
    qsizetype attributeIndex(QStringView name) const;

    qsizetype childCount() const { return qsizetype(m_children.size()); }
    Element *child(qsizetype index) const { return m_children[size_t(index)].get(); }
    // The first child whose decoded name is name, or nullptr.
    Element *findChild(QStringView name) const;
    Element *appendChild(std::unique_ptr<Element> child);
    // Removes (and destroys) child; false when it is not a child of this element.
    bool removeChild(const Element *child);
    // Hands all children over in document order; the element is left without children.
    std::vector<std::unique_ptr<Element>> takeChildren();

private:
    QString m_name;
    QString m_text;
    std::vector<Attribute> m_attributes;
    std::vector<std::unique_ptr<Element>> m_children;
};

} // namespace velunar::document
