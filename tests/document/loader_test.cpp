// What the loader accepts and what makes a load fail.

#include "document/projectreader.h"
#include "document_helper.h"

#include <gtest/gtest.h>

using namespace velunar::document;
using namespace velunar::document::testing;

// Every case must fail. Among them are an empty or blank input, a declaration with no root,
// unclosed or mismatched tags, two roots, text outside the root, and attribute forms the loader
// refuses: a bare name, an unquoted value, a single-quoted value and an unterminated value.
// Unterminated comment, CDATA, declaration and DOCTYPE markup fail too.
TEST(Loader, MalformedInputFailsAndLeavesNoTree)
{
    const QString cases[] = {
        QString(),
        QStringLiteral("   \r\n"),
        declaration,
        QStringLiteral("<根>"),
        QStringLiteral("<根>文字"),
        QStringLiteral("<根></别>"),
        QStringLiteral("<根><页面1></根>"),
        QStringLiteral("<根/><第二个根/>"),
        QStringLiteral("<根/>多余的文字"),
        QStringLiteral("开头的文字<根/>"),
        QStringLiteral("</根>"),
        QStringLiteral("< 根/>"),
        QStringLiteral("<根 属性/>"),
        QStringLiteral("<根 属性=1/>"),
        QStringLiteral("<根 属性='1'/>"),
        QStringLiteral("<根 属性=\"1/>"),
        QStringLiteral("<根 / >"),
        QStringLiteral("<根 a=\"1\"b=\"2\" <c/>"),
        QStringLiteral("<根><!-- 未结束的注释 </根>"),
        QStringLiteral("<根><![CDATA[ 未结束 </根>"),
        QStringLiteral("<?xml version=\"1.0\" <根/>"),
        QStringLiteral("<!DOCTYPE [ <根/>"),
    };
    for (const QString &text : cases) {
        ProjectDocument doc;
        // A tree exists before each load, so a false isLoaded afterwards shows that the failed
        // load dropped the earlier tree rather than keeping it.
        doc.newDocument(QStringLiteral("旧文档"));
        EXPECT_FALSE(doc.loadFromBytes(gbk(text))) << text.toStdString();
        EXPECT_FALSE(doc.isLoaded()) << text.toStdString();
        EXPECT_FALSE(doc.errorString().isEmpty());
        // With no tree, even the root path selects nothing, so text gives no value at all instead
        // of an empty string.
        EXPECT_FALSE(doc.text(QStringLiteral("@1")).has_value());
    }
}

// A repeated name fails only within one element: the same name on a parent and on its child loads,
// as the third case shows.
TEST(Loader, DuplicateAttributeNamesFailTheLoad)
{
    EXPECT_FALSE(parsed(QStringLiteral("<根><页面1 顺序=\"1\" 顺序=\"2\"/></根>")).isLoaded());
    EXPECT_FALSE(parsed(QStringLiteral("<根 a=\"1\" b=\"2\" a=\"1\"/>")).isLoaded());
    EXPECT_TRUE(parsed(QStringLiteral("<根 a=\"1\"><页面1 a=\"1\"/></根>")).isLoaded());

    // Long attribute lists are checked too (through a hash set beyond a few names).
    QString many = QStringLiteral("<根");
    // The forty distinct names a0 to a39 load. Repeating a3 catches a duplicate of an early name,
    // and repeating a39 catches a duplicate of the last one.
    for (int i = 0; i < 40; ++i)
        many += QStringLiteral(" a%1=\"%1\"").arg(i);
    EXPECT_TRUE(parsed(many + QStringLiteral("/>")).isLoaded());
    EXPECT_FALSE(parsed(many + QStringLiteral(" a3=\"x\"/>")).isLoaded());
    EXPECT_FALSE(parsed(many + QStringLiteral(" a39=\"x\"/>")).isLoaded());
}

