#pragma once

#include "avm1.h"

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
    // The scripts run within scriptLimits (the usual limits unless a caller needs others).
    static Result run(const QString &moviePath, int frames, const QString &inputPath = {},
                      const ScriptLimits &scriptLimits = {});
};

} // namespace velunar::swf
