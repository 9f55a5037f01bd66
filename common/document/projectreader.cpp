#include "projectreader.h"

#include "element.h"
#include "storedtext.h"
#include "text/gbk.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace velunar::document {

namespace {

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n';
}

bool isAllBlank(QStringView text)
{
    for (const QChar c : text) {
        if (!isBlank(c))
            return false;
    }
    return true;
}

// Characters that end an element or attribute name.
bool endsName(QChar c)
{
    const char16_t u = c.unicode();
    return isBlank(c) || u == u'/' || u == u'>' || u == u'<' || u == u'=' || u == u'"' ||
           u == u'\'';
}

// Attribute lists longer than this are checked for duplicates through a hash set.
constexpr size_t linearDuplicateCheck = 16;

// An element whose end tag has not been read yet, with the text gathered so far. CDATA content
// is never trimmed: keepFrom..keepTo spans it.
struct OpenElement {
    Element *element;
    QString text;
    qsizetype keepFrom = -1;
    qsizetype keepTo = -1;
};

class Parser {
public:
    explicit Parser(const QString &source)
        : m_begin(source.constData()), m_p(m_begin), m_end(m_begin + source.size())
    {
    }

    std::unique_ptr<Element> parse();
    QString error() const;

private:
    bool fail(const char *what)
    {
        if (m_error.isEmpty()) {
            m_error = QString::fromLatin1(what);
            m_errorAt = m_p - m_begin;
        }
        return false;
    }
    bool atEnd() const { return m_p >= m_end; }
    bool startsWith(QStringView s) const { return QStringView(m_p, m_end).startsWith(s); }
    void skipBlanks()
    {
        while (m_p < m_end && isBlank(*m_p))
            ++m_p;
    }
    // Moves past the next occurrence of terminator; false when there is none.
    bool skipPast(QStringView terminator);
    // Skips a comment, a processing instruction or a "<!" declaration at m_p. False when it is
    // none of these (m_p unchanged) or when it is unterminated (then the parse fails).
    bool skipMarkup(bool *failed);
    bool skipDeclaration();
    // Parses a start tag at m_p (just after "<"); selfClosing tells whether it ended with "/>".
    std::unique_ptr<Element> parseStartTag(bool *selfClosing);
    bool parseEndTag(const Element &open);
    static void finishText(OpenElement &open);
    QString intern(QStringView text);
    // Gives element the attributes of the start tag just read.
    void keepAttributes(Element &element) const;

    const QChar *m_begin;
    const QChar *m_p;
    const QChar *m_end;
    QString m_error;
    qsizetype m_errorAt = 0;
    // Names and short values repeat throughout a project ("左边", "真", "宋体,18,假,假,假,假"):
    // one shared copy of each saves most of the allocations of a load. Keys view the values.
    QHash<QStringView, QString> m_interned;
    // The attributes of the start tag being read (views of the source), reused.
    std::vector<ElementBody::Attribute> m_attributes;
};

constexpr qsizetype longestInterned = 16;
// The texts that repeat are met on the first pages; page names and numbers never repeat, so
// the table stops growing here rather than take one entry per page.
constexpr qsizetype mostInterned = 4096;

QString Parser::intern(QStringView text)
{
    if (text.size() > longestInterned)
        return text.toString();
    const auto it = m_interned.constFind(text);
    if (it != m_interned.constEnd())
        return it.value();
    QString copy = text.toString();
    if (m_interned.size() < mostInterned)
        m_interned.insert(QStringView(copy), copy);
    return copy;
}

void Parser::keepAttributes(Element &element) const
{
    if (m_attributes.empty())
        return;
    qsizetype characters = 0;
    for (const ElementBody::Attribute &a : m_attributes)
        characters += ElementBody::packedSize(a.name, a.value);
    ElementBody &list = element.body();
    list.reserve(characters + 1); // and the length of the text that follows
    for (const ElementBody::Attribute &a : m_attributes)
        list.appendAttribute(a.name, a.value);
}

bool Parser::skipPast(QStringView terminator)
{
    const qsizetype at = QStringView(m_p, m_end).indexOf(terminator);
    if (at < 0)
        return false;
    m_p += at + terminator.size();
    return true;
}

