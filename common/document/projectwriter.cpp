#include "projectwriter.h"

#include "element.h"
#include "text/gbk.h"

#include <QString>

#include <iconv.h>
#include <mutex>
#include <vector>

namespace velunar::document {

namespace {

void newLine(QString &out, int level)
{
    out.append(u"\r\n");
    for (int i = 0; i < level; ++i)
        out.append(u'\t');
}

void writeElement(QString &out, const Element &e, int level)
{
    newLine(out, level);
    out.append(u'<');
    out.append(e.storedName());
    for (const ElementBody::Attribute a : e.body()) {
        out.append(u' ');
        out.append(a.name);
        out.append(u"=\"");
        out.append(a.value);
        out.append(u'"');
    }
    if (e.storedText().isEmpty() && e.childCount() == 0) {
        out.append(u"/>");
        return;
    }
    out.append(u'>');
    out.append(e.storedText());
    if (e.childCount() > 0) {
        for (qsizetype i = 0; i < e.childCount(); ++i)
            writeElement(out, *e.child(i), level + 1);
        newLine(out, level);
    }
    out.append(u"</");
    out.append(e.storedName());
    out.append(u'>');
}

// Whether other programs read a character's bytes as that character when they take the file as
// GBK: glibc's GBK gives it the very bytes this writer writes. Characters GBK lacks, and the few
// whose GB18030 form differs from the GBK one (the euro sign, the user-defined area), are not.
// The answers are kept per character, as a document repeats the same few thousand.
class GbkForms {
public:
    GbkForms() : m_cd(iconv_open("GBK", "UTF-16LE")) {}
    ~GbkForms()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    GbkForms(const GbkForms &) = delete;
    GbkForms &operator=(const GbkForms &) = delete;

    // True when some character of the text is not read back from its bytes by GBK readers.
    bool anyOutside(const QString &body)
    {
        std::lock_guard lock(m_mutex);
        for (const QChar c : body) {
            const char16_t u = c.unicode();
            if (u < 0x80 || text::invalidByteOf(c) >= 0)
                continue;
            if (c.isSurrogate())
                return true;
            uint8_t &known = m_known[u];
            if (known == 0)
                known = lookUp(u) ? 1 : 2;
            if (known == 2)
                return true;
        }
        return false;
    }

private:
    bool lookUp(char16_t u)
    {
        if (m_cd == iconv_t(-1))
            return false;
        char in[2] = {char(u & 0xFF), char(u >> 8)};
        char out[8];
        char *src = in;
        char *dst = out;
        size_t inLeft = sizeof in;
        size_t outLeft = sizeof out;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(m_cd, &src, &inLeft, &dst, &outLeft) == size_t(-1) || inLeft != 0)
            return false;
        return QByteArray(out, dst - out) == text::toGbk(QString(QChar(u)));
    }

    iconv_t m_cd;
    std::mutex m_mutex;
    std::vector<uint8_t> m_known = std::vector<uint8_t>(0x10000, 0);
};

// A file whose text holds a character that GBK readers would reject (written in its GB18030
// form) names GB18030, the code page it is really in; every other file keeps the gb2312
// declaration it has always had. Invalid bytes read from a file go back as they came and
// decide nothing.
bool needsGb18030(const QString &body)
{
    static GbkForms forms;
    return forms.anyOutside(body);
}

} // namespace

QByteArray ProjectWriter::write(const Element &root)
{
    QString body;
    writeElement(body, root, 0);
    const QString declaration = needsGb18030(body)
                                    ? QStringLiteral("<?xml version=\"1.0\" encoding=\"GB18030\"?>")
                                    : QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>");
    return text::toGbk(declaration + body);
}

} // namespace velunar::document