// The declaration, the comments and the processing instruction are dropped. The text on both sides
// of the inner comment joins into "前后". Tags inside the comment or the instruction add no
// children, and "-->" or "<!--" inside a quoted value is plain value text.
TEST(Loader, MarkupInsideElementsIsSkipped)
{
    const ProjectDocument doc = parsed(
        QStringLiteral("<?xml version=\"1.0\"?><!-- 开头 --><根 值=\"-->\">前<!-- <子2/> -->后"
                       "<?pi <子3/> ?><子1 值=\"<!--\"/></根><!-- 结尾 -->\r\n"));
    ASSERT_TRUE(doc.isLoaded()) << doc.errorString().toStdString();
    EXPECT_EQ(doc.text(QStringLiteral("@1")), QStringLiteral("前后"));
    EXPECT_EQ(doc.childNames(QStringLiteral("@1")), QStringList{QStringLiteral("子1")});
    EXPECT_EQ(doc.attribute(QStringLiteral("@1"), QStringLiteral("值")), QStringLiteral("-->"));
    EXPECT_EQ(doc.attribute(QStringLiteral("@1/子1"), QStringLiteral("值")),
              QStringLiteral("<!--"));
}

TEST(Loader, NestingDepthIsBounded)
{
    auto nested = [](int levels) {
        QString text;
        for (int i = 0; i < levels; ++i)
            text += QStringLiteral("<a>");
        for (int i = 0; i < levels; ++i)
            text += QStringLiteral("</a>");
        return text;
    };
    // Exactly maxDepth levels load and one more fails. Since 256 levels also fail, maxDepth is
    // below 256.
    EXPECT_TRUE(parsed(nested(ProjectReader::maxDepth)).isLoaded());
    EXPECT_FALSE(parsed(nested(ProjectReader::maxDepth + 1)).isLoaded());
    EXPECT_FALSE(parsed(nested(256)).isLoaded());
    // Far beyond any stack: fails cleanly instead of crashing.
    EXPECT_FALSE(parsed(nested(200000)).isLoaded());
    QString selfClosing = nested(ProjectReader::maxDepth);
    // Each "<a>" is three characters, so index 3 * maxDepth falls just after the innermost opening
    // tag. That puts <b/> one level deeper, which shows that a self-closing element counts toward
    // the depth too.
    selfClosing.insert(3 * ProjectReader::maxDepth, QStringLiteral("<b/>"));
    EXPECT_FALSE(parsed(selfClosing).isLoaded());
}

// With 200000 attributes or 200000 children, work that grows with the square of the count would
// not finish in test time.
TEST(Loader, LargeInputsLoadInLinearTime)
{
    // Quadratic duplicate checks or text building would take minutes on these.
    QString attributes = QStringLiteral("<根");
    for (int i = 0; i < 200000; ++i)
        attributes += QStringLiteral(" a%1=\"\"").arg(i);
    EXPECT_TRUE(parsed(attributes + QStringLiteral("/>")).isLoaded());

    QString children = QStringLiteral("<根>");
    for (int i = 0; i < 200000; ++i)
        children += QStringLiteral("文字<子/>");
    const ProjectDocument doc = parsed(children + QStringLiteral("</根>"));
    ASSERT_TRUE(doc.isLoaded());
    EXPECT_EQ(doc.childCount(QStringLiteral("@1")), 200000);
    // Each "文字" is two characters, and the texts between the children are joined into one, so the
    // root's text is 2 * 200000 long.
    EXPECT_EQ(doc.text(QStringLiteral("@1"))->size(), 2 * 200000);
}

TEST(Loader, BrokenGbkBytesDoNotBreakTheMarkup)
{
    // A lone lead byte before "<" must not swallow the tag, and is saved as it was.
    ProjectDocument doc;
    // The lone 0x81 lead byte is followed by "<". It becomes invalidByteCharacter(0x81) instead of
    // pairing with "<", and saving writes the same byte back.
    ASSERT_TRUE(doc.loadFromBytes(QByteArray("<r>\x81</r>")));
    EXPECT_EQ(doc.text(QStringLiteral("@1")), QString(velunar::text::invalidByteCharacter(0x81)));
    EXPECT_TRUE(doc.toBytes().endsWith("\r\n<r>\x81</r>"));
}
