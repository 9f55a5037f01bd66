// The on-disk form: exact bytes written, what loading keeps and drops, round trips.

#include "document_helper.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velunar::document;
using namespace velunar::document::testing;

namespace {

// The line-break marker: the cases below expect it stored exactly as given, neither escaped nor
// turned into a line break, and kept when it sits between other text.
const QString token = QStringLiteral("★○换行●☆");

} // namespace

// Expects GBK bytes, CRLF before each element, one tab per depth, attributes in the order added,
// empty elements self-closed, text right after the opening tag, and the closing tag on its own
// line once an element has children.
TEST(DiskForm, NewProjectBytes)
{
    ProjectDocument doc;
    ASSERT_TRUE(doc.newDocument(QStringLiteral("新项目1")));
    // A new document is just the declaration and a self-closed root element named by the argument.
    EXPECT_EQ(doc.toBytes(), gbk(declaration + QStringLiteral("\r\n<新项目1/>")));

    // "@1" addresses the root; the paths below add child names joined by '/'.
    ASSERT_TRUE(doc.setText(QStringLiteral("@1"), QStringLiteral("#背景1")));
    ASSERT_TRUE(
        doc.insertChild(QStringLiteral("@1"), QStringLiteral("页面1"), QStringLiteral("#背景1")));
    ASSERT_TRUE(
        doc.addAttribute(QStringLiteral("@1/页面1"), QStringLiteral("顺序"), QStringLiteral("1")));
    ASSERT_TRUE(doc.insertChild(QStringLiteral("@1/页面1"), QStringLiteral("文本框1"),
                                QStringLiteral("编辑课件页面标题")));
    ASSERT_TRUE(doc.addAttribute(QStringLiteral("@1/页面1/文本框1"), QStringLiteral("对齐方式"),
                                 QStringLiteral("1")));
    ASSERT_TRUE(doc.addAttribute(QStringLiteral("@1/页面1/文本框1"), QStringLiteral("允许多行"),
                                 QStringLiteral("假")));
    // A child given empty text is written self-closed, as <附加资源/>.
    ASSERT_TRUE(doc.insertChild(QStringLiteral("@1/页面1"), QStringLiteral("附加资源"), {}));

    const QString expected =
        declaration + QStringLiteral("\r\n<新项目1>#背景1"
                                     "\r\n\t<页面1 顺序=\"1\">#背景1"
                                     "\r\n\t\t<文本框1 对齐方式=\"1\" "
                                     "允许多行=\"假\">编辑课件页面标题</文本框1>"
                                     "\r\n\t\t<附加资源/>"
                                     "\r\n\t</页面1>"
                                     "\r\n</新项目1>");
    EXPECT_EQ(doc.toBytes(), gbk(expected));
}

// Each special character must be stored as its entity in element text and attribute values alike,
// and read back as the plain character; a double quote is stored as "&quote;", and a plain text
// that looks like an entity keeps it by escaping its ampersand.
TEST(DiskForm, StoringAndReadingBackEveryEscape)
{
    struct Case {
        QString plain;
        QString stored;
    } cases[] = {
        {QStringLiteral("他说\"好\""), QStringLiteral("他说&quote;好&quote;")},
        {QStringLiteral("a&b"), QStringLiteral("a&amp;b")},
        {QStringLiteral("it's"), QStringLiteral("it&apos;s")},
        {QStringLiteral("1<2>0"), QStringLiteral("1&lt;2&gt;0")},
        {QStringLiteral("&quote;"), QStringLiteral("&amp;quote;")},
        {QStringLiteral("第一行") + token + QStringLiteral("第二行"),
         QStringLiteral("第一行") + token + QStringLiteral("第二行")},
    };
    for (const Case &c : cases) {
        ProjectDocument doc;
        doc.newDocument(QStringLiteral("根"));
        ASSERT_TRUE(doc.insertChild(QStringLiteral("@1"), QStringLiteral("文本框1"), c.plain));
        ASSERT_TRUE(doc.addAttribute(QStringLiteral("@1/文本框1"), QStringLiteral("值"), c.plain));
        const QString expected = declaration + QStringLiteral("\r\n<根>\r\n\t<文本框1 值=\"") +
                                 c.stored + QStringLiteral("\">") + c.stored +
                                 QStringLiteral("</文本框1>\r\n</根>");
        const QByteArray bytes = doc.toBytes();
        EXPECT_EQ(bytes, gbk(expected)) << c.plain.toStdString();

        ProjectDocument reread;
        ASSERT_TRUE(reread.loadFromBytes(bytes));
        EXPECT_EQ(reread.text(QStringLiteral("@1/文本框1")), c.plain);
        EXPECT_EQ(reread.attribute(QStringLiteral("@1/文本框1"), QStringLiteral("值")), c.plain);
    }
}

