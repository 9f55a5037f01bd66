/*
 * Tests the web export of a lesson at two levels: WebLessonWriter turns a Lesson into a JSON data
 * object, a script that assigns it and an index page, and WebExporter runs the whole export into a
 * folder, copying and converting media. WebExporter reaches media conversion only through a
 * WebMediaConverter, so FakeConverter below stands in for it, writing small marker files whose
 * contents the tests read back. Each fixture test builds the same lesson from files made in a
 * temporary folder. The tests check that tricky texts survive as data, that names become web safe
 * and unique, and that cancellation or refusal leaves nothing behind.
 */
#include "courseware/resourcearchive.h"
#include "document/lesson.h"
#include "document/lessoncomponent.h"
#include "document/lessonpage.h"
#include "webexport/scormmanifest.h"
#include "webexport/webexporter.h"
#include "webexport/weblessonwriter.h"
#include "webexport/websafename.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace velunar;
using document::ComponentKind;
using document::ComponentProperty;
using document::Lesson;
using document::LessonComponent;
using document::LessonPage;
using webexport::MediaCategory;
using webexport::WebExporter;
using webexport::WebLessonWriter;

namespace {

// The texts and names that must pass unchanged: blanks, quotes, "&", "<", Chinese, markup.
const QStringList trickyTexts = {
    QStringLiteral("普通 文字"),
    QStringLiteral("他说：\"你好\" & '再见'"),
    QStringLiteral("1 < 2 > 0 </script><script>alert(1)</script>"),
    QStringLiteral("<img src=x onerror=alert(1)>"),
    QStringLiteral("行一\n行二\u2028分隔"),
};

// Builds a text box whose x position grows with its number, so boxes stay apart; the font text is
// passed through as given so each test can choose how many comma-separated fields it has.
LessonComponent textBox(int number, const QString &text, const QString &font)
{
    LessonComponent c(ComponentKind::TextBox, number, text);
    c.setGeometry(QRect(10 * number, 20, 300, 40));
    c.setValue(ComponentProperty::Alignment, QStringLiteral("1"));
    c.setValue(ComponentProperty::MultiLine, QStringLiteral("真"));
    c.setValue(ComponentProperty::TextColour, QStringLiteral("255"));
    c.setValue(ComponentProperty::Font, font);
    return c;
}

// Gives the box a 160 by 120 place; the exporter test expects this size back from the animation
// encoder as "160x120".
LessonComponent fileBox(ComponentKind kind, int number, const QString &file)
{
    LessonComponent c(kind, number, file);
    c.setGeometry(QRect(100, 100, 160, 120));
    return c;
}

// Reverses lessonScript: strips the assignment prefix and the two trailing characters, then parses
// the rest, reporting a parse error as a test failure rather than aborting.
QJsonObject parseScript(const QByteArray &script)
{
    const QByteArray prefix = "window.VELUNAR_LESSON = ";
    EXPECT_TRUE(script.startsWith(prefix));
    QByteArray json = script.mid(prefix.size());
    json.chop(2); // ";\n"
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

// An unreadable or missing file yields an empty array, which the tests treat as "not written".
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first, so callers can write into nested paths such as "a/pic.png"
// inside a fresh folder.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Feeds each tricky text in as lesson title, box text and file name, and checks it returns
// unchanged after a round trip through the script, while the page keeps markup out of its title.
TEST(WebLessonWriter, TextsAndNamesPassAsDataAndNeverAsMarkup)
{
    for (const QString &text : trickyTexts) {
        SCOPED_TRACE(text.toStdString());
        Lesson lesson(text);
        // The background path holds a drive letter, backslashes, quotes, "&" and "<" to show that
        // paths go through the link function untouched.
        LessonPage page(1, QStringLiteral("D:\\课件\\背景 \"1\" & <2>.jpg"));
        page.appendComponent(textBox(1, text, QStringLiteral("宋体,26,真,假,真,真")));
        page.appendComponent(fileBox(ComponentKind::PictureBox, 1, text + QStringLiteral(".png")));
        lesson.appendPage(page);

        WebLessonWriter::Links links;
        // Returning the name without any cleanup makes every raw character reach the JSON.
        links.file = [](MediaCategory, const QString &file) {
            return QStringLiteral("media/") + file; // names as they come, the worst case
        };
        const QJsonObject data = WebLessonWriter::lessonData(lesson, links, {});
        const QByteArray script = WebLessonWriter::lessonScript(data);
        // With no "<" in the script, an embedded "</script>" cannot close the element early, so
        // the characters must be escaped inside the JSON strings.
        EXPECT_FALSE(script.contains('<')) << "a '<' could end a script element";
        const QJsonObject back = parseScript(script);
        EXPECT_EQ(back, data);
        const QJsonObject first = back["pages"][0].toObject();
        // The page title is the text with its whitespace simplified, so the line break and the
        // separator in the last case become single blanks.
        EXPECT_EQ(first["title"].toString(), text.simplified());
        const QJsonObject box = first["components"][0].toObject();
        // Box text keeps its line breaks; only a CRLF pair would be reduced to a newline.
        EXPECT_EQ(box["text"].toString(), QString(text).replace(QStringLiteral("\r\n"), "\n"));
        EXPECT_EQ(first["components"][1]["src"].toString(), "media/" + text + ".png");
        EXPECT_EQ(first["background"].toString(),
                  QStringLiteral("media/D:\\课件\\背景 \"1\" & <2>.jpg"));

        const QString html = QString::fromUtf8(WebLessonWriter::indexHtml(text));
        // Adding 7 skips the length of "<title>" itself so the slice holds only the title text.
        const qsizetype start = html.indexOf(QStringLiteral("<title>")) + 7;
        const QString title = html.mid(start, html.indexOf(QStringLiteral("</title>")) - start);
        EXPECT_FALSE(title.contains(u'<') || title.contains(u'>') || title.contains(u'"'));
        // Exactly two script elements are expected, so a title like "<script>" must not add one.
        EXPECT_EQ(html.count(QStringLiteral("<script")), 2);
    }
}

// Checks the mapping of each component kind into JSON fields, with SCORM on and an animation
// player path set.
TEST(WebLessonWriter, ComponentsKeepWhatThePlayerShows)
{
    Lesson lesson(QStringLiteral("课件"));
    LessonPage page(1, QStringLiteral("#背景3"));
    page.appendComponent(
        textBox(1, QStringLiteral("甲★○换行●☆乙"), QStringLiteral("楷体,20,假,真,假,真")));
    page.appendComponent(textBox(2, QStringLiteral("x"), QStringLiteral("Arial,12")));
    LessonComponent music = fileBox(ComponentKind::MusicBox, 2, QStringLiteral("/m/a.mp3"));
    music.setValue(ComponentProperty::PlayMode, QStringLiteral("自动播放"));
    music.setValue(ComponentProperty::PlayCount, QStringLiteral("257"));
    music.setValue(ComponentProperty::GlobalPlay, QStringLiteral("真"));
    page.appendComponent(music);
    page.appendComponent(fileBox(ComponentKind::VideoBox, 1, QStringLiteral("无")));
    page.appendComponent(fileBox(ComponentKind::AnimationBox, 1, QStringLiteral("/a/m.swf")));
    // This box gets no geometry, and the writer is expected to drop it, leaving five of the six
    // components.
    LessonComponent placeless(ComponentKind::PictureBox, 9, QStringLiteral("/p.png"));
    page.appendComponent(placeless);
    // Two attachments are added, the second pointing at a file the link function below refuses.
    page.ensureResources().add(QStringLiteral("文档"), QStringLiteral("C:\\讲义\\一 & 二.doc"));
    page.ensureResources().add(QStringLiteral("视频"), QStringLiteral("/v/missing.avi"));
    lesson.appendPage(page);

    WebLessonWriter::Links links;
    links.file = [](MediaCategory category, const QString &file) {
        if (file.contains(QStringLiteral("missing")))
            return QString();
        // The link encodes the category number and the last five characters of the name, so
        // "/a/m.swf" gives "3-m.swf" and "#背景3", only four characters long, gives "0-#背景3".
        return QStringLiteral("media/%1-%2").arg(int(category)).arg(file.right(5));
    };
    // Encodes page number and box name so the test can see which box the video link was asked for.
    links.animationVideo = [](int page, const QString &box) {
        return QStringLiteral("media/%1-%2.mp4").arg(page).arg(box);
    };
    const QJsonObject data =
        WebLessonWriter::lessonData(lesson, links, {true, QStringLiteral("ruffle/ruffle.js")});
    EXPECT_TRUE(data["scorm"].toBool());
    EXPECT_EQ(data["ruffle"].toString(), "ruffle/ruffle.js");
    const QJsonObject p = data["pages"][0].toObject();
    // Category 0 is what the writer passes for a page background.
    EXPECT_EQ(p["background"].toString(), "media/0-#背景3");
    // The marker sequence inside the text becomes a newline in the box text and a blank in the
    // page title.
    EXPECT_EQ(p["title"].toString(), "甲 乙");
    const QJsonArray c = p["components"].toArray();
    ASSERT_EQ(c.size(), 5) << "the picture box without a place is left out";
    EXPECT_EQ(c[0]["text"].toString(), "甲\n乙");
    // The colour number 255 is 0x0000FF with red in the low byte, so it comes out as "#ff0000".
    EXPECT_EQ(c[0]["colour"].toString(), "#ff0000");
    EXPECT_EQ(c[0]["align"].toInt(), 1);
    EXPECT_EQ(c[0]["font"]["size"].toInt(), 20);
    EXPECT_TRUE(c[0]["font"]["italic"].toBool());
    EXPECT_TRUE(c[0]["font"]["strike"].toBool());
    EXPECT_FALSE(c[0]["font"]["bold"].toBool());
    // "Arial,12" has only two fields; the size must still be read rather than the font being
    // rejected.
    EXPECT_EQ(c[1]["font"]["size"].toInt(), 12) << "a short font text keeps its fields";
    // The play count stays the string "257", not a number clamped to a byte.
    EXPECT_EQ(c[2]["repeat"].toString(), "257");
    EXPECT_TRUE(c[2]["autoPlay"].toBool());
    EXPECT_TRUE(c[2]["global"].toBool());
    // The name "无" is treated as no file, so the source is null rather than a link.
    EXPECT_TRUE(c[3]["src"].isNull()) << "无 names no file";
    // The animation box gets a video link from animationVideo for page 1 and its box name, besides
    // the swf link.
    EXPECT_EQ(c[4]["video"].toString(), "media/1-动画框1.mp4");
    EXPECT_EQ(c[4]["swf"].toString(), "media/3-m.swf");
    const QJsonArray resources = p["resources"].toArray();
    // The test expects the video attachment first and the document second; the link function
    // returned nothing for the missing video, so its src is null, and the document keeps only its
    // file name.
    ASSERT_EQ(resources.size(), 2);
    EXPECT_EQ(resources[0]["category"].toString(), "视频");
    EXPECT_TRUE(resources[0]["src"].isNull());
    EXPECT_EQ(resources[1]["name"].toString(), "一 & 二.doc");
}

// Each face maps to a quoted CSS font-family list: known Chinese faces get fallbacks ending in
// serif or sans-serif, an unknown face just gets sans-serif, and the last case shows quotes being
// backslash-escaped so a face name cannot inject CSS.
TEST(WebLessonWriter, ChineseFacesFallBackToTheirStyle)
{
    const struct {
        const char *face;
        const char *families;
    } cases[] = {
        {"宋体", R"("宋体", "SimSun", "Songti SC", "Noto Serif CJK SC", "AR PL UMing CN", serif)"},
        {"黑体",
         R"("黑体", "SimHei", "Heiti SC", "Noto Sans CJK SC", "WenQuanYi Zen Hei", sans-serif)"},
        {"楷体_GB2312",
         R"("楷体_GB2312", "KaiTi", "Kaiti SC", "STKaiti", "AR PL UKai CN", "Noto Serif CJK SC", serif)"},
        {"仿宋",
         R"("仿宋", "FangSong", "STFangsong", "Noto Serif CJK SC", "AR PL UMing CN", serif)"},
        {"微软雅黑",
         R"("微软雅黑", "Microsoft YaHei", "PingFang SC", "Noto Sans CJK SC", "WenQuanYi Zen Hei", sans-serif)"},
        {"SimSun", R"("SimSun", "Songti SC", "Noto Serif CJK SC", "AR PL UMing CN", serif)"},
        {"Arial", R"("Arial", sans-serif)"},
        {R"(A"; color: red; x: ")", R"("A\"; color: red; x: \"", sans-serif)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WebLessonWriter::cssFontFamilies(QString::fromUtf8(c.face)),
                  QString::fromUtf8(c.families));
}

// Blanks, quotes, "&", "<", "#", "?", "%", apostrophes and backslashes each become "_", a leading
// dot is replaced, an empty name becomes "file", and a character outside the basic plane is kept
// whole.
TEST(WebSafeFileName, NamesWorkInUrlsArchivesAndFileSystems)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"校园.jpg", "校园.jpg"},
        {"a b.png", "a_b.png"},
        {"图 \"引号\" & <尖>.png", "图__引号_____尖_.png"},
        {"it's #1 ?%.mp3", "it_s__1___.mp3"},
        {".hidden", "_hidden"},
        {"...", "file__"},
        {"a..", "a_"},
        {"a\\b.wav", "a_b.wav"},
        {"", "file"},
        {"𠮷.png", "𠮷.png"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(webexport::webSafeFileName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out))
            << c.in;
    // A 200-character stem is cut to limits::maxWebNameStem characters while the ".mp4" extension
    // is kept.
    const QString longName = QString(200, u'课') + QStringLiteral(".mp4");
    EXPECT_EQ(webexport::webSafeFileName(longName),
              QString(webexport::limits::maxWebNameStem, u'课') + QStringLiteral(".mp4"));
}

