/*
 * Packs an element's stored text and attributes into one QString and reads them back. The string
 * holds the text's length and characters, then, for each attribute, a length-prefixed name and a
 * length-prefixed value; readLength and appendLength are the two ends of that prefix code.
 * Iterator walks the attribute records after the text, and setText and setValues rebuild the
 * string around the part they change. An empty string stands for no text and no attributes, so
 * appendAttribute writes a zero text length before the first attribute.
 */
#include "elementbody.h"

#include "storedtext.h"

#include <utility>

namespace velunar::document {

namespace {

// Lengths below this take one character; longer ones three (15, 16 and 16 bits), so no text a
// project can hold is cut short.
constexpr char16_t longLength = 0x8000;

// Reads the prefix at at and moves at past it. A long prefix keeps 15 bits in its first character
// and 16 in each of the next two: for 32768 the characters are 0x8000, 0 and 0x8000, and the loop
// gives ((0 << 16) | 0) << 16 | 0x8000 = 32768.
qsizetype readLength(const QString &packed, qsizetype &at)
{
    const char16_t first = packed.at(at++).unicode();
    if (first < longLength)
        return first;
    qsizetype length = first & (longLength - 1);
    for (int i = 0; i < 2; ++i)
        length = (length << 16) | packed.at(at++).unicode();
    return length;
}

qsizetype lengthSize(qsizetype length)
{
    return length < longLength ? 1 : 3;
}

} // namespace

// The iterator keeps a pointer to the packed string and hands out views into it, so any change to
// the body leaves both dangling.
ElementBody::Iterator::Iterator(const QString &packed, qsizetype at)
    : m_packed(&packed), m_at(at), m_next(at)
{
    read();
}

void ElementBody::Iterator::read()
{
    // The end iterator sits at the string's size, so it reads nothing.
    if (m_at >= m_packed->size())
        return;
    qsizetype at = m_at;
    const qsizetype nameLength = readLength(*m_packed, at);
    m_entry.name = QStringView(*m_packed).sliced(at, nameLength);
    at += nameLength;
    const qsizetype valueLength = readLength(*m_packed, at);
    m_entry.value = QStringView(*m_packed).sliced(at, valueLength);
    // Only m_next moves here; operator++ copies it to m_at, which is what equality compares.
    m_next = at + valueLength;
}

ElementBody::Iterator &ElementBody::Iterator::operator++()
{
    m_at = m_next;
    read();
    return *this;
}

QStringView ElementBody::text() const
{
    if (m_packed.isEmpty())
        return {};
    qsizetype at = 0;
    const qsizetype length = readLength(m_packed, at);
    return QStringView(m_packed).sliced(at, length);
}

qsizetype ElementBody::attributesStart() const
{
    if (m_packed.isEmpty())
        return 0;
    qsizetype at = 0;
    const qsizetype length = readLength(m_packed, at);
    return at + length;
}

void ElementBody::setText(QStringView storedText)
{
    const qsizetype start = attributesStart();
    // Clearing keeps the empty-string rule: an empty text with no attributes after it must not
    // leave a lone zero prefix, or the body would no longer compare equal to a fresh one.
    if (storedText.isEmpty() && start == m_packed.size()) {
        m_packed.clear();
        return;
    }
    // storedText may view the old string: it stays alive until the new one is made.
    QString old = std::exchange(m_packed, QString());
    m_packed.reserve(lengthSize(storedText.size()) + storedText.size() + old.size() - start);
    appendLength(storedText.size());
    m_packed.append(storedText);
    m_packed.append(QStringView(old).sliced(start));
}

qsizetype ElementBody::attributeCount() const
{
    qsizetype n = 0;
    // Counts by walking every record, so each call costs a pass over the string.
    for (auto it = begin(); it != end(); ++it)
        ++n;
    return n;
}

void ElementBody::appendLength(qsizetype length)
{
    if (length < longLength) {
        m_packed.append(QChar(char16_t(length)));
        return;
    }
    m_packed.append(QChar(char16_t(longLength | ((length >> 32) & (longLength - 1)))));
    m_packed.append(QChar(char16_t((length >> 16) & 0xFFFF)));
    m_packed.append(QChar(char16_t(length & 0xFFFF)));
}

qsizetype ElementBody::packedSize(QStringView storedName, QStringView storedValue)
{
    return lengthSize(storedName.size()) + storedName.size() + lengthSize(storedValue.size()) +
           storedValue.size();
}

void ElementBody::appendAttribute(QStringView storedName, QStringView storedValue)
{
    if (m_packed.isEmpty())
        appendLength(0); // no text
    appendLength(storedName.size());
    m_packed.append(storedName);
    appendLength(storedValue.size());
    m_packed.append(storedValue);
}

std::optional<QStringView> ElementBody::value(QStringView name) const
{
    for (const Attribute a : *this) {
        if (storedEquals(a.name, name))
            return a.value;
    }
    return std::nullopt;
}

bool ElementBody::setValues(QStringView name, const QString &plain, bool keepEquivalent)
{
    const auto replaces = [&](const Attribute &a) {
        return storedEquals(a.name, name) && (!keepEquivalent || !storedEquals(a.value, plain));
    };
    bool found = false;
    bool changed = false;
    for (const Attribute a : *this) {
        found = found || storedEquals(a.name, name);
        changed = changed || replaces(a);
    }
    // Nothing is replaced, so the string stays as it is, and found tells whether the name exists
    // at all.
    if (!changed)
        return found;
    const QString stored = escapeStored(plain);
    ElementBody rebuilt;
    rebuilt.reserve(m_packed.size() + stored.size() + 1);
    // Writing the text prefix first makes rebuilt non-empty, so appendAttribute adds no second
    // zero text length.
    rebuilt.appendLength(text().size());
    rebuilt.m_packed.append(text());
    for (const Attribute a : *this)
        rebuilt.appendAttribute(a.name, replaces(a) ? QStringView(stored) : a.value);
    m_packed = std::move(rebuilt.m_packed);
    return true;
}

} // namespace velunar::document