// Only &quote;, &amp;, &apos;, &lt; and &gt; are decoded; any other ampersand sequence, including
// &quot;, &nbsp; and numeric references, stays literal. Decoding is one pass: "&amp;lt;" gives
// "&lt;", not "<", and an unknown "&x" does not stop the "&lt;" after it from decoding.
TEST(DiskForm, DecodesOnlyItsOwnFiveEntities)
{
    struct Case {
        QString stored;
        QString plain;
    } cases[] = {
        {QStringLiteral("&quot;x&quot;"), QStringLiteral("&quot;x&quot;")},
        {QStringLiteral("&quote;&amp;&apos;&lt;&gt;"), QStringLiteral("\"&'<>")},
        {QStringLiteral("&nbsp;&#34;&unknown"), QStringLiteral("&nbsp;&#34;&unknown")},
        {QStringLiteral("a & b"), QStringLiteral("a & b")},
        {QStringLiteral("&amp;lt;"), QStringLiteral("&lt;")},
        {QStringLiteral("&x&lt;"), QStringLiteral("&x<")},
        {QStringLiteral("&"), QStringLiteral("&")},
    };
    for (const Case &c : cases) {
        const QString file = declaration + QStringLiteral("\r\n<根 值=\"") + c.stored +
                             QStringLiteral("\">") + c.stored + QStringLiteral("</根>");
        ProjectDocument doc;
        ASSERT_TRUE(doc.loadFromBytes(gbk(file))) << c.stored.toStdString();
        EXPECT_EQ(doc.text(QStringLiteral("@1")), c.plain) << c.stored.toStdString();
        EXPECT_EQ(doc.attribute(QStringLiteral("@1"), QStringLiteral("值")), c.plain);
        // The stored form is kept as read.
        EXPECT_EQ(doc.toBytes(), gbk(file)) << c.stored.toStdString();
    }
}

// The editor's sample fixture must load and save back to exactly its own bytes.
TEST(DiskForm, EditorFileSurvivesLoadAndSaveByteForByte)
{
    const QByteArray original = readFile(fixturePath(QStringLiteral("sample.epm")));
    ASSERT_FALSE(original.isEmpty());
    ProjectDocument doc;
    ASSERT_TRUE(doc.loadFromBytes(original)) << doc.errorString().toStdString();
    EXPECT_EQ(doc.toBytes(), original);

    // The text holds the line-break marker and characters the file stores as entities, returned
    // decoded.
    EXPECT_EQ(doc.text(QStringLiteral("@1/页面1/文本框2")),
              QStringLiteral("第一行") + token +
                  QStringLiteral("他说：\"你好\" & '再见' 1 < 2 > 0"));
    EXPECT_EQ(doc.text(QStringLiteral("@1/页面1/图片框1")),
              QStringLiteral("D:\\课件\\图片\\校园.jpg"));
    // An element with no text returns an empty string.
    EXPECT_EQ(doc.text(QStringLiteral("@1/页面1/附加资源/文档")), QString());
}

// A document built in memory, with escaped characters and one page without text, must save, reload
// and save again to the same bytes.
TEST(DiskForm, SaveReloadSaveIsByteIdentical)
{
    ProjectDocument doc;
    doc.newDocument(QStringLiteral("新项目2"));
    doc.setText(QStringLiteral("@1"), QStringLiteral("#背景3"));
    for (int page = 1; page <= 3; ++page) {
        const QString name = QStringLiteral("页面%1").arg(page);
        doc.insertChild(QStringLiteral("@1"), name,
                        page == 2 ? QString() : QStringLiteral("#背景3"));
        doc.addAttribute(QStringLiteral("@1/") + name, QStringLiteral("顺序"),
                         QString::number(page));
        doc.insertChild(QStringLiteral("@1/") + name, QStringLiteral("文本框1"),
                        QStringLiteral("标题 \"%1\" <&> 'x'").arg(page));
        doc.addAttribute(QStringLiteral("@1/%1/文本框1").arg(name), QStringLiteral("字体"),
                         QStringLiteral("宋体,18,假,假,假,假"));
    }
    const QByteArray first = doc.toBytes();
    ProjectDocument reread;
    ASSERT_TRUE(reread.loadFromBytes(first));
    EXPECT_EQ(reread.toBytes(), first);
}