bool Parser::skipDeclaration()
{
    // "<!DOCTYPE ... [ ... ]>": a ">" inside the brackets does not end it.
    int brackets = 0;
    for (const QChar *q = m_p + 2; q < m_end; ++q) {
        const char16_t u = q->unicode();
        if (u == u'[')
            ++brackets;
        else if (u == u']' && brackets > 0)
            --brackets;
        else if (u == u'>' && brackets == 0) {
            m_p = q + 1;
            return true;
        }
    }
    return false;
}

bool Parser::skipMarkup(bool *failed)
{
    *failed = false;
    if (startsWith(u"<!--")) {
        m_p += 4;
        *failed = !skipPast(u"-->") && !fail("unterminated comment");
        return true;
    }
    if (startsWith(u"<?")) {
        *failed = !skipPast(u"?>") && !fail("unterminated processing instruction");
        return true;
    }
    if (startsWith(u"<!") && !startsWith(u"<![CDATA[")) {
        *failed = !skipDeclaration() && !fail("unterminated declaration");
        return true;
    }
    return false;
}

std::unique_ptr<Element> Parser::parseStartTag(bool *selfClosing)
{
    const QChar *nameBegin = m_p;
    while (m_p < m_end && !endsName(*m_p))
        ++m_p;
    if (m_p == nameBegin) {
        fail("element without a name");
        return nullptr;
    }
    auto element = std::make_unique<Element>(intern(QStringView(nameBegin, m_p)));
    std::vector<ElementBody::Attribute> &attributes = m_attributes;
    attributes.clear();
    QSet<QStringView> seen;

    for (;;) {
        skipBlanks();
        if (atEnd()) {
            fail("unterminated start tag");
            return nullptr;
        }
        if (*m_p == u'>') {
            ++m_p;
            *selfClosing = false;
            keepAttributes(*element);
            return element;
        }
        if (*m_p == u'/') {
            if (m_p + 1 < m_end && m_p[1] == u'>') {
                m_p += 2;
                *selfClosing = true;
                keepAttributes(*element);
                return element;
            }
            fail("stray \"/\" in a start tag");
            return nullptr;
        }
        const QChar *attrBegin = m_p;
        while (m_p < m_end && !endsName(*m_p))
            ++m_p;
        const QStringView name(attrBegin, m_p);
        if (name.isEmpty()) {
            fail("malformed attribute");
            return nullptr;
        }
        skipBlanks();
        if (atEnd() || *m_p != u'=') {
            fail("attribute without a value");
            return nullptr;
        }
        ++m_p;
        skipBlanks();
        if (atEnd() || *m_p != u'"') {
            fail("attribute value not in double quotes");
            return nullptr;
        }
        const QChar *valueBegin = ++m_p;
        // Inside the quotes "<" and ">" are ordinary characters.
        while (m_p < m_end && *m_p != u'"')
            ++m_p;
        if (atEnd()) {
            fail("unterminated attribute value");
            return nullptr;
        }
        const QStringView value(valueBegin, m_p);
        ++m_p;

        bool duplicate = false;
        if (attributes.size() < linearDuplicateCheck) {
            for (const ElementBody::Attribute &a : attributes)
                duplicate = duplicate || a.name == name;
        } else {
            if (seen.isEmpty()) {
                for (const ElementBody::Attribute &a : attributes)
                    seen.insert(a.name);
            }
            duplicate = seen.contains(name);
        }
        if (duplicate) {
            m_p = attrBegin;
            fail("duplicate attribute");
            return nullptr;
        }
        attributes.push_back({name, value});
        if (!seen.isEmpty())
            seen.insert(name);
    }
}

bool Parser::parseEndTag(const Element &open)
{
    const QChar *nameBegin = m_p;
    while (m_p < m_end && !isBlank(*m_p) && *m_p != u'>')
        ++m_p;
    const QStringView name(nameBegin, m_p);
    skipBlanks();
    if (atEnd() || *m_p != u'>')
        return fail("unterminated end tag");
    if (name != QStringView(open.storedName())) {
        m_p = nameBegin;
        return fail("end tag does not match the open element");
    }
    ++m_p;
    return true;
}

