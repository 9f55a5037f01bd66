#include "text/gbk.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <optional>

#include <iconv.h>

using namespace velunar::text;

namespace {

// The text of one invalid byte.
QString invalid(uchar b)
{
    return QString(invalidByteCharacter(b));
}

// glibc's GB18030 converter, the reference the codec must agree with.
class Iconv {
public:
    Iconv(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() { iconv_close(m_cd); }
    bool valid() const { return m_cd != iconv_t(-1); }
    // The whole input converted, or nothing when any of it does not convert.
    std::optional<QByteArray> operator()(const QByteArray &in)
    {
        char out[64];
        char *src = const_cast<char *>(in.constData());
        char *dst = out;
        size_t inLeft = size_t(in.size()), outLeft = sizeof out;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(m_cd, &src, &inLeft, &dst, &outLeft) == size_t(-1) || inLeft != 0)
            return std::nullopt;
        return QByteArray(out, dst - out);
    }

private:
    iconv_t m_cd;
};

QByteArray fourBytes(uint32_t index)
{
    QByteArray b(4, '\0');
    b[3] = char(0x30 + index % 10);
    index /= 10;
    b[2] = char(0x81 + index % 126);
    index /= 126;
    b[1] = char(0x30 + index % 10);
    b[0] = char(0x81 + index / 10);
    return b;
}

} // namespace

TEST(Gbk, EncodesAndDecodesCodePage936)
{
    struct Case {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QString(), QByteArray()},
        {QStringLiteral("abc<>&\""), QByteArray("abc<>&\"")},
        {QStringLiteral("页面1"), QByteArray("\xD2\xB3\xC3\xE6"
                                             "1")},
        {QStringLiteral("宋体,18,假,假,假,假"),
         QByteArray("\xCB\xCE\xCC\xE5,18,\xBC\xD9,\xBC\xD9,\xBC\xD9,\xBC\xD9")},
        {QStringLiteral("配置分隔"), QByteArray("\xC5\xE4\xD6\xC3\xB7\xD6\xB8\xF4")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(toGbk(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(fromGbk(c.bytes), c.text) << c.text.toStdString();
    }
}

TEST(Gbk, CharactersOutsideCodePage936SurviveAsGb18030)
{
    // U+20BB7 (𠮷) and U+1F600 have no GBK form; U+00E9 does.
    const QString text = QStringLiteral("a\U00020BB7b\U0001F600cé");
    EXPECT_FALSE(fitsGbk(text));
    const QByteArray bytes = toGbk(text);
    EXPECT_EQ(bytes.count('?'), 0);
    EXPECT_EQ(fromGbk(bytes), text);
    EXPECT_TRUE(fitsGbk(QStringLiteral("新项目1€")));
}

// Loading and saving keeps a file's bytes: every sequence below decodes to the text shown and
// encodes back to exactly the same bytes.
TEST(Gbk, EveryByteSequenceSurvivesARoundTrip)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"pure GBK", QByteArray("\xD2\xB3\xC3\xE6 1"), QStringLiteral("页面 1")},
        {"euro sign, GB18030 A2E3", QByteArray("\xA2\xE3"), QStringLiteral("€")},
        {"euro sign, code page 936 0x80", QByteArray("a\x80z"),
         QStringLiteral("a") + invalid(0x80) + u'z'},
        {"user-defined area AAA1", QByteArray("\xAA\xA1"), QString(QChar(0xE000))},
        {"four bytes, basic plane", QByteArray("\x81\x30\x81\x30"), QString(QChar(0x80))},
        {"four bytes, last of the basic plane", QByteArray("\x84\x31\xA4\x39"),
         QString(QChar(0xFFFF))},
        {"four bytes, supplementary", QByteArray("\x95\x34\xB2\x35"), QStringLiteral("\U00020BB7")},
        {"four bytes, last code point", QByteArray("\xE3\x32\x9A\x35"),
         QStringLiteral("\U0010FFFF")},
        {"two-byte code of a supplementary character", QByteArray("\xFE\x76"),
         QStringLiteral("\U0002298F")},
        {"the same character's four-byte form", QByteArray("\x96\x30\xBA\x35"),
         invalid(0x96) + u'0' + invalid(0xBA) + u'5'},
        {"invalid lead before markup", QByteArray("\x81<a>"),
         invalid(0x81) + QStringLiteral("<a>")},
        {"invalid trail 7F", QByteArray("\x81\x7F"), invalid(0x81) + QChar(0x7F)},
        {"invalid trail FF",
         QByteArray("\x81\xFF"
                    "b"),
         invalid(0x81) + invalid(0xFF) + u'b'},
        {"lone FF", QByteArray("ab\xFF"), QStringLiteral("ab") + invalid(0xFF)},
        {"truncated last byte", QByteArray("\xD2\xB3\xC3"), QStringLiteral("页") + invalid(0xC3)},
        {"truncated four-byte form", QByteArray("\x81\x30\x81"),
         invalid(0x81) + u'0' + invalid(0x81)},
        {"four-byte form with a bad third byte", QByteArray("\x81\x30\x20\x30"),
         invalid(0x81) + QStringLiteral("0 0")},
        {"four-byte index between the planes", QByteArray("\x84\x31\xA5\x30"),
         invalid(0x84) + u'1' + invalid(0xA5) + u'0'},
        {"four-byte index past U+10FFFF", QByteArray("\xFE\x39\xFE\x39"),
         invalid(0xFE) + u'9' + invalid(0xFE) + u'9'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString decoded = fromGbk(c.bytes);
        EXPECT_EQ(decoded, c.text);
        EXPECT_EQ(toGbk(decoded), c.bytes);
    }
    EXPECT_EQ(toGbk(QStringLiteral("€")), QByteArray("\xA2\xE3"));
}

