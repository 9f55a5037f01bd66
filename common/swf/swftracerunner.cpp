#include "swftracerunner.h"

#include "swfinputscript.h"
#include "swfparser.h"
#include "swfplayer.h"

#include <QFile>
#include <QFileInfo>

namespace velunar::swf {

namespace {

// A script can make half of a surrogate pair (String.fromCharCode(0xd801)); UTF-8 has no form
// for it, so the line shows the replacement character there.
QString withoutLoneSurrogates(QString line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c.isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            line[i] = QChar(QChar::ReplacementCharacter);
    }
    return line;
}

} // namespace

SwfTraceRunner::Result SwfTraceRunner::run(const QString &moviePath, int frames,
                                           const QString &inputPath,
                                           const ScriptLimits &scriptLimits)
{
    Result result;
    QFile file(moviePath);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("cannot read %1").arg(moviePath);
        return result;
    }
    if (file.size() > limits::maxMovieBytes) {
        result.error = QStringLiteral("not a SWF file (too large)");
        return result;
    }
    const ConversionResult parsed = SwfParser::parse(file.readAll());
    if (!parsed.movie) {
        result.error = parsed.error;
        return result;
    }
    std::optional<SwfInputScript> input;
    if (!inputPath.isEmpty()) {
        QFile inputFile(inputPath);
        if (!inputFile.open(QIODevice::ReadOnly)) {
            result.error = QStringLiteral("cannot read %1").arg(inputPath);
            return result;
        }
        QString error;
        input = SwfInputScript::parse(inputFile.read(limits::maxMovieBytes), &error);
        if (!input) {
            result.error = QStringLiteral("%1: %2").arg(inputPath, error);
            return result;
        }
    }
    result.loaded = true;
    SwfPlayer player(parsed.movie, false);
    player.setMovieFolder(QFileInfo(moviePath).absolutePath());
    player.setScriptLimits(scriptLimits);
    // A carriage return in a traced text ends a line there, as a line feed does.
    player.onTrace = [&result](const QString &line) {
        result.lines.append(
            withoutLoneSurrogates(line).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    };
    player.begin();
    for (int i = 1; i < frames; ++i) {
        if (input)
            input->feedNext(player);
        player.advance();
    }
    // The events after the last frame still reach the movie, as they did after every frame.
    if (input)
        input->feedNext(player);
    return result;
}

} // namespace velunar::swf