void Parser::finishText(OpenElement &open)
{
    const QString &text = open.text;
    qsizetype from = 0;
    qsizetype to = text.size();
    const qsizetype keepFrom = open.keepFrom < 0 ? to : open.keepFrom;
    const qsizetype keepTo = open.keepTo < 0 ? 0 : open.keepTo;
    while (from < keepFrom && isBlank(text.at(from)))
        ++from;
    while (to > qMax(from, keepTo) && isBlank(text.at(to - 1)))
        --to;
    if (from == 0) {
        open.text.truncate(to);
        open.element->setStoredText(std::move(open.text));
    } else {
        open.element->setStoredText(text.sliced(from, to - from));
    }
}

std::unique_ptr<Element> Parser::parse()
{
    std::unique_ptr<Element> root;
    std::vector<OpenElement> open;
    bool failed = false;

    for (;;) {
        if (open.empty()) {
            // Before or after the root element: only blanks and markup.
            skipBlanks();
            if (atEnd())
                break;
            if (*m_p != u'<') {
                fail(root ? "text after the root element" : "text before the root element");
                return nullptr;
            }
            if (skipMarkup(&failed)) {
                if (failed)
                    return nullptr;
                continue;
            }
            if (root) {
                fail("content after the root element");
                return nullptr;
            }
            if (startsWith(u"</") || startsWith(u"<![CDATA[")) {
                fail("no root element");
                return nullptr;
            }
            ++m_p;
            bool selfClosing = false;
            root = parseStartTag(&selfClosing);
            if (!root)
                return nullptr;
            if (!selfClosing)
                open.push_back({root.get(), QString()});
            continue;
        }

        OpenElement &top = open.back();
        const qsizetype lt = QStringView(m_p, m_end).indexOf(u'<');
        if (lt < 0) {
            m_p = m_end;
            fail("missing end tag");
            return nullptr;
        }
        const QStringView chunk(m_p, lt);
        // Blanks before any text would be trimmed anyway (most chunks are the indentation
        // between children).
        if (!chunk.isEmpty() && (!top.text.isEmpty() || top.keepFrom >= 0 || !isAllBlank(chunk)))
            top.text.append(chunk);
        m_p += lt;

        if (skipMarkup(&failed)) {
            if (failed)
                return nullptr;
            continue;
        }
        if (startsWith(u"<![CDATA[")) {
            m_p += 9;
            const QChar *contentBegin = m_p;
            if (!skipPast(u"]]>")) {
                fail("unterminated CDATA section");
                return nullptr;
            }
            // Kept as plain text: stored in escaped form so that saving writes a valid file.
            const QString content(contentBegin, m_p - 3 - contentBegin);
            if (top.keepFrom < 0)
                top.keepFrom = top.text.size();
            top.text.append(escapeStored(content));
            top.keepTo = top.text.size();
            continue;
        }
        if (startsWith(u"</")) {
            m_p += 2;
            if (!parseEndTag(*top.element))
                return nullptr;
            finishText(top);
            open.pop_back();
            continue;
        }
        ++m_p;
        if (open.size() >= size_t(ProjectReader::maxDepth)) {
            fail("elements nested too deeply");
            return nullptr;
        }
        bool selfClosing = false;
        std::unique_ptr<Element> child = parseStartTag(&selfClosing);
        if (!child)
            return nullptr;
        Element *added = top.element->appendChild(std::move(child));
        if (!selfClosing)
            open.push_back({added, QString()}); // invalidates top
    }
    if (!root)
        fail("no root element");
    return root;
}

QString Parser::error() const
{
    const qsizetype line = QStringView(m_begin, m_begin + m_errorAt).count(u'\n') + 1;
    return QStringLiteral("line %1: %2").arg(line).arg(m_error);
}

} // namespace

std::unique_ptr<Element> ProjectReader::read(const QByteArray &bytes)
{
    m_error.clear();
    // A GB18030 character never holds a byte of the markup (after its lead byte, a byte below
    // 0x80 is a digit or at least 0x40; a broken lead is one invalid byte alone), so
    // every character the markup depends on survives decoding the whole file at once.
    const QString source = text::fromGbk(bytes);
    Parser parser(source);
    std::unique_ptr<Element> root = parser.parse();
    if (!root)
        m_error = parser.error();
    return root;
}

} // namespace velunar::document
