#include "gbk.h"

#include <cerrno>
#include <iconv.h>
#include <mutex>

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
Converter &cp936ToUtf8()
{
    static Converter c("UTF-8", "CP936");
    return c;
}
Converter &gb18030ToUtf8()
{
    static Converter c("UTF-8", "GB18030");
    return c;
}

// Length in bytes of the UTF-8 sequence that starts with lead byte b.
int utf8Length(unsigned char b)
{
    if (b < 0x80)
        return 1;
    if ((b & 0xE0) == 0xC0)
        return 2;
    if ((b & 0xF0) == 0xE0)
        return 3;
    if ((b & 0xF8) == 0xF0)
        return 4;
    return 1;
}

} // namespace

QByteArray toGbk(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    const char *p = utf8.constData();
    size_t left = size_t(utf8.size());
    while (left > 0) {
        const size_t done = utf8ToCp936().convert(p, left, out);
        p += done;
        left -= done;
        if (left == 0)
            break;
        // This character has no code page 936 form: write its GB18030 form.
        const size_t len = std::min<size_t>(size_t(utf8Length(uchar(*p))), left);
        QByteArray wide;
        if (utf8ToGb18030().convert(p, len, wide) == len)
            out.append(wide);
        else
            out.append('?');
        p += len;
        left -= len;
    }
    return out;
}

QString fromGbk(const char *data, qsizetype size)
{
    QByteArray utf8;
    utf8.reserve(size + size / 2);
    const char *p = data;
    size_t left = size_t(size);
    while (left > 0) {
        const size_t done = cp936ToUtf8().convert(p, left, utf8);
        p += done;
        left -= done;
        if (left == 0)
            break;
        // Not code page 936: a GB18030 four-byte character, or a byte that is neither.
        const unsigned char b0 = uchar(p[0]);
        if (left >= 4 && b0 >= 0x81 && b0 <= 0xFE && uchar(p[1]) >= 0x30 && uchar(p[1]) <= 0x39) {
            QByteArray one;
            if (gb18030ToUtf8().convert(p, 4, one) == 4) {
                utf8.append(one);
                p += 4;
                left -= 4;
                continue;
            }
        }
        utf8.append("\xEF\xBF\xBD"); // U+FFFD
        const size_t skip = (b0 >= 0x81 && b0 <= 0xFE && left >= 2 && uchar(p[1]) >= 0x40) ? 2 : 1;
        p += skip;
        left -= skip;
    }
    return QString::fromUtf8(utf8);
}

QString fromGbk(const QByteArray &bytes)
{
    return fromGbk(bytes.constData(), bytes.size());
}

bool fitsGbk(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    return utf8ToCp936().convert(utf8.constData(), size_t(utf8.size()), out) == size_t(utf8.size());
}

} // namespace velunar::text