// In memory the text is kept as set; after a save and reload, leading and trailing spaces, tabs,
// CR and LF are dropped, blanks inside the text stay, and all-blank text becomes empty.
TEST(DiskForm, BlanksAroundTextAreDroppedOnLoad)
{
    struct Case {
        QString text;
        QString afterReload;
    } cases[] = {
        {QStringLiteral("  \t开头有空白"), QStringLiteral("开头有空白")},
        {QStringLiteral("末尾有空白 \r\n"), QStringLiteral("末尾有空白")},
        {QStringLiteral("中间 \t 空白"), QStringLiteral("中间 \t 空白")},
        {QStringLiteral(" \r\n\t "), QString()},
        {QStringLiteral("一") + token + QStringLiteral("二"),
         QStringLiteral("一") + token + QStringLiteral("二")},
    };
    for (const Case &c : cases) {
        ProjectDocument doc;
        doc.newDocument(QStringLiteral("根"));
        doc.insertChild(QStringLiteral("@1"), QStringLiteral("文本框1"), c.text);
        EXPECT_EQ(doc.text(QStringLiteral("@1/文本框1")), c.text);
        ProjectDocument reread;
        ASSERT_TRUE(reread.loadFromBytes(doc.toBytes()));
        EXPECT_EQ(reread.text(QStringLiteral("@1/文本框1")), c.afterReload) << c.text.toStdString();
    }
}

// A hand-written standard XML file loads: &quot; and &nbsp; stay literal, an attribute with angle
// brackets is kept, and CDATA becomes plain text; saving then writes the editor's form.
TEST(DiskForm, HandEditedMarkupLoadsAndSavesInTheEditorsForm)
{
    ProjectDocument doc;
    ASSERT_TRUE(doc.load(fixturePath(QStringLiteral("markup.epm"))))
        << doc.errorString().toStdString();
    EXPECT_EQ(doc.rootName(), QStringLiteral("课件"));
    EXPECT_EQ(doc.text(QStringLiteral("@1")), QStringLiteral("#背景2"));
    EXPECT_EQ(doc.childNames(QStringLiteral("@1/页面1")),
              QStringList({QStringLiteral("文本框1"), QStringLiteral("文本框2"),
                           QStringLiteral("图片框1")}));
    EXPECT_EQ(doc.attribute(QStringLiteral("@1/页面1"), QStringLiteral("说明")),
              QStringLiteral("a<b>c"));
    EXPECT_EQ(doc.text(QStringLiteral("@1/页面1/文本框1")),
              QStringLiteral("&quot;标准&quot; &nbsp; \"本格式\""));
    // CDATA content is plain text, taken verbatim with its blanks.
    EXPECT_EQ(doc.text(QStringLiteral("@1/页面1/文本框2")),
              QStringLiteral(" <不是标签> & \"引号\" "));

    // Per this expected form, plain double quotes become &quote;, the CDATA's brackets and
    // ampersand become entities, while the literal &quot;, &nbsp; and the attribute's angle
    // brackets appear unescaped.
    const QString expected =
        declaration +
        QStringLiteral("\r\n<课件>#背景2"
                       "\r\n\t<页面1 顺序=\"1\" 说明=\"a<b>c\">"
                       "\r\n\t\t<文本框1 字体=\"宋体,18,假,假,假,假\">"
                       "&quot;标准&quot; &nbsp; &quote;本格式&quote;</文本框1>"
                       "\r\n\t\t<文本框2> &lt;不是标签&gt; &amp; &quote;引号&quote; </文本框2>"
                       "\r\n\t\t<图片框1/>"
                       "\r\n\t</页面1>"
                       "\r\n</课件>");
    const QByteArray saved = doc.toBytes();
    EXPECT_EQ(saved, gbk(expected));
    ProjectDocument reread;
    ASSERT_TRUE(reread.loadFromBytes(saved));
    // Reading the saved file back yields the same attribute value.
    EXPECT_EQ(reread.attribute(QStringLiteral("@1/页面1"), QStringLiteral("说明")),
              QStringLiteral("a<b>c"));
}

