#pragma once

#include "document/lesson.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace velunar::webexport {

// The kinds of files a lesson names, as the web export sorts them.
enum class MediaCategory { Picture, Video, Music, Animation, Document };

// The lesson's data for the browser and the page that loads it. Pure: everything it needs comes
// in as arguments, and it touches no file.
//
// The lesson goes into the page as data only: the player script puts every text into the page
// with textContent, so no text of the lesson can become markup or script; the one text written
// into HTML, the title, is escaped here.
class WebLessonWriter {
public:
    struct Links {
        // The path inside the export ("media/图1.jpg") of a file that a page names by `text`;
        // empty when the file did not make it into the export.
        std::function<QString(MediaCategory, const QString &text)> file;
        // The video made of animation box `component` on page `page`; empty when there is none.
        std::function<QString(int page, const QString &component)> animationVideo;
    };

    struct Settings {
        bool scorm = false;
        // The Ruffle script inside the export ("ruffle/ruffle.js"); empty when it is not there.
        QString ruffleScript;
    };

    // The lesson as one JSON object: its name, the stage size and the pages in number order,
    // each with its background, title (the text of its 文本框1, as in the page directory),
    // components in stored order and attached resources.
    static QJsonObject lessonData(const document::Lesson &lesson, const Links &links,
                                  const Settings &settings);
    // lesson.js: "window.VELUNAR_LESSON = {...};", so the lesson loads from file:// without a
    // server. "<" is written as \u003c so the data cannot end a script element it is put in.
    static QByteArray lessonScript(const QJsonObject &data);
    // index.html with the escaped title.
    static QByteArray indexHtml(const QString &title);

    // A CSS font-family list for a face a project names: the face itself, then faces of the
    // same style on Windows, macOS and Linux, then the generic family ("宋体" → "宋体", SimSun,
    // "Songti SC", "Noto Serif CJK SC", serif).
    static QString cssFontFamilies(const QString &face);
    // Text put between tags or into a quoted attribute: & < > " ' escaped.
    static QString htmlEscaped(const QString &text);
};

} // namespace velunar::webexport
