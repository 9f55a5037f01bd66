// velunar-cli convert-media and swf-to-video: media in the forms browsers play.
#include "command.h"

#include "media/mediatranscoder.h"
#include "media/swfvideoencoder.h"
#include "swf/swfrenderer.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace velunar::cli {

namespace {

// Searches the whole argument list, not only the first entry. So `convert-media a.avi -h` prints
// help instead of converting, and a file named -h cannot be passed.
bool wantsHelp(const QStringList &args)
{
    return args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"));
}

int convertMedia(const QStringList &args)
{
    // Help is handled before the count check, so a lone `-h` prints help rather than the usage
    // error.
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
    // Comparing absolute paths catches "a.mp4" and "./a.mp4" given from the same folder. Symbolic
    // links are not resolved.
    if (QFileInfo(src).absoluteFilePath() == QFileInfo(dst).absoluteFilePath()) {
        printError(QStringLiteral("SRC and DST are the same file"));
        return 1;
    }
    media::MediaTranscoder transcoder;
    // The target form is chosen from SRC alone, before convert runs.
    const media::MediaTranscoder::Target target = media::MediaTranscoder::targetFor(src);
    // An empty string means success. Otherwise the string holds the reason for the failure, which
    // is printed as is.
    const QString why = transcoder.convert(src, dst, target);
    if (!why.isEmpty()) {
        printError(why);
        return 1;
    }
    const QString suffix = media::MediaTranscoder::targetSuffix(target);
    // An empty suffix means the file was copied unchanged.
    printLine(suffix.isEmpty() ? QStringLiteral("copied")
                               : QStringLiteral("converted to ") + suffix);
    return 0;
}

int swfToVideo(const QStringList &args)
{
    const QString usage =
        QStringLiteral("usage: velunar-cli swf-to-video FILE OUT.mp4 [--size WxH] [--seconds N]");
    if (wantsHelp(args)) {
        printLine(usage + QStringLiteral(
                              "\nDraws a Flash movie with Velunar's animation engine at its frame "
                              "rate and encodes it with its sounds as mp4 (H.264, AAC). --size "
                              "defaults to the movie's stage size (sides made even); --seconds "
                              "to the movie's frames played once."));
        return 0;
    }
    QStringList files;
    // An invalid size and zero seconds stand for "option not given". The help text says the
    // encoder then uses the stage size and one play of the frames.
    QSize size;
    double seconds = 0;
    // Options may appear anywhere among the files, and a repeated option overrides the earlier
    // one. A value is consumed with ++i, so a value such as "-5" is never taken as a file.
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("--size") || arg == QLatin1String("--seconds")) {
            if (i + 1 >= args.size()) {
                printError(QStringLiteral("%1 needs a value").arg(arg));
                return 1;
            }
            const QString value = args[++i];
            if (arg == QLatin1String("--size")) {
                const auto m =
                    QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$")).match(value);
                const int largest = swf::limits::maxImageSide;
                if (!m.hasMatch() || m.captured(1).toInt() < 2 || m.captured(2).toInt() < 2 ||
                    m.captured(1).toInt() > largest || m.captured(2).toInt() > largest) {
                    printError(QStringLiteral("--size must be WxH (2..%1)").arg(largest));
                    return 1;
                }
                size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
            } else {
                bool ok = false;
                seconds = value.toDouble(&ok);
                // Written as !(seconds > 0) so NaN, which fails every comparison, is refused along
                // with zero and negative values.
                if (!ok || !(seconds > 0) || seconds > media::limits::maxSwfVideoSeconds) {
                    printError(QStringLiteral("--seconds must be a number of seconds (up to %1)")
                                   .arg(media::limits::maxSwfVideoSeconds));
                    return 1;
                }
            }
        } else if (arg.startsWith(QLatin1String("--"))) {
            printError(QStringLiteral("unknown option %1").arg(arg));
            return 1;
        } else {
            files.append(arg);
        }
    }
    // Exactly two positional arguments must remain after the options: the movie first, then the
    // output.
    if (files.size() != 2) {
        printError(usage);
        return 1;
    }
    media::SwfVideoEncoder encoder;
    const QString why = encoder.encode(files[0], files[1], size, seconds);
    if (!why.isEmpty()) {
        printError(why);
        return 1;
    }
    return 0;
}

// The bounds 1 and 6 fit a lone -h and the longest form: two files plus both options with their
// values.
const CommandRegistration swfVideoRegistration({
    QStringLiteral("swf-to-video"), QStringLiteral("FILE OUT.mp4 [--size WxH] [--seconds N]"), 1, 6,
    swfToVideo,
    true, // text in movies is drawn with Qt's fonts
});

const CommandRegistration convertRegistration({
    QStringLiteral("convert-media"), QStringLiteral("SRC DST"), 1, 2, convertMedia,
    true, // pictures are read through Qt's image plugins
});

} // namespace

} // namespace velunar::cli
