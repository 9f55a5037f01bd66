// The typed lesson model: read from the project document and written back unchanged; pages,
// components and attached resources by name.

#include "document/lesson.h"
#include "document/lessonio.h"
#include "document_helper.h"

#include <QDirIterator>

#include <gtest/gtest.h>

using namespace velunar::document;
using namespace velunar::document::testing;

namespace {

QByteArray throughLesson(const ProjectDocument &doc)
{
    return LessonIO::toBytes(LessonIO::read(doc));
}

// A page with what the editor does not know: an attribute of the page, an attribute of a
// component, an element among the components, a list the resources do not have, a second
// "附加资源", a root child that is not a page and escapes in stored forms of every kind.
const QString unknownParts =
    declaration +
    QStringLiteral(
        "\r\n<课件 作者=\"甲\">#背景2"
        "\r\n\t<页面1 顺序=\"1\" 备注=\"&quot;旧&quote;\">#背景1"
        "\r\n\t\t<说明 种类=\"x\">不是组件</说明>"
        "\r\n\t\t<图片框2 左边=\"10\" 透明=\"真\" 顶边=\"20\" 宽度=\"30\" 高度=\"40\" 边框=\"0\" "
        "背景颜色=\"0\" 显示方式=\"1\" 播放动画=\"假\">C:\\a&amp;b.jpg</图片框2>"
        "\r\n\t\t<附加资源>3"
        "\r\n\t\t\t<音乐>a.mp3;;b.mp3</音乐>"
        "\r\n\t\t\t<幻灯>c.ppt</幻灯>"
        "\r\n\t\t</附加资源>"
        "\r\n\t\t<文本框1 左边=\"1\" 顶边=\"2\" 宽度=\"3\" 高度=\"4\">&lt;b&gt;</文本框1>"
        "\r\n\t\t<附加资源>9</附加资源>"
        "\r\n\t</页面1>"
        "\r\n\t<页面2>"
        "\r\n\t\t<文本框01 左边=\"0\"/>"
        "\r\n\t</页面2>"
        "\r\n\t<封面>x</封面>"
        "\r\n</课件>");

} // namespace

