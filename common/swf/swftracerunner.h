#pragma once

#include <QString>
#include <QStringList>

namespace velunar::swf {

// Runs a movie without a screen for a number of frames, feeding recorded input, and collects
// what its scripts trace. Shared by `velunar-cli swf-trace` and the conformance tests.
class SwfTraceRunner {
public:
    struct Result {
        bool loaded = false;
        QString error; // one line, when not loaded
        QStringList lines;
    };
    // inputPath may be empty. Movies the movie loads are looked for in the movie's own folder.
    static Result run(const QString &moviePath, int frames, const QString &inputPath = {});
};

} // namespace velunar::swf