// Parses the manifest with a stream reader, so any unescaped "<", "&" or quote in the title or
// paths would show up as a reader error.
TEST(ScormManifest, ListsEveryFileOnceAsAnEscapedHrefUnderOneSco)
{
    const QStringList files = {QStringLiteral("index.html"), QStringLiteral("media/图 1 & <2>.png"),
                               QStringLiteral("media/a\"b'.mp3")};
    const QString title = QStringLiteral("课件 <1> & \"引号\"");
    const QByteArray xml = webexport::ScormManifest::write(QStringLiteral("M-1"), title, files);
    QXmlStreamReader reader(xml);
    QStringList hrefs, titles;
    int organizations = 0, scos = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QStringLiteral("organization"))
            ++organizations;
        else if (reader.name() == QStringLiteral("title"))
            titles << reader.readElementText();
        else if (reader.name() == QStringLiteral("resource")) {
            ++scos;
            // The single resource is the SCO and launches index.html.
            EXPECT_EQ(reader.attributes().value(QStringLiteral("adlcp:scormtype")),
                      QStringLiteral("sco"));
            EXPECT_EQ(reader.attributes().value(QStringLiteral("href")),
                      QStringLiteral("index.html"));
        } else if (reader.name() == QStringLiteral("file"))
            hrefs << reader.attributes().value(QStringLiteral("href")).toString();
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(organizations, 1);
    EXPECT_EQ(scos, 1);
    // The title appears in two title elements, both giving back the raw text once unescaped.
    EXPECT_EQ(titles, QStringList({title, title}));
    ASSERT_EQ(hrefs.size(), files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        // Hrefs must be percent-encoded: blanks, quotes and "<" never appear raw, yet decoding
        // gives back the exact path in the same order as the input list.
        EXPECT_FALSE(hrefs[i].contains(u' ') || hrefs[i].contains(u'"') || hrefs[i].contains(u'<'));
        EXPECT_EQ(QUrl::fromPercentEncoding(hrefs[i].toUtf8()), files[i]);
    }
}

