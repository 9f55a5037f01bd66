/*
 * Converts primitive script values to numbers, booleans and strings the way the player reads and
 * prints them, and keeps the property table objects are built on. Several of these rules depend on
 * the movie's version, held in thread-local settings (Avm1Value::radixPrefixes,
 * PropertyMap::caseInsensitive and PropertyMap::version), which setScriptVersion sets before a
 * movie's scripts run on the thread. PropertyMap keeps its entries in a vector in the order they
 * were made, plus a hash from each folded key to its position. Removal leaves a marked gap that is
 * dropped from the hash, and an occasional compaction rebuilds the positions.
 */
#include "avm1value.h"

#include <QUrl>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace velunar::swf {

double Avm1Value::toNumber() const
{
    switch (type) {
    case Undefined:
    case Null:
        return 0;
    case Boolean:
    case Number:
        return number;
    case String: {
        // Scripts turn text into numbers all the time: a plain scan of the characters, without
        // the locale machinery, which takes microseconds for a short number. Blanks may lead
        // the number, none may follow it; "inf" and "Infinity" are no numbers.
        QStringView s(string);
        // Only space, tab, CR and LF count as leading blanks; their count matters later, because a
        // leading zero after blanks is read as decimal.
        qsizetype blanks = 0;
        while (blanks < s.size() && (s[blanks] == u' ' || s[blanks] == u'\t' ||
                                     s[blanks] == u'\r' || s[blanks] == u'\n'))
            ++blanks;
        s = s.mid(blanks);
        if (s.isEmpty())
            return PropertyMap::version < 5 ? 0 : std::nan("");
        const bool hex = radixPrefixes && s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
        if (hex)
            s = s.mid(2);
        else if (s.startsWith(QLatin1Char('+')) && !s.mid(1).startsWith(QLatin1Char('-')))
            s = s.mid(1);
        // Most texts that are no number show it at once; a long one is not copied then.
        const char16_t first = s.isEmpty() ? u'x' : s.front().unicode();
        if (!hex && !(first >= u'0' && first <= u'9') && first != u'.' && first != u'-')
            return std::nan("");
        // The text is narrowed to ASCII so that std::from_chars can read it; any character above
        // 0x7f makes the result NaN.
        std::string text;
        text.reserve(size_t(s.size()));
        for (const QChar c : s) {
            if (c.unicode() > 0x7f)
                return std::nan("");
            text.push_back(char(c.unicode()));
        }
        const size_t sign = text.front() == '-' ? 1 : 0;
        // Hexadecimal and octal numbers wrap to 32 bits, as the player keeps them.
        auto wrapped = [&](size_t from, int radix, const char *digits) -> double {
            if (text.size() <= from || text.find_first_not_of(digits, from) != std::string::npos)
                return std::nan("");
            quint32 v = 0;
            for (size_t i = from; i < text.size(); ++i) {
                const char c = char(std::tolower(text[i]));
                v = v * quint32(radix) + quint32(c <= '9' ? c - '0' : c - 'a' + 10);
            }
            return double(qint32(v));
        };
        if (hex)
            return wrapped(0, 16, "0123456789abcdefABCDEF");
        // A leading zero makes the rest octal, as the player reads numbers; not after blanks.
        if (radixPrefixes && blanks == 0 && text.size() > sign + 1 && text[sign] == '0' &&
            text.find_first_not_of("01234567", sign) == std::string::npos) {
            const double v = wrapped(sign, 8, "01234567");
            return sign ? -v : v;
        }
        // After an optional '-', a digit or '.' must follow. This rejects "-inf" and "-", which
        // from_chars would otherwise accept or misread.
        if (text.size() == sign || !((text[sign] >= '0' && text[sign] <= '9') || text[sign] == '.'))
            return std::nan("");
        const char *end = text.data() + text.size();
        double d = 0;
        const auto [p, ec] = std::from_chars(text.data(), end, d);
        // The whole text must be used, so trailing blanks or junk give NaN: "12 " is NaN, while "
        // 12" is 12.
        return ec == std::errc() && p == end ? d : std::nan("");
    }
    case Object:
        return std::nan("");
    }
    return 0;
}

