// The document operations: addressing and the success and failure rule of each one.

#include "document_helper.h"

#include <gtest/gtest.h>

using namespace velunar::document;
using namespace velunar::document::testing;

namespace {

// 新项目1 with 页面1 (文本框1, 图片框1, 附加资源/视频) and 页面2 (empty).
ProjectDocument twoPages()
{
    // The tests below rely on this shape: the root text is #背景1, 页面1 has three children in the
    // order shown, and 页面2 is self-closing with none.
    return parsed(declaration + QStringLiteral("\r\n<新项目1>#背景1"
                                               "\r\n\t<页面1 顺序=\"1\">#背景1"
                                               "\r\n\t\t<文本框1 左边=\"1\">标题</文本框1>"
                                               "\r\n\t\t<图片框1>无</图片框1>"
                                               "\r\n\t\t<附加资源>1"
                                               "\r\n\t\t\t<视频>a.avi</视频>"
                                               "\r\n\t\t</附加资源>"
                                               "\r\n\t</页面1>"
                                               "\r\n\t<页面2 顺序=\"2\"/>"
                                               "\r\n</新项目1>"));
}

} // namespace

// "@n" selects the n-th child counting from 1, and leading zeros are accepted. A name segment
// matches the element's name, and the root can be reached either way. An empty element gives an
// empty string, while a path that selects nothing gives no value. That covers an empty path, a
// second root, @0, an index past the end or too large to hold, an empty segment, a trailing slash,
// a step below a leaf and a name with a space.
TEST(Operations, PathsSelectByNumberOrName)
{
    const ProjectDocument doc = twoPages();
    ASSERT_TRUE(doc.isLoaded());
    struct Case {
        QString path;
        std::optional<QString> text;
    } cases[] = {
        {QStringLiteral("@1"), QStringLiteral("#背景1")},
        {QStringLiteral("新项目1"), QStringLiteral("#背景1")},
        {QStringLiteral("@01"), QStringLiteral("#背景1")},
        {QStringLiteral("@1/页面1/文本框1"), QStringLiteral("标题")},
        {QStringLiteral("新项目1/@1/@2"), QStringLiteral("无")},
        {QStringLiteral("@1/页面1/@3/视频"), QStringLiteral("a.avi")},
        {QStringLiteral("@1/@2"), QString()},
        // Paths that select nothing.
        {QString(), std::nullopt},
        {QStringLiteral("@2"), std::nullopt},
        {QStringLiteral("@0"), std::nullopt},
        {QStringLiteral("根"), std::nullopt},
        {QStringLiteral("@1/页面7"), std::nullopt},
        {QStringLiteral("@1/@3"), std::nullopt},
        {QStringLiteral("@1/@0"), std::nullopt},
        {QStringLiteral("@1/@99999999999999999999"), std::nullopt},
        {QStringLiteral("@1/页面1/"), std::nullopt},
        {QStringLiteral("@1//页面1"), std::nullopt},
        {QStringLiteral("@1/页面1/文本框1/@1"), std::nullopt},
        {QStringLiteral("@1/页面 1"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(doc.text(c.path), c.text) << c.path.toStdString();

    // Every operation fails on a path that selects nothing, and changes nothing.
    ProjectDocument copy = doc;
    const QString missing = QStringLiteral("@1/页面3");
    // childCount and attribute return optionals, so EXPECT_FALSE checks that they hold no value.
    EXPECT_FALSE(copy.childCount(missing));
    EXPECT_FALSE(copy.attribute(missing, QStringLiteral("顺序")));
    EXPECT_FALSE(copy.setText(missing, QStringLiteral("x")));
    EXPECT_FALSE(copy.addAttribute(missing, QStringLiteral("顺序"), QStringLiteral("3")));
    EXPECT_FALSE(copy.setAttribute(missing, QStringLiteral("顺序"), QStringLiteral("3")));
    EXPECT_FALSE(copy.insertChild(missing, QStringLiteral("文本框1"), QString()));
    EXPECT_FALSE(copy.deleteElement(missing));
    EXPECT_FALSE(copy.renameElement(missing, QStringLiteral("页面4")));
    EXPECT_EQ(copy.toBytes(), doc.toBytes());
}

// Two children share the name 项: the name segment gives the first in document order, and @2
// reaches the second. The stored name a&amp;b is matched and listed in its plain form a&b.
TEST(Operations, NameSegmentsSelectTheFirstMatch)
{
    const ProjectDocument doc =
        parsed(QStringLiteral("<根><项 n=\"1\"/><项 n=\"2\"/><a&amp;b>x</a&amp;b></根>"));
    EXPECT_EQ(doc.attribute(QStringLiteral("@1/项"), QStringLiteral("n")), QStringLiteral("1"));
    EXPECT_EQ(doc.attribute(QStringLiteral("@1/@2"), QStringLiteral("n")), QStringLiteral("2"));
    // Names are matched in their plain form.
    EXPECT_EQ(doc.text(QStringLiteral("@1/a&b")), QStringLiteral("x"));
    EXPECT_EQ(doc.childNames(QStringLiteral("@1")).last(), QStringLiteral("a&b"));
}

// 页面2 exists but has no children, and childNames still reports false through ok, the same as for
// the missing 页面9. Only childCount tells the two apart: 0 for one, no value for the other.
TEST(Operations, ChildCountAndNames)
{
    const ProjectDocument doc = twoPages();
    struct Case {
        QString path;
        std::optional<int> count;
        QStringList names;
        bool ok;
    } cases[] = {
        {QStringLiteral("@1"), 2, {QStringLiteral("页面1"), QStringLiteral("页面2")}, true},
        {QStringLiteral("@1/页面1"),
         3,
         {QStringLiteral("文本框1"), QStringLiteral("图片框1"), QStringLiteral("附加资源")},
         true},
        {QStringLiteral("@1/页面2"), 0, {}, false},
        {QStringLiteral("@1/页面9"), std::nullopt, {}, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(doc.childCount(c.path), c.count) << c.path.toStdString();
        // ok starts as the opposite of the expected value, so the check passes only if childNames
        // writes to it.
        bool ok = !c.ok;
        EXPECT_EQ(doc.childNames(c.path, &ok), c.names) << c.path.toStdString();
        EXPECT_EQ(ok, c.ok) << c.path.toStdString();
    }
}

// addAttribute fails on a name that is already present, and setAttribute fails on one that is
// absent. Each failure leaves the element as it was.
TEST(Operations, AddRefusesAnExistingAttributeAndSetRefusesAMissingOne)
{
    ProjectDocument doc = twoPages();
    const QString box = QStringLiteral("@1/页面1/文本框1");
    EXPECT_FALSE(doc.addAttribute(box, QStringLiteral("左边"), QStringLiteral("99")));
    EXPECT_EQ(doc.attribute(box, QStringLiteral("左边")), QStringLiteral("1"));
    EXPECT_FALSE(doc.setAttribute(box, QStringLiteral("顶边"), QStringLiteral("5")));
    EXPECT_FALSE(doc.attribute(box, QStringLiteral("顶边")));

    EXPECT_TRUE(doc.addAttribute(box, QStringLiteral("顶边"), QStringLiteral("5")));
    // The value holds double quotes. The expected bytes below show them saved as &quote;, with 左边
    // still first and the added 顶边 after it.
    EXPECT_TRUE(doc.setAttribute(box, QStringLiteral("左边"), QStringLiteral("\"7\"")));
    EXPECT_EQ(doc.attribute(box, QStringLiteral("左边")), QStringLiteral("\"7\""));
    // Order of addition is kept; setting keeps the position.
    EXPECT_TRUE(doc.toBytes().contains(
        gbk(QStringLiteral("<文本框1 左边=\"&quote;7&quote;\" 顶边=\"5\">标题</文本框1>"))));
}

// An element keeps its text and attributes together; texts and values of every length, around
// the point where a stored length needs a second character, survive every operation and a save
// and reload, and changing one of them leaves the others as they were.
TEST(Operations, TextsAndValuesOfAnyLengthStayApart)
{
    const QString box = QStringLiteral("@1/页面1/文本框1");
    // The lengths 0x7FFF, 0x8000 and 0x10001 sit on both sides of the length at which the stored
    // form needs a second character. 70000 lies beyond them.
    for (const qsizetype length : {qsizetype(0), qsizetype(1), qsizetype(0x7FFF), qsizetype(0x8000),
                                   qsizetype(0x10001), qsizetype(70000)}) {
        SCOPED_TRACE(length);
        const QString long1(length, QChar(u'甲'));
        // long2 ends in a double quote, so every value built from it also needs escaping when
        // saved.
        const QString long2 = QString(length, QChar(u'b')) + u'"';
        ProjectDocument doc = twoPages();
        // At length 0 the attribute name is just "名", and 宽度 and 左边 receive empty values.
        ASSERT_TRUE(doc.addAttribute(box, long1 + u'名', long2));
        ASSERT_TRUE(doc.addAttribute(box, QStringLiteral("宽度"), long1));
        ASSERT_TRUE(doc.setText(box, long2));
        ASSERT_TRUE(doc.setAttribute(box, QStringLiteral("左边"), long1));
        ASSERT_TRUE(doc.setText(QStringLiteral("@1/页面1/图片框1"), long1));

        ProjectDocument reloaded;
        ASSERT_TRUE(reloaded.loadFromBytes(doc.toBytes()));
        for (const ProjectDocument *d : {&doc, &reloaded}) {
            EXPECT_EQ(d->attribute(box, QStringLiteral("左边")), long1);
            EXPECT_EQ(d->attribute(box, long1 + u'名'), long2);
            EXPECT_EQ(d->attribute(box, QStringLiteral("宽度")), long1);
            EXPECT_EQ(d->text(box), long2);
            EXPECT_EQ(d->text(QStringLiteral("@1/页面1/图片框1")), long1);
            // 顺序 on the page checks that writing the box and its sibling changed nothing on the
            // parent.
            EXPECT_EQ(d->attribute(QStringLiteral("@1/页面1"), QStringLiteral("顺序")),
                      QStringLiteral("1"));
        }
        // A save of the reloaded document gives the same bytes, so load and save are stable at
        // every length.
        EXPECT_EQ(reloaded.toBytes(), doc.toBytes());
    }
}

TEST(Operations, InsertedChildrenGoLast)
{
    // Inserting a page before page 1 of a two-page project: the old pages are renamed and
    // the new 页面1 is appended.
    ProjectDocument doc = twoPages();
    // The pages are renamed from the highest down, so a new name is never already taken. Renaming
    // 页面1 first would leave two 页面2, and a name path would then select only the first of them.
    ASSERT_TRUE(doc.renameElement(QStringLiteral("@1/页面2"), QStringLiteral("页面3")));
    ASSERT_TRUE(
        doc.setAttribute(QStringLiteral("@1/页面3"), QStringLiteral("顺序"), QStringLiteral("3")));
    ASSERT_TRUE(doc.renameElement(QStringLiteral("@1/页面1"), QStringLiteral("页面2")));
    ASSERT_TRUE(
        doc.setAttribute(QStringLiteral("@1/页面2"), QStringLiteral("顺序"), QStringLiteral("2")));
    ASSERT_TRUE(
        doc.insertChild(QStringLiteral("@1"), QStringLiteral("页面1"), QStringLiteral("#背景1")));
    ASSERT_TRUE(
        doc.addAttribute(QStringLiteral("@1/页面1"), QStringLiteral("顺序"), QStringLiteral("1")));
    EXPECT_EQ(
        doc.childNames(QStringLiteral("@1")),
        QStringList({QStringLiteral("页面2"), QStringLiteral("页面3"), QStringLiteral("页面1")}));
    // insertChild appends, so the new 页面1 is the third child and @3 reaches it.
    EXPECT_EQ(doc.attribute(QStringLiteral("@1/@3"), QStringLiteral("顺序")), QStringLiteral("1"));
    // A rename keeps the subtree: 文本框1 is now reached under the new name 页面2.
    EXPECT_EQ(doc.text(QStringLiteral("@1/页面2/文本框1")), QStringLiteral("标题"));
}

TEST(Operations, DeleteRemovesTheSubtree)
{
    ProjectDocument doc = twoPages();
    // Deleting 附加资源 also removes its child 视频, and 页面1 goes from three children to two.
    ASSERT_TRUE(doc.deleteElement(QStringLiteral("@1/页面1/附加资源")));
    EXPECT_FALSE(doc.text(QStringLiteral("@1/页面1/附加资源/视频")));
    EXPECT_EQ(doc.childCount(QStringLiteral("@1/页面1")), 2);
    ASSERT_TRUE(doc.deleteElement(QStringLiteral("@1/@1")));
    EXPECT_EQ(doc.childNames(QStringLiteral("@1")), QStringList{QStringLiteral("页面2")});
    // @1/@1 was 页面1, so a second delete by that name finds nothing and fails.
    EXPECT_FALSE(doc.deleteElement(QStringLiteral("@1/页面1")));
}

TEST(Operations, NewDocumentAndCloseReplaceTheTree)
{
    ProjectDocument doc = twoPages();
    EXPECT_EQ(doc.rootName(), QStringLiteral("新项目1"));
    // newDocument replaces the whole tree with a bare root whose text is an empty string rather
    // than no value.
    ASSERT_TRUE(doc.newDocument(QStringLiteral("新项目2")));
    EXPECT_EQ(doc.rootName(), QStringLiteral("新项目2"));
    EXPECT_EQ(doc.text(QStringLiteral("@1")), QString());
    EXPECT_EQ(doc.childCount(QStringLiteral("新项目2")), 0);

    // After close there is no tree: lookups give no value, edits fail, toBytes is empty and
    // rootName is an empty string.
    doc.close();
    EXPECT_FALSE(doc.isLoaded());
    EXPECT_FALSE(doc.text(QStringLiteral("@1")));
    EXPECT_FALSE(doc.insertChild(QStringLiteral("@1"), QStringLiteral("页面1"), QString()));
    EXPECT_TRUE(doc.toBytes().isEmpty());
    EXPECT_EQ(doc.rootName(), QString());
}

// Changes to the copy must not reach the original. The checks then cover copy assignment, and show
// that a moved-to document keeps the edited content.
TEST(Operations, CopiesAreIndependent)
{
    const ProjectDocument original = twoPages();
    ProjectDocument copy = original;
    ASSERT_TRUE(copy.setText(QStringLiteral("@1/页面1/图片框1"), QStringLiteral("b.jpg")));
    ASSERT_TRUE(copy.deleteElement(QStringLiteral("@1/页面2")));
    EXPECT_EQ(original.text(QStringLiteral("@1/页面1/图片框1")), QStringLiteral("无"));
    EXPECT_EQ(original.childCount(QStringLiteral("@1")), 2);

    ProjectDocument assigned;
    assigned = copy;
    EXPECT_EQ(assigned.toBytes(), copy.toBytes());
    ProjectDocument moved = std::move(assigned);
    EXPECT_EQ(moved.text(QStringLiteral("@1/页面1/图片框1")), QStringLiteral("b.jpg"));
}