namespace {

// Converts ".wma" to ".mp3" by writing a marker; a source whose name contains "broken" fails;
// animations become a text naming their size. onProgress runs at every progress report.
class FakeConverter : public webexport::WebMediaConverter {
public:
    // Lets a test act in the middle of a conversion, for example to cancel the export.
    std::function<void()> onProgress;
    int conversions = 0;

    // Only ".wma" files are planned for conversion to ".mp3"; a default Plan leaves every other
    // file as it is.
    Plan plan(const QString &path) const override
    {
        if (path.endsWith(QStringLiteral(".wma")))
            return {Plan::Action::Convert, QStringLiteral(".mp3")};
        return {};
    }
    // Counts each call so a refused export can be shown to have converted nothing.
    QString convert(const QString &src, const QString &dst, const Progress &progress) override
    {
        ++conversions;
        if (onProgress)
            onProgress();
        // Reports halfway progress first; a false answer means the export asked to stop, and the
        // converter returns an error text.
        if (!progress(0.5))
            return QStringLiteral("cancelled");
        // A source whose path contains "broken" fails with a message the result must then carry.
        if (src.contains(QStringLiteral("broken")))
            return QStringLiteral("坏文件");
        return writeAll(dst, "mp3 of " + src.toUtf8()) ? QString() : QStringLiteral("write");
    }
    // Writes the requested size as text so the test can check the box geometry reached the
    // encoder.
    QString encodeAnimation(const QString &swf, const QString &mp4, const QSize &size,
                            const Progress &progress) override
    {
        progress(1);
        return writeAll(mp4, QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toUtf8())
                   ? QString()
                   : QStringLiteral("write");
    }
};

class WebExporterTest : public ::testing::Test {
protected:
    // The source folder name holds a blank and Chinese, and two files share the name pic.png in
    // different folders to force a name clash.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        src = m_dir.path() + QStringLiteral("/源 文件");
        out = m_dir.path() + QStringLiteral("/输出");
        writeAll(src + "/a/pic.png", "A");
        writeAll(src + "/b/pic.png", "B");
        writeAll(src + "/曲 \"1\".wma", "W");
        writeAll(src + "/broken.wma", "X");
        writeAll(src + "/m.swf", "FWS");
    }