bool Avm1Value::toBool(int version) const
{
    switch (type) {
    case Undefined:
    case Null:
        return false;
    case Boolean:
        return number != 0;
    case Number:
        return number != 0 && !std::isnan(number);
    case String:
        // From version 7 any non-empty string is true; before that the string goes through
        // toNumber, so "abc" and "0" are false and "1" is true.
        return version >= 7 ? !string.isEmpty() : toNumber() != 0 && !std::isnan(toNumber());
    case Object:
        return true;
    }
    return false;
}

QString numberToString(double n)
{
    if (std::isnan(n))
        return QStringLiteral("NaN");
    if (std::isinf(n))
        return n > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (n == 0)
        return QStringLiteral("0");
    // Integers below 1e15 in magnitude print directly, for example 123 gives "123"; -0 was already
    // caught as "0".
    if (n == std::trunc(n) && std::fabs(n) < 1e15)
        return QString::number(qint64(n));
    // 15 significant digits, then the shortest form of them.
    char buffer[40];
    // %.14e gives 15 significant digits; the digits are then collected without the point or sign,
    // and trailing zeros are trimmed.
    std::snprintf(buffer, sizeof buffer, "%.14e", n);
    std::string text(buffer);
    const size_t e = text.find('e');
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (text[i] >= '0' && text[i] <= '9')
            digits.push_back(text[i]);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out = n < 0 ? "-" : "";
    // For example, 1.5e20 has exponent 20 and prints "1.5e+20", and 1e-7 prints "1e-7". The
    // exponent is never 0 here, so the sign choice covers every case.
    if (exponent >= 15 || exponent < -5) {
        out += digits[0];
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += exponent > 0 ? "e+" : "e-";
        out += std::to_string(std::abs(exponent));
    } else if (exponent < 0) {
        // 0.1 has exponent -1 and digits "1", so no zeros are padded and it gives "0.1".
        out += "0." + std::string(size_t(-exponent - 1), '0') + digits;
    } else if (size_t(exponent) + 1 >= digits.size()) {
        // The digits reach the units place: 123456789012345.6 rounds to exponent 14 with 15 digits
        // and prints "123456789012346".
        out += digits + std::string(size_t(exponent) + 1 - digits.size(), '0');
    } else {
        // The point splits the digits after exponent+1 of them: 123.456 has exponent 2 and prints
        // "123.456".
        out += digits.substr(0, size_t(exponent) + 1) + "." + digits.substr(size_t(exponent) + 1);
    }
    return QString::fromLatin1(out.c_str());
}

// Defaults to reading prefixes, as version 6 and later movies do, until setScriptVersion runs on
// the thread.
thread_local bool Avm1Value::radixPrefixes = true;

void setScriptVersion(int version)
{
    PropertyMap::caseInsensitive = version < 7;
    PropertyMap::version = version;
    // Case-insensitive names apply below version 7, and radix prefixes apply from version 6.
    Avm1Value::radixPrefixes = version >= 6;
}

double stringToNumber(const QString &text)
{
    return Avm1Value::fromString(text).toNumber();
}

qint32 toInt32(double d)
{
    if (std::isnan(d) || std::isinf(d))
        return 0;
    // fmod keeps the sign, and the casts through qint64 and quint32 map it into 32 bits. For
    // example, 4294967297 gives 1, -1 stays -1, and 2147483648 gives -2147483648.
    return qint32(quint32(qint64(std::fmod(std::trunc(d), 4294967296.0))));
}

