#pragma once

#include "document/lesson.h"
#include "webexport/webmediaconverter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace velunar::webexport {

// Publishes a lesson as a web lesson: a new folder with index.html, the player script and its
// stylesheet, the lesson data as lesson.js and the files in media/ (pictures, videos and music
// in formats browsers play, a video of every animation box). With SCORM the same lesson goes
// into one ZIP with imsmanifest.xml, ready for a learning platform.
//
// Everything is made in a hidden folder beside the output folder and renamed into place at the
// end, so a cancelled or failed export leaves nothing behind. A file that is missing or cannot
// be converted does not stop the export: it is named in the final message.
//
// run() may be called on a worker thread; the progress handler is called from that thread, and
// cancel() may be called from any thread.
class WebExporter {
public:
    struct Sources {
        // The file a resource text of the project names (Windows paths, names relative to the
        // project's folder); the text itself when nothing better is known.
        std::function<QString(const QString &text)> locate;
        // Built-in background n (JPEG); empty for a number without one.
        std::function<QByteArray(int n)> builtinBackground;
    };

    struct Options {
        bool scorm = false;
        // Ruffle's files (ruffle.js and its WebAssembly); empty or missing: animations play
        // as their videos only.
        QString ruffleFolder;
    };

    struct Progress {
        int index = 0; // 1-based number of the file at hand
        int count = 0;
        QString file; // its name in the export
        double fraction = 0;
    };

    struct Result {
        bool ok = false;
        bool cancelled = false;
        // The success text (with the files that did not make it, when any) or the failure.
        QString message;
        // One line per file that is missing or failed.
        QStringList problems;
        // index.html, or the ZIP of a SCORM package.
        QString openPath;
    };

    WebExporter(WebMediaConverter &converter, Sources sources, Options options);

    void setProgressHandler(std::function<void(const Progress &)> handler);
    void cancel() { m_cancelled = true; }

    Result run(const document::Lesson &lesson, const QString &outputFolder);

    // Why a folder cannot take the export; empty when it can (it does not exist, or it is an
    // empty folder).
    static QString outputFolderProblem(const QString &outputFolder);
    // Ruffle's folder as installed beside the program or by the build's setup; empty when
    // there is none.
    static QString defaultRuffleFolder();
    // The player's script and stylesheet as the export writes them.
    static QByteArray playerScript();
    static QByteArray playerStyle();

private:
    struct Job;
    class Run;

    WebMediaConverter &m_converter;
    Sources m_sources;
    Options m_options;
    std::function<void(const Progress &)> m_progress;
    std::atomic<bool> m_cancelled{false};
};

} // namespace velunar::webexport