    // Page one uses the first picture as background too, adds a video path that does not exist and
    // the broken wma; page two uses a built-in background.
    Lesson lesson() const
    {
        Lesson l(QStringLiteral("我的 课件"));
        LessonPage one(1, src + "/a/pic.png");
        one.appendComponent(fileBox(ComponentKind::PictureBox, 1, src + "/a/pic.png"));
        one.appendComponent(fileBox(ComponentKind::PictureBox, 2, src + "/b/pic.png"));
        one.appendComponent(fileBox(ComponentKind::MusicBox, 1, src + "/曲 \"1\".wma"));
        one.appendComponent(fileBox(ComponentKind::MusicBox, 2, src + "/broken.wma"));
        one.appendComponent(
            fileBox(ComponentKind::VideoBox, 1, QStringLiteral("D:\\没有\\片.avi")));
        one.appendComponent(fileBox(ComponentKind::AnimationBox, 1, src + "/m.swf"));
        l.appendPage(one);
        l.appendPage(LessonPage(2, QStringLiteral("#背景4")));
        return l;
    }

    WebExporter exporter(bool scorm = false)
    {
        WebExporter::Sources sources;
        // Only built-in background 4 has data; any other number returns an empty array.
        sources.builtinBackground = [](int n) {
            return n == 4 ? QByteArray("JPEG4") : QByteArray();
        };
        // Every exporter shares the fixture converter, so calls it makes are visible to the tests.
        return WebExporter(converter, sources, {scorm, QString()});
    }

