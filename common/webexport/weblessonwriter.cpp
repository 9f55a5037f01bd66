/*
 * Turns a lesson into the JSON object the browser player reads, wraps it as lesson.js, writes the
 * index page that loads it, and maps the font faces projects name to CSS family lists. lessonData
 * walks the pages by number: componentData handles each component and resourcesData each page's
 * attached files. Every file reference goes through the caller's Links callbacks, and pathValue
 * writes a reference that got no link as JSON null. lessonScript serialises the finished object,
 * and indexHtml only escapes the title, so the two can be called in either order.
 */
#include "webexport/weblessonwriter.h"

#include "document/attachedresources.h"
#include "document/lessoncomponent.h"
#include "document/lessonpage.h"
#include "text/textvalues.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velunar::webexport {

namespace {

using document::ComponentKind;
using document::ComponentProperty;
using document::LessonComponent;

// The stage every page is made for; the browser scales it to its window.
constexpr int stageWidth = 1024;
constexpr int stageHeight = 768;

// The text a box holds in place of a file name; hasFile treats it like an empty text, so such a
// box is never given a link.
const QString noFile = QStringLiteral("无");

// One row of the face table: any name in faces, matched without letter case, selects this row;
// fallback gives the families appended after it, in output order, and generic closes the list.
struct FaceFallback {
    QStringList faces; // as projects name them (compared without letter case)
    QStringList fallback;
    const char *generic;
};

// Faces of the same style on Windows, macOS and Linux. Of the free faces, Noto comes first: it
// has real bold weights, and browsers on Linux do not draw a synthetic bold for the others.
const QList<FaceFallback> &faceFallbacks()
{
    // A function-local static, built once on the first call; the first row whose faces match wins,
    // so a name listed in two rows would take the earlier one.
    static const QList<FaceFallback> table{
        {{QStringLiteral("宋体"), QStringLiteral("新宋体"), QStringLiteral("SimSun"),
          QStringLiteral("NSimSun"), QStringLiteral("华文宋体"), QStringLiteral("STSong")},
         {QStringLiteral("SimSun"), QStringLiteral("Songti SC"),
          QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN")},
         "serif"},
        {{QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("华文黑体"),
          QStringLiteral("STHeiti")},
         {QStringLiteral("SimHei"), QStringLiteral("Heiti SC"), QStringLiteral("Noto Sans CJK SC"),
          QStringLiteral("WenQuanYi Zen Hei")},
         "sans-serif"},
        {{QStringLiteral("楷体"), QStringLiteral("楷体_GB2312"), QStringLiteral("KaiTi"),
          QStringLiteral("KaiTi_GB2312"), QStringLiteral("华文楷体"), QStringLiteral("STKaiti")},
         {QStringLiteral("KaiTi"), QStringLiteral("Kaiti SC"), QStringLiteral("STKaiti"),
          QStringLiteral("AR PL UKai CN"), QStringLiteral("Noto Serif CJK SC")},
         "serif"},
        {{QStringLiteral("仿宋"), QStringLiteral("仿宋_GB2312"), QStringLiteral("FangSong"),
          QStringLiteral("FangSong_GB2312"), QStringLiteral("华文仿宋"),
          QStringLiteral("STFangsong")},
         {QStringLiteral("FangSong"), QStringLiteral("STFangsong"),
          QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN")},
         "serif"},
        {{QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
          QStringLiteral("微软雅黑 UI"), QStringLiteral("Microsoft YaHei UI")},
         {QStringLiteral("Microsoft YaHei"), QStringLiteral("PingFang SC"),
          QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")},
         "sans-serif"},
    };
    return table;
}

// A family name as a CSS string: quoted, with quotes and backslashes escaped and line ends
// dropped, so no face name can end the declaration.
QString cssString(const QString &name)
{
    // Example: a"b\c becomes "a\"b\\c", and a name with a line break inside loses the break.
    QString out = QStringLiteral("\"");
    for (const QChar c : name) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        // Raw line ends may not stand inside a CSS string, so they are dropped rather than
        // escaped.
        if (c == u'\n' || c == u'\r' || c == u'\f')
            continue;
        out += c;
    }
    return out + u'"';
}

// A missing property yields the fallback text as given. A present one is parsed by colourOf and
// colorFromValue, and name() writes it as "#rrggbb".
QString colour(const std::optional<QString> &value, const QString &fallback)
{
    if (!value)
        return fallback;
    return text::colorFromValue(LessonComponent::colourOf(*value)).name();
}

// A missing property yields the fallback; a present one is read by numberOf, whatever it holds.
int number(const std::optional<QString> &value, int fallback)
{
    return value ? LessonComponent::numberOf(*value) : fallback;
}

// A missing property counts as false.
bool flag(const std::optional<QString> &value)
{
    return value && text::isTrueText(*value);
}

bool hasFile(const QString &text)
{
    return !text.isEmpty() && text != noFile;
}

// Yields an empty path when the text names no file or the caller gave no file callback; pathValue
// turns that empty path into null.
QString linked(const WebLessonWriter::Links &links, MediaCategory category, const QString &text)
{
    if (!hasFile(text) || !links.file)
        return QString();
    return links.file(category, text);
}

// Keeps "no file" distinct in the data: an empty path is written as JSON null, never as "".
QJsonValue pathValue(const QString &path)
{
    return path.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(path);
}

// The face, size and styles come from shownFontText. The face also feeds cssFontFamilies, so the
// data carries both the face as stored and a list a browser can fall back through.
QJsonObject fontData(const QString &fontText)
{
    const text::FontText font = text::shownFontText(fontText);
    return QJsonObject{{QStringLiteral("face"), font.face},
                       {QStringLiteral("families"), WebLessonWriter::cssFontFamilies(font.face)},
                       {QStringLiteral("size"), font.size},
                       {QStringLiteral("bold"), font.bold},
                       {QStringLiteral("italic"), font.italic},
                       {QStringLiteral("underline"), font.underline},
                       {QStringLiteral("strike"), font.strikeOut}};
}

// Each listed kind gets its own name; any other value of the enum yields an empty string.
QString kindName(ComponentKind kind)
{
    switch (kind) {
    case ComponentKind::TextBox:
        return QStringLiteral("text");
    case ComponentKind::PictureBox:
        return QStringLiteral("picture");
    case ComponentKind::VideoBox:
        return QStringLiteral("video");
    case ComponentKind::MusicBox:
        return QStringLiteral("music");
    case ComponentKind::AnimationBox:
        return QStringLiteral("animation");
    }
    return QString();
}

// page is used only to ask for an animation box's video. The common fields are written first, and
// each kind then adds its own.
std::optional<QJsonObject> componentData(const LessonComponent &component, int page,
                                         const WebLessonWriter::Links &links)
{
    // A component without its place cannot be shown; the player stops at it, the web page
    // leaves it out and shows the rest.
    const std::optional<QRect> geometry = component.geometry();
    if (!geometry)
        return std::nullopt;
    // Shorthand for reading one stored property; each read yields nullopt when the property is
    // absent.
    const auto value = [&component](ComponentProperty property) {
        return component.value(property);
    };
    QJsonObject data{{QStringLiteral("kind"), kindName(component.kind())},
                     {QStringLiteral("name"), component.name()},
                     {QStringLiteral("number"), component.number()},
                     {QStringLiteral("left"), geometry->x()},
                     {QStringLiteral("top"), geometry->y()},
                     {QStringLiteral("width"), geometry->width()},
                     {QStringLiteral("height"), geometry->height()}};
    // For media boxes the component's text is the file it names; for a text box it is the text
    // shown.
    const QString file = component.text();
    switch (component.kind()) {
    case ComponentKind::TextBox: {
        // Tokens become line ends first, and CRLF is then folded to LF, so the player gets a
        // single line-end form.
        QString shown = text::tokensToLineEnds(file);
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        data[QStringLiteral("text")] = shown;
        // A box without a font property is parsed from an empty font text.
        data[QStringLiteral("font")] = fontData(value(ComponentProperty::Font).value_or(QString()));
        data[QStringLiteral("align")] = number(value(ComponentProperty::Alignment), 0);
        data[QStringLiteral("multiLine")] = flag(value(ComponentProperty::MultiLine));
        // Text without a stored colour is black.
        data[QStringLiteral("colour")] =
            colour(value(ComponentProperty::TextColour), QStringLiteral("#000000"));
        break;
    }
    case ComponentKind::PictureBox:
        data[QStringLiteral("src")] = pathValue(linked(links, MediaCategory::Picture, file));
        data[QStringLiteral("border")] = number(value(ComponentProperty::Border), 0);
        // A picture box without a stored background is white; a video box, below, is black.
        data[QStringLiteral("background")] =
            colour(value(ComponentProperty::BackgroundColour), QStringLiteral("#ffffff"));
        data[QStringLiteral("display")] = number(value(ComponentProperty::DisplayMode), 0);
        data[QStringLiteral("animate")] = flag(value(ComponentProperty::Animate));
        break;
    case ComponentKind::VideoBox:
        data[QStringLiteral("src")] = pathValue(linked(links, MediaCategory::Video, file));
        data[QStringLiteral("border")] = number(value(ComponentProperty::Border), 0);
        data[QStringLiteral("background")] =
            colour(value(ComponentProperty::BackgroundColour), QStringLiteral("#000000"));
        break;
    case ComponentKind::MusicBox:
        data[QStringLiteral("src")] = pathValue(linked(links, MediaCategory::Music, file));
        // True only when the stored play mode equals this exact text; a missing or different mode
        // means no auto play.
        data[QStringLiteral("autoPlay")] =
            value(ComponentProperty::PlayMode).value_or(QString()) == QStringLiteral("自动播放");
        // Kept as stored: the player truncates the number and keeps it modulo 256.
        data[QStringLiteral("repeat")] = value(ComponentProperty::PlayCount).value_or(QString());
        data[QStringLiteral("global")] = flag(value(ComponentProperty::GlobalPlay));
        break;
    case ComponentKind::AnimationBox:
        data[QStringLiteral("swf")] = pathValue(linked(links, MediaCategory::Animation, file));
        // The video is asked for only when the box names a file and the caller gave the callback;
        // otherwise the field is null.
        data[QStringLiteral("video")] = pathValue(hasFile(file) && links.animationVideo
                                                      ? links.animationVideo(page, component.name())
                                                      : QString());
        break;
    }
    return data;
}

// The page's title is the text of its component named 文本框1; a page without one gets an empty
// title. simplified() joins lines and collapses blanks, so "Lesson\n  one" becomes "Lesson one".
QString pageTitle(const document::LessonPage &page)
{
    const LessonComponent *first = page.component(QStringLiteral("文本框1"));
    if (!first)
        return QString();
    return text::tokensToLineEnds(first->text()).simplified();
}

// A page without attached resources yields an empty array, as does one whose category lists are
// all empty.
QJsonArray resourcesData(const document::LessonPage &page, const WebLessonWriter::Links &links)
{
    QJsonArray list;
    const document::AttachedResources *resources = page.resources();
    if (!resources)
        return list;
    // Built once. The word is both the key the entries are stored under and the "category" value
    // written out, and the table's order is the output order.
    static const QList<std::pair<QString, MediaCategory>> categories{
        {QStringLiteral("视频"), MediaCategory::Video},
        {QStringLiteral("音乐"), MediaCategory::Music},
        {QStringLiteral("动画"), MediaCategory::Animation},
        {QStringLiteral("图片"), MediaCategory::Picture},
        {QStringLiteral("文档"), MediaCategory::Document}};
    // The window lists them by category in this order, each list in the order added.
    for (const auto &[word, category] : categories) {
        for (const QString &entry : resources->entries(word)) {
            // "name" is only the file name of the stored entry, for display; "src" is the linked
            // export path, or null when the file did not make it.
            list.append(
                QJsonObject{{QStringLiteral("category"), word},
                            {QStringLiteral("name"), text::fileNameOfPath(entry)},
                            {QStringLiteral("src"), pathValue(linked(links, category, entry))}});
        }
    }
    return list;
}

} // namespace

// Pages are numbered from 1 to childCount. A number with no page is skipped, so each written page
// keeps its own number, even when gaps appear.
QJsonObject WebLessonWriter::lessonData(const document::Lesson &lesson, const Links &links,
                                        const Settings &settings)
{
    QJsonArray pages;
    // An empty lesson yields no pages and, below, an empty name; the stage size and settings are
    // written all the same.
    if (!lesson.isEmpty()) {
        for (int n = 1; n <= lesson.childCount(); ++n) {
            const document::LessonPage *page = lesson.page(n);
            if (!page)
                continue;
            QJsonArray components;
            for (const LessonComponent *component : page->components()) {
                // A component without a geometry comes back empty and is left out; the rest of the
                // page is still written.
                if (const auto data = componentData(*component, n, links))
                    components.append(*data);
            }
            // An empty background stays null without calling the file callback; any other
            // background is linked as a picture.
            const QString background = page->background();
            pages.append(
                QJsonObject{{QStringLiteral("number"), n},
                            {QStringLiteral("title"), pageTitle(*page)},
                            {QStringLiteral("background"),
                             pathValue(background.isEmpty()
                                           ? QString()
                                           : linked(links, MediaCategory::Picture, background))},
                            {QStringLiteral("components"), components},
                            {QStringLiteral("resources"), resourcesData(*page, links)}});
        }
    }
    return QJsonObject{{QStringLiteral("name"), lesson.isEmpty() ? QString() : lesson.name()},
                       {QStringLiteral("width"), stageWidth},
                       {QStringLiteral("height"), stageHeight},
                       {QStringLiteral("scorm"), settings.scorm},
                       {QStringLiteral("ruffle"), pathValue(settings.ruffleScript)},
                       {QStringLiteral("pages"), pages}};
}

QByteArray WebLessonWriter::lessonScript(const QJsonObject &data)
{
    // Compact output keeps lesson.js small; all escaping below happens on the UTF-8 bytes toJson
    // returns.
    QByteArray json = QJsonDocument(data).toJson(QJsonDocument::Compact);
    // Inside a string "<" may stand as \u003c; outside strings JSON has no "<". Line and
    // paragraph separators are escaped for older script engines that end a string at them.
    json.replace("<", "\\u003c");
    // toJson writes UTF-8, so the two separators are matched as their three-byte encodings and
    // replaced with JSON escapes that mean the same characters.
    json.replace("\xE2\x80\xA8", "\\u2028");
    json.replace("\xE2\x80\xA9", "\\u2029");
    // Assigning to a global lets a plain script tag load the data without any fetch.
    return "window.VELUNAR_LESSON = " + json + ";\n";
}

QByteArray WebLessonWriter::indexHtml(const QString &title)
{
    // lesson.js is listed before the player script; scripts without async or defer run in order,
    // so the global is set when the player runs.
    const QString page =
        QStringLiteral("<!DOCTYPE html>\n"
                       "<html lang=\"zh-CN\">\n"
                       "<head>\n"
                       "<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<title>%1</title>\n"
                       "<link rel=\"stylesheet\" href=\"velunar-player.css\">\n"
                       "</head>\n"
                       "<body>\n"
                       "<div id=\"velunar-player\"></div>\n"
                       "<noscript>请允许浏览器运行脚本以显示本课件。</noscript>\n"
                       "<script src=\"lesson.js\"></script>\n"
                       "<script src=\"velunar-player.js\"></script>\n"
                       "</body>\n"
                       "</html>\n");
    return page.arg(htmlEscaped(title)).toUtf8();
}

// Example: "SimSun" matches the first row; the fallback equal to it is skipped, giving "SimSun",
// "Songti SC", "Noto Serif CJK SC", "AR PL UMing CN", serif.
QString WebLessonWriter::cssFontFamilies(const QString &face)
{
    const QString trimmed = face.trimmed();
    QStringList families;
    // An empty or blank face adds no family. It matches no row either, so the result is just
    // sans-serif.
    if (!trimmed.isEmpty())
        families << cssString(trimmed);
    const char *generic = "sans-serif";
    for (const FaceFallback &entry : faceFallbacks()) {
        // Matching ignores letter case but not blanks, which is why the face is trimmed first.
        if (!entry.faces.contains(trimmed, Qt::CaseInsensitive))
            continue;
        for (const QString &fallback : entry.fallback) {
            if (fallback.compare(trimmed, Qt::CaseInsensitive) != 0)
                families << cssString(fallback);
        }
        generic = entry.generic;
        break;
    }
    // The generic family is a CSS keyword and is written without quotes.
    families << QString::fromLatin1(generic);
    return families.join(QStringLiteral(", "));
}

// Example: a<b & "c" becomes a&lt;b &amp; &quot;c&quot;; every other character passes through
// unchanged.
QString WebLessonWriter::htmlEscaped(const QString &text)
{
    QString out;
    // The reserve is only a lower bound, since every escape lengthens the output.
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'\'':
            out += QStringLiteral("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace velunar::webexport