TEST(Lesson, EveryProjectFixtureGoesThroughTheModelUnchanged)
{
    int checked = 0;
    QDirIterator it(QStringLiteral(VELUNAR_FIXTURES), {QStringLiteral("*.epm")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        ProjectDocument doc;
        ASSERT_TRUE(doc.load(path));
        Lesson lesson;
        ASSERT_TRUE(LessonIO::load(path, lesson));
        EXPECT_EQ(LessonIO::toBytes(lesson), doc.toBytes());
        ++checked;
    }
    EXPECT_GE(checked, 3);
    // The editor's own files come back byte for byte.
    Lesson sample;
    ASSERT_TRUE(LessonIO::load(fixturePath(QStringLiteral("sample.epm")), sample));
    EXPECT_EQ(LessonIO::toBytes(sample), readFile(fixturePath(QStringLiteral("sample.epm"))));
}

TEST(Lesson, UnknownAttributesAndElementsAreKeptWhereTheyWere)
{
    const ProjectDocument doc = parsed(unknownParts);
    ASSERT_TRUE(doc.isLoaded());
    Lesson lesson = LessonIO::read(doc);
    EXPECT_EQ(LessonIO::toBytes(lesson), gbk(unknownParts));

    // Edits through the model touch only what they change.
    LessonPage *page = lesson.page(1);
    ASSERT_NE(page, nullptr);
    page->component(QStringLiteral("图片框2"))->setGeometry(QRect(11, 20, 30, 40));
    page->resources()->add(QStringLiteral("音乐"), QStringLiteral("c.mp3"));
    QString expected = unknownParts;
    expected.replace(QStringLiteral("左边=\"10\""), QStringLiteral("左边=\"11\""));
    expected.replace(QStringLiteral("a.mp3;;b.mp3</音乐>"),
                     QStringLiteral("a.mp3;;b.mp3;c.mp3</音乐>"));
    expected.replace(QStringLiteral("<附加资源>3"), QStringLiteral("<附加资源>4"));
    EXPECT_EQ(LessonIO::toBytes(lesson), gbk(expected));
}

TEST(Lesson, PagesComponentsAndResourcesByName)
{
    const Lesson lesson = LessonIO::read(parsed(unknownParts));
    EXPECT_EQ(lesson.name(), QStringLiteral("课件"));
    EXPECT_EQ(lesson.defaultBackground(), QStringLiteral("#背景2"));
    EXPECT_EQ(lesson.childCount(), 3); // two pages and 封面
    EXPECT_EQ(lesson.page(3), nullptr);

    const LessonPage *page = lesson.page(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->number(), 1);
    EXPECT_EQ(page->order(), QStringLiteral("1"));
    EXPECT_EQ(page->background(), QStringLiteral("#背景1"));
    EXPECT_EQ(
        page->childNames(),
        QStringList({QStringLiteral("说明"), QStringLiteral("图片框2"), QStringLiteral("附加资源"),
                     QStringLiteral("文本框1"), QStringLiteral("附加资源")}));
    const QList<const LessonComponent *> components = page->components();
    ASSERT_EQ(components.size(), 2);
    EXPECT_EQ(components[0]->kind(), ComponentKind::PictureBox);
    EXPECT_EQ(components[0]->number(), 2);
    EXPECT_EQ(components[0]->text(), QStringLiteral("C:\\a&b.jpg"));
    EXPECT_EQ(components[0]->geometry(), QRect(10, 20, 30, 40));
    EXPECT_EQ(components[0]->value(ComponentProperty::DisplayMode), QStringLiteral("1"));
    EXPECT_EQ(components[0]->attributes().at(1),
              std::make_pair(QStringLiteral("透明"), QStringLiteral("真")));
    EXPECT_EQ(components[1]->text(), QStringLiteral("<b>"));
    EXPECT_EQ(page->nextNumber(ComponentKind::PictureBox), 1);
    EXPECT_EQ(page->nextNumber(ComponentKind::TextBox), 2);

    // The first 附加资源 is the page's; empty entries are skipped when listed.
    ASSERT_NE(page->resources(), nullptr);
    EXPECT_EQ(page->resources()->count(), 3);
    EXPECT_EQ(page->resources()->entries(QStringLiteral("音乐")),
              QStringList({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));
    EXPECT_FALSE(page->resources()->listText(QStringLiteral("视频")));

    // 页面2 has no 顺序; "文本框01" is text box 1 under its own name.
    const LessonPage *second = lesson.page(2);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->order());
    EXPECT_EQ(second->components().value(0)->name(), QStringLiteral("文本框01"));
    EXPECT_EQ(second->components().value(0)->number(), 1);
    EXPECT_FALSE(second->components().value(0)->geometry());
}

TEST(Lesson, PageNumberingFollowsTheNames)
{
    Lesson lesson(QStringLiteral("新项目1"));
    lesson.appendPage(LessonPage(1, QStringLiteral("#背景1")));
    lesson.appendPage(LessonPage(2, QStringLiteral("#背景1")));
    // Inserting before page 1: the others are renamed, the new page goes last.
    ASSERT_TRUE(lesson.renumberPage(2, 3));
    ASSERT_TRUE(lesson.renumberPage(1, 2));
    lesson.appendPage(LessonPage(1, QStringLiteral("#背景5")));
    QStringList names;
    for (const LessonPage *page : lesson.pages())
        names.append(page->name() + u'=' + page->order().value_or(QString()));
    EXPECT_EQ(names, QStringList({QStringLiteral("页面2=2"), QStringLiteral("页面3=3"),
                                  QStringLiteral("页面1=1")}));
    EXPECT_EQ(lesson.page(1)->background(), QStringLiteral("#背景5"));

    const auto taken = lesson.takePage(2);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->first, 0);
    EXPECT_EQ(lesson.page(2), nullptr);
    EXPECT_EQ(lesson.childCount(), 2);
    // Names that are not the editor's form of a page name are no pages.
    EXPECT_EQ(LessonPage::numberOfName(QStringLiteral("页面07")), 0);
    EXPECT_EQ(LessonPage::numberOfName(QStringLiteral("页面0")), 0);
    EXPECT_EQ(LessonPage::numberOfName(QStringLiteral("页面12")), 12);
}

TEST(Lesson, AttachedResourcesAddAndRemoveEntries)
{
    AttachedResources resources;
    EXPECT_EQ(resources.count(), 0);
    resources.add(QStringLiteral("音乐"), QStringLiteral("a;b"));
    resources.add(QStringLiteral("音乐"), QStringLiteral("c"));
    resources.add(QStringLiteral("视频"), QStringLiteral("v"));
    EXPECT_EQ(resources.listText(QStringLiteral("音乐")), QStringLiteral("a;b;c"));
    EXPECT_EQ(resources.count(), 3);
    resources.remove(QStringLiteral("音乐"), QStringLiteral("b"));
    EXPECT_EQ(resources.listText(QStringLiteral("音乐")), QStringLiteral("a;c"));
    resources.remove(QStringLiteral("视频"), QStringLiteral("v"));
    // The emptied list stays; the next entry starts it again without an empty first piece.
    EXPECT_EQ(resources.listText(QStringLiteral("视频")), QString());
    resources.add(QStringLiteral("视频"), QStringLiteral("w"));
    EXPECT_EQ(resources.listText(QStringLiteral("视频")), QStringLiteral("w"));
    EXPECT_EQ(resources.count(), 2);
}

TEST(Lesson, CopiesAreIndependent)
{
    Lesson lesson = LessonIO::read(parsed(unknownParts));
    const QByteArray before = LessonIO::toBytes(lesson);
    Lesson copy = lesson;
    copy.page(1)->setBackground(QStringLiteral("x"));
    copy.page(1)->component(QStringLiteral("文本框1"))->setText(QStringLiteral("y"));
    EXPECT_EQ(LessonIO::toBytes(lesson), before);
    EXPECT_NE(LessonIO::toBytes(copy), before);
    EXPECT_EQ(throughLesson(LessonIO::write(copy)), LessonIO::toBytes(copy));
}