    QJsonObject exportedData() const { return parseScript(readAll(out + "/lesson.js")); }

    // What is left in the parent folder apart from the sources and the output.
    QStringList leftovers() const
    {
        QStringList names =
            QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        names.removeAll(QStringLiteral("源 文件"));
        names.removeAll(QStringLiteral("输出"));
        return names;
    }

    // The temporary folder is the parent of both source and output, so anything the export leaves
    // beside them shows up in leftovers.
    QTemporaryDir m_dir;
    QString src, out;
    FakeConverter converter;
};

} // namespace

// A missing file and a failed conversion are reported as problems, but the export still succeeds
// and opens index.html.
TEST_F(WebExporterTest, MissingAndFailingFilesAreNamedAndTheExportFinishes)
{
    WebExporter e = exporter();
    const WebExporter::Result r = e.run(lesson(), out);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QStringLiteral("D:\\没有\\片.avi")));
    EXPECT_TRUE(r.message.contains(src + "/broken.wma") && r.message.contains("坏文件"));
    EXPECT_EQ(r.problems.size(), 2);
    EXPECT_EQ(r.openPath, out + "/index.html");
    // No temporary files or folders may remain beside the output.
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(',').toStdString();

    const QJsonArray c = exportedData()["pages"][0]["components"].toArray();
    // Two files of one name stay two files; the background and picture 1 share one.
    EXPECT_EQ(c[0]["src"].toString(), "media/pic.png");
    EXPECT_EQ(c[1]["src"].toString(), "media/pic(2).png");
    EXPECT_EQ(exportedData()["pages"][0]["background"].toString(), "media/pic.png");
    EXPECT_EQ(readAll(out + "/media/pic(2).png"), "B");
    // The converted file takes the web-safe stem of the source with the planned ".mp3" extension.
    EXPECT_EQ(c[2]["src"].toString(), "media/曲__1_.mp3");
    EXPECT_EQ(readAll(out + "/media/曲__1_.mp3"), "mp3 of " + (src + "/曲 \"1\".wma").toUtf8());
    EXPECT_TRUE(c[3]["src"].isNull()) << "a failed conversion leaves the box without a file";
    EXPECT_FALSE(QFile::exists(out + "/media/broken.mp3"));
    EXPECT_TRUE(c[4]["src"].isNull());
    // The swf was encoded to a video at the box size 160x120.
    EXPECT_EQ(readAll(out + "/media/m.mp4"), "160x120");
    EXPECT_EQ(c[5]["video"].toString(), "media/m.mp4");
    // Built-in background 4 is written from the bytes returned by builtinBackground.
    EXPECT_EQ(exportedData()["pages"][1]["background"].toString(), "media/系统背景4.jpg");
    EXPECT_EQ(readAll(out + "/media/系统背景4.jpg"), "JPEG4");
    EXPECT_FALSE(readAll(out + "/velunar-player.js").isEmpty());
    EXPECT_FALSE(readAll(out + "/velunar-player.css").isEmpty());
    EXPECT_TRUE(readAll(out + "/index.html").contains("<title>我的 课件</title>"));
}