// The proper GB18030 form of a code point reserved for invalid bytes reads as invalid bytes, so
// its bytes, too, come back unchanged.
TEST(Gbk, ReservedCodePointsReadAsInvalidBytes)
{
    Iconv toGb18030("GB18030", "UTF-8");
    ASSERT_TRUE(toGb18030.valid());
    for (const uchar b : {uchar(0x80), uchar(0xC3), uchar(0xFF)}) {
        const QString reserved = invalid(b);
        EXPECT_EQ(toGbk(reserved), QByteArray(1, char(b)));
        const std::optional<QByteArray> proper = toGb18030(reserved.toUtf8());
        ASSERT_TRUE(proper);
        ASSERT_EQ(proper->size(), 4);
        const QString decoded = fromGbk(*proper);
        EXPECT_FALSE(decoded.contains(reserved));
        EXPECT_EQ(toGbk(decoded), *proper);
    }
}

// Every two-byte code and every four-byte form of the basic plane decodes as glibc's GB18030
// converter decodes it, and every character encodes to the form that decodes to it.
TEST(Gbk, AgreesWithGlibcGb18030)
{
    // To UTF-16 and not UTF-8: QString::fromUtf8 would drop a byte-order mark (84 31 95 33).
    Iconv decode("UTF-16LE", "GB18030");
    ASSERT_TRUE(decode.valid());
    const auto check = [&](const QByteArray &bytes) {
        const std::optional<QByteArray> utf16 = decode(bytes);
        if (!utf16)
            return false;
        const QString expected(reinterpret_cast<const QChar *>(utf16->constData()),
                               utf16->size() / 2);
        if (invalidByteOf(expected.at(0)) >= 0)
            return false;
        EXPECT_EQ(fromGbk(bytes), expected) << bytes.toHex().constData();
        EXPECT_EQ(toGbk(expected), bytes) << bytes.toHex().constData();
        return true;
    };
    int two = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            two += check(QByteArray(1, char(lead)) + char(trail));
    }
    EXPECT_EQ(two, 126 * 190);
    int four = 0;
    for (uint32_t index = 0; index < 39420; ++index)
        four += check(fourBytes(index));
    EXPECT_GT(four, 39000);
    for (uint32_t index = 189000; index < 189000 + 0x100000; index += 997)
        ASSERT_TRUE(check(fourBytes(index)));
    ASSERT_TRUE(check(fourBytes(189000 + 0xFFFFF)));
}

// Any bytes at all, made of the pieces that matter (leads, trails, digits, markup, 0x80, 0xFF),
// come back unchanged.
TEST(Gbk, RandomBytesSurviveARoundTrip)
{
    const char pieces[] = {'\x81', '\x84', '\x95', '\xA2', '\xE3', '\xFE', '\xFF', '\x80',
                           '\x30', '\x31', '\x39', '\x40', '\x7F', '<',    '"',    'a'};
    QRandomGenerator random(18);
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes(random.bounded(12), '\0');
        for (char &b : bytes)
            b = pieces[random.bounded(int(sizeof pieces))];
        ASSERT_EQ(toGbk(fromGbk(bytes)), bytes) << bytes.toHex().constData();
    }
}
