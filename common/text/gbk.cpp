#include "gbk.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <mutex>
#include <vector>

#include <QString>

namespace velunar::text {

namespace {

// One iconv conversion descriptor, created on first use. iconv descriptors keep shift state,
// so each use resets it and calls are serialised.
class Converter {
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool valid() const { return m_cd != iconv_t(-1); }

    // Converts in[0..inLen) and appends to out. Returns the number of input bytes consumed;
    // stops at the first sequence it cannot convert (or an incomplete one at the end).
    size_t convert(const char *in, size_t inLen, QByteArray &out)
    {
        std::lock_guard lock(m_mutex);
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char *src = const_cast<char *>(in);
        size_t left = inLen;
        char buffer[4096];
        while (left > 0) {
            char *dst = buffer;
            size_t room = sizeof buffer;
            const size_t rc = iconv(m_cd, &src, &left, &dst, &room);
            out.append(buffer, qsizetype(dst - buffer));
            if (rc == size_t(-1) && errno != E2BIG)
                break;
        }
        return inLen - left;
    }

private:
    iconv_t m_cd;
    std::mutex m_mutex;
};

Converter &utf8ToCp936()
{
    static Converter c("CP936", "UTF-8");
    return c;
}
Converter &utf8ToGb18030()
{
    static Converter c("GB18030", "UTF-8");
    return c;
}
Converter &gb18030ToUtf8()
{
    static Converter c("UTF-8", "GB18030");
    return c;
}

// Lookup tables for the code page 936 characters, built once from iconv: a 2-byte character
// decoded per lead and trail byte, and the 2-byte form of each BMP character. Converting through
// the tables is several times faster than iconv; iconv still handles everything else.
class Tables {
public:
    Tables()
    {
        m_decode.assign(size_t(126) * 256, 0);
        m_encode.assign(0x10000, 0);
        std::vector<bool> ambiguous(0x10000, false);
        // A private descriptor straight to UTF-16: 24,000 tiny conversions, no allocations.
        const iconv_t cd = iconv_open("UTF-16LE", "CP936");
        if (cd == iconv_t(-1))
            return; // empty tables: everything goes through the converters
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                char pair[2] = {char(lead), char(trail)};
                char out[8];
                char *src = pair;
                char *dst = out;
                size_t inLeft = 2;
                size_t outLeft = sizeof out;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &src, &inLeft, &dst, &outLeft) == size_t(-1) || inLeft != 0 ||
                    dst - out != 2)
                    continue;
                const char16_t u = char16_t(uchar(out[0]) | uchar(out[1]) << 8);
                if (u == 0 || QChar::isSurrogate(u))
                    continue;
                m_decode[index(uchar(lead), uchar(trail))] = u;
                if (m_encode[u] != 0)
                    ambiguous[u] = true;
                m_encode[u] = quint16(lead << 8 | trail);
            }
        }
        iconv_close(cd);
        // Where two codes decode to one character, the encoder decides which one is written.
        for (int u = 0; u < 0x10000; ++u) {
            if (!ambiguous[size_t(u)])
                continue;
            const QByteArray utf8 = QString(QChar(char16_t(u))).toUtf8();
            QByteArray encoded;
            const bool ok = utf8ToCp936().convert(utf8.constData(), size_t(utf8.size()), encoded) ==
                            size_t(utf8.size());
            m_encode[size_t(u)] =
                ok && encoded.size() == 2 ? quint16(uchar(encoded[0]) << 8 | uchar(encoded[1])) : 0;
        }
    }

    // The character of a 2-byte code, 0 when it is not one.
    char16_t decode(uchar lead, uchar trail) const
    {
        return trail >= 0x40 ? m_decode[index(lead, trail)] : 0;
    }
    // The 2-byte code of a BMP character, 0 when the table has none.
    quint16 encode(char16_t u) const { return m_encode[u]; }

private:
    static size_t index(uchar lead, uchar trail) { return size_t(lead - 0x81) * 256 + trail; }

    std::vector<char16_t> m_decode;
    std::vector<quint16> m_encode;
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

