#include "gbk.h"

#include <iconv.h>
#include <mutex>
#include <vector>

#include <QString>

namespace velunar::text {

namespace {

// GB18030 in numbers. A four-byte form b0 b1 b2 b3 (81…FE, 30…39, 81…FE, 30…39) is a linear
// index: the first 39,420 indexes are characters of the basic plane, and from 189,000 on each
// index is a supplementary code point in order.
constexpr uint32_t bmpFourByteCodes = 39420;
constexpr uint32_t supplementaryBase = 189000;
constexpr uint32_t supplementaryCodes = 0x100000;

bool isLead(uchar b)
{
    return b >= 0x81 && b <= 0xFE;
}
bool isDigit(uchar b)
{
    return b >= 0x30 && b <= 0x39;
}

uint32_t fourByteIndex(const uchar *p)
{
    return ((uint32_t(p[0] - 0x81) * 10 + uint32_t(p[1] - 0x30)) * 126 + uint32_t(p[2] - 0x81)) *
               10 +
           uint32_t(p[3] - 0x30);
}

void writeFourBytes(uint32_t index, char *out)
{
    out[3] = char(0x30 + index % 10);
    index /= 10;
    out[2] = char(0x81 + index % 126);
    index /= 126;
    out[1] = char(0x30 + index % 10);
    out[0] = char(0x81 + index / 10);
}

bool isInvalidByteCharacter(char16_t u)
{
    return invalidByteOf(QChar(u)) >= 0;
}

// The GB18030 forms of the basic plane, taken once from glibc's converter: the character of
// every two-byte code and of every four-byte index below 39,420, and the reverse. A code is
// kept only when it is the one form of its character, so decoding and encoding are exact
// inverses; the invalid-byte characters have no form here.
class Tables {
public:
    Tables()
    {
        m_two.assign(size_t(126) * 256, 0);
        m_four.assign(bmpFourByteCodes, 0);
        m_encode.assign(0x10000, 0);
        // A private descriptor straight to UTF-16: 63,000 tiny conversions, no allocations.
        const iconv_t cd = iconv_open("UTF-16LE", "GB18030");
        if (cd == iconv_t(-1))
            return; // empty tables: every non-ASCII byte reads as an invalid byte
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char pair[2] = {char(lead), char(trail)};
                const char32_t c = decodeOne(cd, pair, 2);
                if (c > 0xFFFF) {
                    if (twoByteCodeOf(c) == 0)
                        m_twoByteSupplementary.push_back({quint16(lead << 8 | trail), c});
                } else if (c != 0 && m_encode[c] == 0) {
                    m_two[twoIndex(uchar(lead), uchar(trail))] = char16_t(c);
                    m_encode[c] = uint32_t(lead << 8 | trail);
                }
            }
        }
        for (uint32_t index = 0; index < bmpFourByteCodes; ++index) {
            char four[4];
            writeFourBytes(index, four);
            const char32_t c = decodeOne(cd, four, 4);
            if (c != 0 && c <= 0xFFFF && m_encode[c] == 0) {
                m_four[index] = char16_t(c);
                m_encode[c] = fourByteFlag | index;
            }
        }
        iconv_close(cd);
    }

    // The character of a two-byte code, 0 when it is none. The few codes that GB18030 gives a
    // supplementary character are found here too.
    char32_t decodeTwo(uchar lead, uchar trail) const
    {
        if (const char16_t u = m_two[twoIndex(lead, trail)])
            return u;
        const quint16 code = quint16(lead << 8 | trail);
        for (const TwoByteSupplementary &s : m_twoByteSupplementary) {
            if (s.code == code)
                return s.character;
        }
        return 0;
    }
    // The two-byte code of a supplementary character, 0 when it is written in four bytes.
    quint16 twoByteCodeOf(char32_t c) const
    {
        for (const TwoByteSupplementary &s : m_twoByteSupplementary) {
            if (s.character == c)
                return s.code;
        }
        return 0;
    }

    // The character of a four-byte index of the basic plane, 0 when it is none.
    char16_t decodeFour(uint32_t index) const
    {
        return index < bmpFourByteCodes ? m_four[index] : 0;
    }
    // The form of a character of the basic plane: a two-byte code, or fourByteFlag with a
    // four-byte index; 0 when it has none.
    uint32_t encode(char16_t u) const { return m_encode[u]; }

    static constexpr uint32_t fourByteFlag = 0x80000000u;

private:
    static size_t twoIndex(uchar lead, uchar trail) { return size_t(lead - 0x81) * 256 + trail; }

    // The one character the bytes decode to, 0 when they are not exactly one character that
    // may stand for itself.
    static char32_t decodeOne(iconv_t cd, const char *bytes, size_t size)
    {
        char out[8];
        char *src = const_cast<char *>(bytes);
        char *dst = out;
        size_t inLeft = size;
        size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &src, &inLeft, &dst, &outLeft) == size_t(-1) || inLeft != 0)
            return 0;
        const auto unit = [&out](int i) {
            return char16_t(uchar(out[2 * i]) | uchar(out[2 * i + 1]) << 8);
        };
        if (dst - out == 4 && QChar::isHighSurrogate(unit(0)) && QChar::isLowSurrogate(unit(1)))
            return QChar::surrogateToUcs4(unit(0), unit(1));
        if (dst - out != 2)
            return 0;
        const char16_t u = unit(0);
        if (u < 0x80 || QChar::isSurrogate(u) || isInvalidByteCharacter(u))
            return 0;
        return u;
    }

    // GB18030 gives six supplementary characters a two-byte code (FE51 U+20087 and its kind);
    // those codes are their one form, and the four-byte forms of the same characters read as
    // invalid bytes.
    struct TwoByteSupplementary {
        quint16 code;
        char32_t character;
    };

    std::vector<TwoByteSupplementary> m_twoByteSupplementary;
    std::vector<char16_t> m_two;
    std::vector<char16_t> m_four;
    std::vector<uint32_t> m_encode;
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

