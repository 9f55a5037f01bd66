#include "text/gbk.h"

#include <gtest/gtest.h>

#include <iconv.h>

using namespace velunar::text;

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
    // U+20BB7 (𠮷) and U+1F600 have no GBK form; the euro sign and U+00E9 do.
    const QString text = QStringLiteral("a\U00020BB7b\U0001F600c€é");
    EXPECT_FALSE(fitsGbk(text));
    const QByteArray bytes = toGbk(text);
    EXPECT_EQ(bytes.count('?'), 0);
    EXPECT_EQ(fromGbk(bytes), text);
    EXPECT_TRUE(fitsGbk(QStringLiteral("新项目1")));
}

TEST(Gbk, BrokenBytesDecodeWithoutLosingTheRest)
{
    // A lone lead byte before an ASCII character must not swallow that character.
    EXPECT_EQ(fromGbk(QByteArray("\x81<a>")), QStringLiteral("\uFFFD<a>"));
    EXPECT_EQ(fromGbk(QByteArray("ab\xFF")), QStringLiteral("ab\uFFFD"));
}

TEST(Gbk, AgreesWithIconvOnEveryTwoByteCode)
{
    iconv_t cd = iconv_open("UTF-8", "CP936");
    ASSERT_NE(cd, iconv_t(-1));
    int valid = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            char in[2] = {char(lead), char(trail)};
            char out[8];
            char *src = in, *dst = out;
            size_t inLeft = 2, outLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &src, &inLeft, &dst, &outLeft) == size_t(-1))
                continue;
            ++valid;
            const QString expected = QString::fromUtf8(out, dst - out);
            const QByteArray bytes(in, 2);
            ASSERT_EQ(fromGbk(bytes), expected) << lead << " " << trail;
            // Encoding gives a code that decodes to the same character.
            ASSERT_EQ(fromGbk(toGbk(expected)), expected) << lead << " " << trail;
        }
    }
    iconv_close(cd);
    EXPECT_GT(valid, 21000);
    EXPECT_EQ(toGbk(QStringLiteral("€")), QByteArray("\x80"));
    EXPECT_EQ(fromGbk(QByteArray("\x80")), QStringLiteral("€"));
}