// Encodes one character (one UTF-16 unit or a surrogate pair) the tables do not hold.
void encodeThroughIconv(QStringView character, QByteArray &out)
{
    const QByteArray utf8 = character.toUtf8();
    const size_t len = size_t(utf8.size());
    QByteArray encoded;
    if (utf8ToCp936().convert(utf8.constData(), len, encoded) == len) {
        out.append(encoded);
        return;
    }
    // This character has no code page 936 form: write its GB18030 form.
    encoded.clear();
    if (utf8ToGb18030().convert(utf8.constData(), len, encoded) == len)
        out.append(encoded);
    else
        out.append('?');
}

qsizetype characterLength(QStringView text, qsizetype i)
{
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
               ? 2
               : 1;
}

} // namespace

QByteArray toGbk(const QString &text)
{
    const Tables &t = tables();
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    // Table characters take at most two bytes per UTF-16 unit; the rest go through `slow`.
    QByteArray out(n * 2, Qt::Uninitialized);
    char *dst = out.data();
    QByteArray slow;
    for (qsizetype i = 0; i < n;) {
        const char16_t u = p[i];
        if (u < 0x80) {
            *dst++ = char(u);
            ++i;
        } else if (const quint16 code = t.encode(u); code != 0) {
            *dst++ = char(code >> 8);
            *dst++ = char(code & 0xFF);
            ++i;
        } else {
            const qsizetype len = characterLength(text, i);
            slow.clear();
            encodeThroughIconv(QStringView(text).sliced(i, len), slow);
            // A GB18030 form may be longer than two bytes per unit: make room.
            const qsizetype used = dst - out.data();
            if (used + slow.size() + (n - i - len) * 2 > out.size())
                out.resize(used + slow.size() + (n - i - len) * 2);
            dst = out.data() + used;
            std::memcpy(dst, slow.constData(), size_t(slow.size()));
            dst += slow.size();
            i += len;
        }
    }
    out.truncate(dst - out.data());
    return out;
}

QString fromGbk(const char *data, qsizetype size)
{
    const Tables &t = tables();
    // Every byte gives at most one UTF-16 unit, except a four-byte form that gives two.
    QString out(size, Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    const uchar *p = reinterpret_cast<const uchar *>(data);
    qsizetype left = size;
    while (left > 0) {
        const uchar b0 = p[0];
        if (b0 < 0x80) {
            *dst++ = b0;
            ++p;
            --left;
            continue;
        }
        if (b0 >= 0x81 && b0 <= 0xFE && left >= 2) {
            if (const char16_t u = t.decode(b0, p[1]); u != 0) {
                *dst++ = u;
                p += 2;
                left -= 2;
                continue;
            }
        }
        if (b0 == 0x80) { // the euro sign's single byte
            *dst++ = 0x20AC;
            ++p;
            --left;
            continue;
        }
        // Not code page 936: a GB18030 four-byte character, or a byte that is neither.
        if (left >= 4 && b0 >= 0x81 && b0 <= 0xFE && p[1] >= 0x30 && p[1] <= 0x39) {
            QByteArray one;
            if (gb18030ToUtf8().convert(reinterpret_cast<const char *>(p), 4, one) == 4) {
                const QString decoded = QString::fromUtf8(one);
                for (const QChar c : decoded)
                    *dst++ = c.unicode(); // at most two units for four bytes
                p += 4;
                left -= 4;
                continue;
            }
        }
        *dst++ = QChar::ReplacementCharacter;
        const qsizetype skip = (b0 >= 0x81 && b0 <= 0xFE && left >= 2 && p[1] >= 0x40) ? 2 : 1;
        p += skip;
        left -= skip;
    }
    out.truncate(dst - reinterpret_cast<char16_t *>(out.data()));
    return out;
}

QString fromGbk(const QByteArray &bytes)
{
    return fromGbk(bytes.constData(), bytes.size());
}

bool fitsGbk(const QString &text)
{
    const Tables &t = tables();
    for (qsizetype i = 0; i < text.size();) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x80 || t.encode(u) != 0) {
            ++i;
            continue;
        }
        const qsizetype len = characterLength(text, i);
        const QByteArray utf8 = QStringView(text).sliced(i, len).toUtf8();
        QByteArray encoded;
        if (utf8ToCp936().convert(utf8.constData(), size_t(utf8.size()), encoded) !=
            size_t(utf8.size()))
            return false;
        i += len;
    }
    return true;
}

} // namespace velunar::text