// Code page 936 itself, only for fitsGbk(): one descriptor, reset and serialised per use.
class Cp936Check {
public:
    Cp936Check() : m_cd(iconv_open("CP936", "UTF-8")) {}
    ~Cp936Check()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    Cp936Check(const Cp936Check &) = delete;
    Cp936Check &operator=(const Cp936Check &) = delete;

    bool converts(QStringView character)
    {
        if (m_cd == iconv_t(-1))
            return false;
        const QByteArray utf8 = character.toUtf8();
        std::lock_guard lock(m_mutex);
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char *src = const_cast<char *>(utf8.constData());
        size_t inLeft = size_t(utf8.size());
        char out[16];
        char *dst = out;
        size_t outLeft = sizeof out;
        return iconv(m_cd, &src, &inLeft, &dst, &outLeft) != size_t(-1) && inLeft == 0;
    }

private:
    iconv_t m_cd;
    std::mutex m_mutex;
};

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
    // Most characters take at most two bytes per UTF-16 unit; a four-byte form of the basic
    // plane takes four, so the buffer grows when one comes.
    QByteArray out(n * 2, Qt::Uninitialized);
    char *dst = out.data();
    const auto makeRoom = [&](qsizetype unitsLeft) {
        const qsizetype used = dst - out.data();
        const qsizetype needed = used + 4 + unitsLeft * 2;
        if (needed > out.size()) {
            out.resize(qMax(needed, out.size() + out.size() / 2));
            dst = out.data() + used;
        }
    };
    for (qsizetype i = 0; i < n;) {
        const char16_t u = p[i];
        if (u < 0x80) {
            *dst++ = char(u);
            ++i;
            continue;
        }
        if (const int byte = invalidByteOf(QChar(u)); byte >= 0) {
            *dst++ = char(byte);
            ++i;
            continue;
        }
        if (characterLength(text, i) == 2) {
            const char32_t cp = QChar::surrogateToUcs4(u, p[i + 1]);
            i += 2;
            if (const quint16 code = t.twoByteCodeOf(cp)) {
                *dst++ = char(code >> 8);
                *dst++ = char(code & 0xFF);
                continue;
            }
            makeRoom(n - i);
            writeFourBytes(supplementaryBase + uint32_t(cp - 0x10000), dst);
            dst += 4;
            continue;
        }
        ++i;
        const uint32_t code = t.encode(u);
        if (code == 0) {
            *dst++ = '?'; // a lone surrogate or one of the few code points GB18030 leaves out
        } else if (code & Tables::fourByteFlag) {
            makeRoom(n - i);
            writeFourBytes(code & ~Tables::fourByteFlag, dst);
            dst += 4;
        } else {
            *dst++ = char(code >> 8);
            *dst++ = char(code & 0xFF);
        }
    }
    out.truncate(dst - out.data());
    return out;
}

QString fromGbk(const char *data, qsizetype size)
{
    const Tables &t = tables();
    // Every byte gives at most one UTF-16 unit; a four-byte form gives at most two.
    QString out(size, Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    const uchar *p = reinterpret_cast<const uchar *>(data);
    const uchar *const end = p + size;
    while (p < end) {
        const uchar b0 = *p;
        if (b0 < 0x80) {
            *dst++ = b0;
            ++p;
            continue;
        }
        if (isLead(b0) && end - p >= 2) {
            if (const char32_t c = t.decodeTwo(b0, p[1]); c != 0) {
                if (c > 0xFFFF) {
                    *dst++ = QChar::highSurrogate(c);
                    *dst++ = QChar::lowSurrogate(c);
                } else {
                    *dst++ = char16_t(c);
                }
                p += 2;
                continue;
            }
            if (end - p >= 4 && isDigit(p[1]) && isLead(p[2]) && isDigit(p[3])) {
                const uint32_t index = fourByteIndex(p);
                if (const char16_t u = t.decodeFour(index); u != 0) {
                    *dst++ = u;
                    p += 4;
                    continue;
                }
                const char32_t cp = char32_t(0x10000 + (index - supplementaryBase));
                if (index >= supplementaryBase && index - supplementaryBase < supplementaryCodes &&
                    t.twoByteCodeOf(cp) == 0) {
                    *dst++ = QChar::highSurrogate(cp);
                    *dst++ = QChar::lowSurrogate(cp);
                    p += 4;
                    continue;
                }
            }
        }
        // Not the start of a character: this byte alone is kept as its invalid-byte character,
        // and reading goes on with the next byte, so a broken lead never swallows markup.
        *dst++ = invalidByteCharacter(b0).unicode();
        ++p;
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
    static Cp936Check cp936;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = characterLength(text, i);
        if (text.at(i).unicode() >= 0x80 && !cp936.converts(QStringView(text).sliced(i, len)))
            return false;
        i += len;
    }
    return true;
}

} // namespace velunar::text