std::vector<std::pair<QString, QString>> decodeUrlVariables(const QString &text)
{
    auto decode = [](QString s) {
        // '+' becomes a space before percent decoding, so an encoded "%2B" still decodes to a plus
        // sign; the bytes are decoded as UTF-8.
        s.replace(QLatin1Char('+'), QLatin1Char(' '));
        return QUrl::fromPercentEncoding(s.toUtf8());
    };
    std::vector<std::pair<QString, QString>> pairs;
    for (const QString &pair : text.split(QLatin1Char('&'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        // Only the first '=' splits, so values may contain more of them; a pair without '=' or
        // with an empty name is skipped.
        if (eq > 0)
            pairs.emplace_back(decode(pair.left(eq)), decode(pair.mid(eq + 1)));
    }
    return pairs;
}

QString Avm1Value::toString() const
{
    switch (type) {
    case Undefined:
        return QString();
    case Null:
        return QStringLiteral("null");
    case Boolean:
        return number != 0 ? QStringLiteral("true") : QStringLiteral("false");
    case Number:
        return numberToString(number);
    case String:
        return string;
    case Object:
        // Objects get fixed text here without calling their own methods; a null object pointer
        // prints as a plain object.
        if (object && object->isFunction)
            return QStringLiteral("[type Function]");
        return QStringLiteral("[object Object]");
    }
    return QString();
}

QString Avm1Value::toDisplayString() const
{
    return type == Undefined ? QStringLiteral("undefined") : toString();
}

int Avm1Value::toInt() const
{
    return toInt32(toNumber());
}

// ---- properties -----------------------------------------------------------------------------

// Names match without regard to case in older movies by the case pairs the player has always
// known: letters that came into Unicode after 3.2 (Ⱥ and ⱥ, say) stay apart.
QString PropertyMap::keyOf(const QString &key)
{
    if (!PropertyMap::caseInsensitive)
        return key;
    // When lowering changes the length, for example U+0130 becoming two units, the lowered form is
    // used as it is, because positions no longer line up.
    QString folded = key.toLower();
    if (folded.size() != key.size())
        return folded;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t c = key[i].unicode();
        // ASCII and unchanged units keep their folded form; only a non-ASCII pair involving a
        // post-3.2 character is restored to the original unit.
        if (c < 0x80 || c == folded[i].unicode())
            continue;
        if (QChar::unicodeVersion(char32_t(c)) > QChar::Unicode_3_2 ||
            QChar::unicodeVersion(char32_t(folded[i].unicode())) > QChar::Unicode_3_2)
            folded[i] = key[i];
    }
    return folded;
}

static bool hiddenFromVersion(int flags, int version)
{
    return ((flags & 0x80) && version < 6) || ((flags & 0x100) && version == 6) ||
           ((flags & (0x400 | 0x1000)) && version < 8) || ((flags & 0x2000) && version < 9) ||
           ((flags & 0x4000) && version < 10);
}

PropertyMap::Entry *PropertyMap::find(const QString &key)
{
    const auto it = m_index.constFind(keyOf(key));
    if (it == m_index.constEnd())
        return nullptr;
    Entry &e = m_entries[size_t(*it)];
    // A hidden entry stays in the hash, so find reports it as absent, but insert with the same
    // name still overwrites its value.
    return (e.flags & VersionFlags) && hiddenFromVersion(e.flags, version) ? nullptr : &e;
}

const PropertyMap::Entry *PropertyMap::find(const QString &key) const
{
    return const_cast<PropertyMap *>(this)->find(key);
}

PropertyMap::Entry &PropertyMap::insert(const QString &key, const Avm1Value &value)
{
    // An existing entry keeps the spelling of its first key, its flags and its position; only the
    // value changes.
    const QString index = keyOf(key);
    const auto it = m_index.constFind(index);
    if (it != m_index.constEnd()) {
        Entry &e = m_entries[size_t(*it)];
        e.value = value;
        return e;
    }
    m_index.insert(index, qsizetype(m_entries.size()));
    // The returned reference points into the vector and is invalid after a later insert or
    // compaction.
    m_entries.push_back({key, value, {}, {}, 0, false});
    return m_entries.back();
}

bool PropertyMap::remove(const QString &key)
{
    const auto it = m_index.constFind(keyOf(key));
    if (it == m_index.constEnd())
        return false;
    Entry &e = m_entries[size_t(*it)];
    // The entry stays as a gap so that positions in the hash remain valid. Its values and
    // accessors are dropped at once to release the objects they hold.
    e.removed = true;
    e.value = e.getter = e.setter = Avm1Value();
    m_index.erase(it);
    // Compacts only after more than 16 removals that also exceed half the entries; with 40
    // entries, the 21st removal triggers it.
    if (++m_removed > 16 && m_removed > qsizetype(m_entries.size()) / 2)
        compact();
    return true;
}

void PropertyMap::compact()
{
    std::erase_if(m_entries, [](const Entry &e) { return e.removed; });
    m_index.clear();
    // Positions shift when gaps go, so the hash is rebuilt from each entry's stored key.
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_index.insert(keyOf(m_entries[i].key), qsizetype(i));
    m_removed = 0;
}

void PropertyMap::clear()
{
    // Moved out first: dropping a value can free an object whose properties lead back here.
    std::vector<Entry> entries;
    entries.swap(m_entries);
    m_index.clear();
    // The members are already empty when `entries` is destroyed at the end of the function, so
    // code reached from destroyed values sees an empty map.
    m_removed = 0;
}

} // namespace velunar::swf