// Supplementary-plane characters must be written in their GB18030 four-byte form rather than
// replaced with '?', in text and attribute values, and read back unchanged.
TEST(DiskForm, CharactersOutsideCodePage936SurviveInGb18030Form)
{
    const QString rare = QStringLiteral("吉的异体\U00020BB7与表情\U0001F600");
    ProjectDocument doc;
    doc.newDocument(QStringLiteral("根"));
    doc.insertChild(QStringLiteral("@1"), QStringLiteral("文本框1"), rare);
    doc.addAttribute(QStringLiteral("@1/文本框1"), QStringLiteral("字体"),
                     QStringLiteral("\U00020BB7体,18,假,假,假,假"));
    const QByteArray bytes = doc.toBytes();
    EXPECT_TRUE(bytes.contains(QByteArray("\x95\x34\xb2\x35"))); // U+20BB7 in GB18030
    EXPECT_EQ(bytes.count('?'), 2);                              // the declaration's own

    ProjectDocument reread;
    ASSERT_TRUE(reread.loadFromBytes(bytes));
    EXPECT_EQ(reread.text(QStringLiteral("@1/文本框1")), rare);
    EXPECT_EQ(reread.attribute(QStringLiteral("@1/文本框1"), QStringLiteral("字体")),
              QStringLiteral("\U00020BB7体,18,假,假,假,假"));

    // The fixture holds one written by another tool.
    ProjectDocument sample;
    ASSERT_TRUE(sample.load(fixturePath(QStringLiteral("sample.epm"))));
    // The sample fixture already holds such a character, so loading must decode four-byte forms
    // too.
    EXPECT_EQ(sample.text(QStringLiteral("@1/页面2/文本框1")),
              QStringLiteral("吉字的异体：\U00020BB7"));
}

// Every sequence of rawByteCases, in element names, texts and attribute values, must come back
// unchanged after a load and a save.
TEST(DiskForm, RareAndInvalidBytesSurviveLoadAndSaveUnchanged)
{
    const QByteArray file = rawBytesProject();
    ProjectDocument doc;
    ASSERT_TRUE(doc.loadFromBytes(file)) << doc.errorString().toStdString();
    ASSERT_EQ(doc.childCount(QStringLiteral("@1/页面1")), int(std::size(rawByteCases)));
    // Its four-byte forms make the saved file name the code page it is in; the rest stays.
    QByteArray saved = file;
    saved.replace(toGbk(declaration), toGbk(gb18030Declaration));
    EXPECT_EQ(doc.toBytes(), saved);
    // "@2" addresses the second child by position; its two bytes A2 E3 read back as the euro sign.
    EXPECT_EQ(doc.text(QStringLiteral("@1/页面1/@2")), QStringLiteral("€"));

    // A text changed in the editor keeps the bytes of the ones left alone.
    ASSERT_TRUE(doc.setText(QStringLiteral("@1/页面1/@1"), QStringLiteral("新")));
    ProjectDocument reread;
    ASSERT_TRUE(reread.loadFromBytes(doc.toBytes()));
    // Starts at 2 because the first child's text was replaced; the index minus one picks the
    // matching entry of rawByteCases.
    for (int i = 2; i <= int(std::size(rawByteCases)); ++i) {
        SCOPED_TRACE(rawByteCases[i - 1].what);
        const QString path = QStringLiteral("@1/页面1/@%1").arg(i);
        // Converting the reread text back to GBK must give the original bytes, including the
        // sequences that are no character.
        EXPECT_EQ(toGbk(*reread.text(path)), rawByteCases[i - 1].bytes);
        EXPECT_EQ(toGbk(*reread.attribute(path, QStringLiteral("字体"))),
                  rawByteCases[i - 1].bytes);
    }
}

