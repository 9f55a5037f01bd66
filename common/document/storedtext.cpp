/*
 * Converts names, attribute values and element text between plain and stored form in one
 * left-to-right pass each way. escapeStored copies any prefix that needs no escaping in one piece.
 * unescapeStored tries the entity table at each '&'. storedEquals skips decoding when the stored
 * text holds no '&'.
 */
#include "storedtext.h"

namespace velunar::document {

namespace {

bool needsEscape(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'"' || u == u'&' || u == u'\'' || u == u'<' || u == u'>';
}

struct Entity {
    QStringView text;
    QChar plain;
};

// unescapeStored tries these in order at each '&'. Each entity is longer than the one character it
// stands for, so decoding only ever shortens a text.
constexpr Entity entities[] = {
    {u"&quote;", u'"'}, {u"&amp;", u'&'}, {u"&apos;", u'\''}, {u"&lt;", u'<'}, {u"&gt;", u'>'},
};

} // namespace

QString escapeStored(const QString &plain)
{
    qsizetype first = 0;
    while (first < plain.size() && !needsEscape(plain.at(first)))
        ++first;
    // When no character needs escaping, the input is returned as it is.
    if (first == plain.size())
        return plain;

    QString out;
    // Leaves room for a few entities, each of which adds four to six characters beyond the plain
    // size.
    out.reserve(plain.size() + 16);
    out.append(QStringView(plain).first(first));
    for (qsizetype i = first; i < plain.size(); ++i) {
        const QChar c = plain.at(i);
        switch (c.unicode()) {
        case u'"':
            out.append(u"&quote;");
            break;
        case u'&':
            out.append(u"&amp;");
            break;
        case u'\'':
            out.append(u"&apos;");
            break;
        case u'<':
            out.append(u"&lt;");
            break;
        case u'>':
            out.append(u"&gt;");
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

QString unescapeStored(QStringView stored)
{
    QString out;
    out.reserve(stored.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype amp = stored.indexOf(u'&', from);
        if (amp < 0)
            break;
        out.append(stored.sliced(from, amp - from));
        const QStringView rest = stored.sliced(amp);
        // When no entity matches, the '&' is kept and scanning resumes just after it. For example,
        // "&quot;" gives "&" and then "quot;" copied as plain text.
        from = amp + 1;
        QChar decoded = u'&';
        for (const Entity &e : entities) {
            if (rest.startsWith(e.text)) {
                decoded = e.plain;
                from = amp + e.text.size();
                break;
            }
        }
        out.append(decoded);
    }
    // Appends the tail after the last '&' or entity, or the whole text when it holds no '&'.
    out.append(stored.sliced(from));
    return out;
}

QString unescapeStored(const QString &stored)
{
    // A text without '&' has nothing to decode.
    if (!stored.contains(u'&'))
        return stored;
    return unescapeStored(QStringView(stored));
}

bool storedEquals(QStringView stored, QStringView plain)
{
    // Decoding never lengthens a text.
    if (stored.size() < plain.size())
        return false;
    // Without '&', the stored form is already the plain text.
    if (!stored.contains(u'&'))
        return stored == plain;
    return unescapeStored(stored) == plain;
}

} // namespace velunar::document
