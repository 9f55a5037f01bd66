/*
 * Checks the text forms values are stored in: line breaks as a token, fonts as a comma list,
 * booleans as two fixed words, colours as one integer, built-in backgrounds as a "#背景" number, and
 * file names cut from paths. Each test lists input and expected form side by side, and where a
 * form must read back, both directions are checked.
 */
#include "text/textvalues.h"

#include <gtest/gtest.h>

using namespace velunar::text;

TEST(TextValues, LineBreakToken)
{
    const QString t = lineBreakToken();
    EXPECT_EQ(t, QStringLiteral("★○换行●☆"));
    // Each break form counts as one break: "\r\n", a lone "\n" and a lone "\r". So "\n\r" is two
    // breaks, not one reversed pair, and becomes two tokens.
    struct Case {
        QString lines;
        QString stored;
    } cases[] = {
        {QStringLiteral("一\r\n二\n三\r四"), QStringLiteral("一") + t + "二" + t + "三" + t + "四"},
        {QStringLiteral("\r\n\r\n"), t + t},
        {QStringLiteral("\n\r"), t + t},
        {QStringLiteral("无换行"), QStringLiteral("无换行")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lineEndsToTokens(c.lines), c.stored) << c.lines.toStdString();
    // Reading back turns each whole token into "\n", whatever break it came from. Text that stops
    // one character short of the token stays as it is.
    EXPECT_EQ(tokensToLineEnds(QStringLiteral("一") + t + t + "二"), QStringLiteral("一\n\n二"));
    EXPECT_EQ(tokensToLineEnds(QStringLiteral("★○换行●")), QStringLiteral("★○换行●"));
}

TEST(TextValues, FontText)
{
    struct Case {
        QString text;
        std::optional<FontText> font;
    } cases[] = {
        {QStringLiteral("宋体,18,假,假,假,假"), FontText{QStringLiteral("宋体"), 18}},
        {QStringLiteral("黑体,26,真,假,真,假"),
         FontText{QStringLiteral("黑体"), 26, true, false, true, false}},
        {QStringLiteral("微软雅黑,9,假,真,假,真"),
         FontText{QStringLiteral("微软雅黑"), 9, false, true, false, true}},
        {QStringLiteral("宋体,18,假,假,假"), std::nullopt},
        {QStringLiteral("宋体,大,假,假,假,假"), std::nullopt},
        {QString(), std::nullopt},
    };
    // Only the rows that parse are formatted back. The nullopt rows (five fields, a size that is
    // not a number, empty text) have nothing to format. The round trip shows that formatting
    // writes the same six fields in the same order: name, size, four flags.
    for (const Case &c : cases) {
        EXPECT_EQ(parseFontText(c.text), c.font) << c.text.toStdString();
        if (c.font) {
            EXPECT_EQ(formatFontText(*c.font), c.text);
        }
    }
    // The flags map in order to bold, italic, underline and strike-out: (true, true, false, true)
    // gives bold and italic, no underline, and strike-out.
    const QFont f = toQFont(FontText{QStringLiteral("楷体"), 20, true, true, false, true});
    EXPECT_EQ(f.family(), QStringLiteral("楷体"));
    EXPECT_EQ(f.pointSize(), 20);
    EXPECT_TRUE(f.bold() && f.italic() && f.strikeOut() && !f.underline());
}

TEST(TextValues, BooleansAndColours)
{
    EXPECT_EQ(boolText(true), QStringLiteral("真"));
    EXPECT_EQ(boolText(false), QStringLiteral("假"));
    EXPECT_TRUE(isTrueText(QStringLiteral("真")));
    EXPECT_FALSE(isTrueText(QStringLiteral("假")));
    // Only the exact word counts as true, so the English "true" reads as false.
    EXPECT_FALSE(isTrueText(QStringLiteral("true")));

    struct Case {
        qint64 value;
        QColor color;
    } cases[] = {
        {0, QColor(0, 0, 0)},
        {255, QColor(255, 0, 0)},
        {0xFF00, QColor(0, 255, 0)},
        {0xFF0000, QColor(0, 0, 255)},
        {16777215, QColor(255, 255, 255)},
        {0x123456, QColor(0x56, 0x34, 0x12)},
    };
    // Red sits in the low byte: value = r + g*256 + b*65536. For example 0x123456 gives red 0x56,
    // green 0x34 and blue 0x12, and encoding that colour gives 0x123456 back.
    for (const Case &c : cases) {
        EXPECT_EQ(colorFromValue(c.value), c.color) << c.value;
        EXPECT_EQ(colorValue(c.color), c.value);
    }
}

TEST(TextValues, BackgroundsAndFileNames)
{
    struct Background {
        QString value;
        std::optional<int> n;
    } backgrounds[] = {
        {QStringLiteral("#背景1"), 1},
        {QStringLiteral("#背景12"), 12},
        {QStringLiteral("#背景13"), 13},
        {QStringLiteral("#背景0"), 0},
        {QStringLiteral("#背景"), std::nullopt},
        {QStringLiteral("#背景x"), std::nullopt},
        {QStringLiteral("背景1"), std::nullopt},
        {QStringLiteral("D:\\图\\a.jpg"), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("#背景99999999999"), std::nullopt},
    };
    // Digits must follow the exact prefix. Zero is accepted. A number too large for int, a missing
    // number, a missing "#" or an ordinary path all give nullopt.
    for (const Background &b : backgrounds)
        EXPECT_EQ(builtinBackgroundNumber(b.value), b.n) << b.value.toStdString();
    EXPECT_EQ(builtinBackgroundValue(7), QStringLiteral("#背景7"));

    struct Name {
        QString path;
        QString name;
    } names[] = {
        {QStringLiteral("D:\\课件\\图片\\校园.jpg"), QStringLiteral("校园.jpg")},
        {QStringLiteral("/home/老师/a.avi"), QStringLiteral("a.avi")},
        {QStringLiteral("C:/x\\y/z.mp3"), QStringLiteral("z.mp3")},
        {QStringLiteral("裸名.swf"), QStringLiteral("裸名.swf")},
        {QStringLiteral("目录\\"), QString()},
    };
    // Both "/" and "\" act as separators, even mixed in one path. A bare name is returned whole,
    // and a path ending in a separator has an empty name.
    for (const Name &n : names)
        EXPECT_EQ(fileNameOfPath(n.path), n.name) << n.path.toStdString();
}