namespace {

// What another program makes of a saved file: xmllint parses it by its declaration, iconv
// converts it from the code page the declaration names.
struct OutsideReading {
    // True only when xmllint ended normally with exit code 0 and wrote nothing to standard error,
    // so warnings count as a failure.
    bool xmllintParses = false;
    QString iconvText; // empty when iconv refused the bytes
};

// Needs xmllint and iconv to be runnable; one that cannot start leaves its field false or empty,
// which fails the test.
OutsideReading readOutside(const QString &path, const QString &codePage)
{
    OutsideReading reading;
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    reading.xmllintParses = xmllint.waitForFinished(30000) &&
                            xmllint.exitStatus() == QProcess::NormalExit &&
                            xmllint.exitCode() == 0 && xmllint.readAllStandardError().isEmpty();
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), codePage, QStringLiteral("-t"),
                                          QStringLiteral("UTF-8"), path});
    // Output is kept only when iconv exited normally with code 0.
    if (iconv.waitForFinished(30000) && iconv.exitStatus() == QProcess::NormalExit &&
        iconv.exitCode() == 0)
        reading.iconvText = QString::fromUtf8(iconv.readAllStandardOutput());
    return reading;
}

} // namespace

// A saved file declares gb2312 unless its text needs GB18030 forms, then GB18030; the body bytes
// are the same either way, and both outside programs must read the file by that declaration.
TEST(DiskForm, DeclarationNamesTheCodePageOtherProgramsNeed)
{
    struct Case {
        const char *what;
        QByteArray oldFile; // empty: a document made in memory with the text
        QString text;
        bool gb18030;
    } cases[] = {
        {"pure GBK", {}, QStringLiteral("第一课：认识汉字"), false},
        {"text outside GBK", {}, QStringLiteral("吉的异体\U00020BB7与表情\U0001F600"), true},
        {"euro sign, whose form is not GBK's", {}, QStringLiteral("价格€"), true},
        {"old file, gb2312 header, text outside GBK",
         toGbk(declaration + QStringLiteral("\r\n<旧课件>#背景1\r\n\t<页面1 顺序=\"1\">"
                                            "\r\n\t\t<文本框1>旧的\U00020BB7字</文本框1>"
                                            "\r\n\t</页面1>\r\n</旧课件>")),
         QStringLiteral("旧的\U00020BB7字"), true},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProjectDocument doc;
        // A case without old bytes builds the document in memory; otherwise an old file declared
        // gb2312 is loaded.
        if (c.oldFile.isEmpty()) {
            doc.newDocument(QStringLiteral("课件"));
            ASSERT_TRUE(doc.insertChild(QStringLiteral("@1"), QStringLiteral("页面1"), QString()));
            ASSERT_TRUE(
                doc.insertChild(QStringLiteral("@1/页面1"), QStringLiteral("文本框1"), c.text));
        } else {
            ASSERT_TRUE(doc.loadFromBytes(c.oldFile));
        }
        // The file name carries the case's description, with spaces and Chinese characters.
        const QString path = dir.filePath(QStringLiteral("课件 %1.epm").arg(c.what));
        ASSERT_TRUE(doc.save(path));
        const QByteArray saved = readFile(path);

        // The text's bytes are the same either way; only the declaration differs.
        const QString usual = declaration;
        const QString named = c.gb18030 ? gb18030Declaration : declaration;
        ASSERT_TRUE(saved.startsWith(toGbk(named))) << saved.left(60).toStdString();
        // The bytes after whichever declaration was written.
        const QByteArray body = saved.mid(toGbk(named).size());
        if (c.oldFile.isEmpty()) {
            EXPECT_EQ(body, toGbk(QStringLiteral("\r\n<课件>\r\n\t<页面1>\r\n\t\t<文本框1>") +
                                  c.text + QStringLiteral("</文本框1>\r\n\t</页面1>\r\n</课件>")));
        } else {
            // An old file keeps its body byte for byte; only its declaration is replaced.
            EXPECT_EQ(body, c.oldFile.mid(toGbk(usual).size()));
        }

        ProjectDocument reread;
        ASSERT_TRUE(reread.load(path));
        EXPECT_EQ(reread.text(QStringLiteral("@1/页面1/文本框1")), c.text);
        const OutsideReading outside =
            readOutside(path, c.gb18030 ? QStringLiteral("GB18030") : QStringLiteral("GBK"));
        EXPECT_TRUE(outside.xmllintParses);
        EXPECT_TRUE(outside.iconvText.contains(c.text)) << outside.iconvText.toStdString();
    }
}