// A folder with content is refused before any conversion starts, and its files stay as they were.
TEST_F(WebExporterTest, ANonEmptyFolderIsRefusedAndLeftAsItWas)
{
    writeAll(out + "/mine.txt", "keep");
    WebExporter e = exporter();
    const WebExporter::Result r = e.run(lesson(), out);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains(out)) << r.message.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"mine.txt"});
    EXPECT_EQ(converter.conversions, 0);

    // An empty folder the author made for it is taken.
    QFile::remove(out + "/mine.txt");
    // Once the folder is empty, the same exporter can run again and uses it.
    EXPECT_TRUE(e.run(lesson(), out).ok);
    EXPECT_TRUE(QFile::exists(out + "/index.html"));
}

TEST_F(WebExporterTest, ACancelledExportLeavesNothingBehind)
{
    WebExporter e = exporter();
    // Cancels from inside the first conversion, so the export stops part way through.
    converter.onProgress = [&e] { e.cancel(); };
    const WebExporter::Result r = e.run(lesson(), out);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    // The output folder must not exist afterwards, and nothing may be left next to it.
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(',').toStdString();
}

// With SCORM on, the output folder holds a single zip named from the web-safe lesson title.
TEST_F(WebExporterTest, ScormPackageIsOneZipWithTheManifestAndTheLesson)
{
    WebExporter e = exporter(true);
    const WebExporter::Result r = e.run(lesson(), out);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"我的_课件.zip"});
    EXPECT_EQ(r.openPath, out + "/我的_课件.zip");
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(',').toStdString();
    const QString unpacked = m_dir.path() + "/unpacked";
    // Unpacks the zip to check that both the files and the manifest hrefs are there, each href
    // escaped as ScormManifest::href escapes it.
    ASSERT_TRUE(courseware::unpackResourceArchive(r.openPath, unpacked));
    const QByteArray manifest = readAll(unpacked + "/imsmanifest.xml");
    for (const QString &file :
         {QStringLiteral("index.html"), QStringLiteral("lesson.js"),
          QStringLiteral("media/pic(2).png"), QStringLiteral("media/曲__1_.mp3")}) {
        EXPECT_TRUE(QFile::exists(unpacked + "/" + file)) << file.toStdString();
        EXPECT_TRUE(
            manifest.contains("href=\"" + webexport::ScormManifest::href(file).toUtf8() + "\""))
            << file.toStdString();
    }
    EXPECT_TRUE(parseScript(readAll(unpacked + "/lesson.js"))["scorm"].toBool());
}
