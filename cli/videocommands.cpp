// velunar-cli convert-media and swf-to-video: media in the forms browsers play.
#include "command.h"

#include "media/mediatranscoder.h"

#include <QFileInfo>

namespace velunar::cli {

namespace {

bool wantsHelp(const QStringList &args)
{
    return args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"));
}

int convertMedia(const QStringList &args)
{
    if (wantsHelp(args)) {
        printLine(QStringLiteral(
            "usage: velunar-cli convert-media SRC DST\n"
            "Converts a lesson's media file into a form every browser plays: jpg jpeg png gif "
            "mp3 wav webm and mp4 (H.264) are copied; wma mid midi rmi become mp3; avi wmv asf "
            "mpg mpeg mov rm rmvb (and mp4 of another codec) become mp4 (H.264 + AAC); bmp ico "
            "cur become png. DST is written only when the conversion is complete."));
        return 0;
    }
    if (args.size() != 2) {
        printError(QStringLiteral("usage: velunar-cli convert-media SRC DST"));
        return 1;
    }
    const QString &src = args[0];
    const QString &dst = args[1];
    if (QFileInfo(src).absoluteFilePath() == QFileInfo(dst).absoluteFilePath()) {
        printError(QStringLiteral("SRC and DST are the same file"));
        return 1;
    }
    media::MediaTranscoder transcoder;
    const media::MediaTranscoder::Target target = media::MediaTranscoder::targetFor(src);
    const QString why = transcoder.convert(src, dst, target);
    if (!why.isEmpty()) {
        printError(why);
        return 1;
    }
    const QString suffix = media::MediaTranscoder::targetSuffix(target);
    printLine(suffix.isEmpty() ? QStringLiteral("copied")
                               : QStringLiteral("converted to ") + suffix);
    return 0;
}

const CommandRegistration convertRegistration({
    QStringLiteral("convert-media"), QStringLiteral("SRC DST"), 1, 2, convertMedia,
    true, // pictures are read through Qt's image plugins
});

} // namespace

} // namespace velunar::cli
