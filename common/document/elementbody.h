#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace velunar::document {

// The text and the attributes of one element, in their stored (escaped) form, the attributes in
// insertion order.
//
// All of it lives in one string: the text and then, for each attribute, its name and its value,
// each of these preceded by its length (one character below 0x8000, otherwise three). An element's
// content so takes a single allocation; as strings of its own it took three words per string and
// an allocation for most of them, which made up more than half the tree of a large project.
class ElementBody {
public:
    struct Attribute {
        QStringView name;
        QStringView value;
    };

    class Iterator {
    public:
        Attribute operator*() const { return m_entry; }
        Iterator &operator++();
        bool operator==(const Iterator &other) const { return m_at == other.m_at; }
        bool operator!=(const Iterator &other) const { return m_at != other.m_at; }

    private:
        friend class ElementBody;
        Iterator(const QString &packed, qsizetype at);
        void read();

        const QString *m_packed;
        qsizetype m_at;   // where the current attribute begins
        qsizetype m_next; // where the next one begins
        Attribute m_entry;
    };

    QStringView text() const;
    void setText(QStringView storedText);

    // The attributes, in insertion order.
    Iterator begin() const { return Iterator(m_packed, attributesStart()); }
    Iterator end() const { return Iterator(m_packed, m_packed.size()); }
    bool hasAttributes() const { return attributesStart() < m_packed.size(); }
    qsizetype attributeCount() const;

    void appendAttribute(QStringView storedName, QStringView storedValue);
    // The room one attribute takes, to reserve() the sum of them before appending.
    static qsizetype packedSize(QStringView storedName, QStringView storedValue);
    void reserve(qsizetype packed) { m_packed.reserve(packed); }

    // The stored value of the first attribute whose name decodes to name.
    std::optional<QStringView> value(QStringView name) const;
    bool hasAttribute(QStringView name) const { return value(name).has_value(); }
    // Gives every attribute whose name decodes to name the value plain, escaped. With
    // keepEquivalent a stored value that already decodes to plain stays as it is (with its own
    // escapes). False when no attribute has that name.
    bool setValues(QStringView name, const QString &plain, bool keepEquivalent);

    friend bool operator==(const ElementBody &a, const ElementBody &b)
    {
        return a.m_packed == b.m_packed;
    }

private:
    qsizetype attributesStart() const;
    void appendLength(qsizetype length);

    // Empty: no text and no attributes.
    QString m_packed;
};

} // namespace velunar::document
