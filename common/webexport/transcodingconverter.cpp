#include "webexport/transcodingconverter.h"

#include "media/mediatranscoder.h"
#include "media/swfvideoencoder.h"
#include "swf/swfparser.h"

#include <QFile>

namespace velunar::webexport {

namespace {

// The length of the video made of a movie: the movie once through, but at least the shortest
// video that browsers play in a loop (a one-frame movie gives a still picture for that long).
double animationVideoSeconds(const QString &swf)
{
    QFile file(swf);
    if (file.size() > swf::limits::maxMovieBytes || !file.open(QIODevice::ReadOnly))
        return 0; // the encoder's own rule and its own message
    const swf::ConversionResult result = swf::SwfParser::parse(file.readAll());
    if (!result.movie || !(result.movie->frameRate > 0))
        return 0;
    const double once = result.movie->timeline.frameCount / result.movie->frameRate;
    return std::max(once, limits::minAnimationVideoSeconds);
}

} // namespace

using media::MediaTranscoder;

WebMediaConverter::Plan TranscodingConverter::plan(const QString &path) const
{
    const MediaTranscoder::Target target = MediaTranscoder::targetFor(path);
    const QString suffix = MediaTranscoder::targetSuffix(target);
    if (suffix.isEmpty())
        return {Plan::Action::Copy, QString()};
    return {Plan::Action::Convert, u'.' + suffix};
}

QString TranscodingConverter::convert(const QString &src, const QString &dst,
                                      const Progress &progress)
{
    MediaTranscoder transcoder;
    return transcoder.convert(src, dst, MediaTranscoder::targetFor(src), progress);
}

QString TranscodingConverter::encodeAnimation(const QString &swf, const QString &mp4,
                                              const QSize &size, const Progress &progress)
{
    media::SwfVideoEncoder encoder;
    return encoder.encode(swf, mp4, size, animationVideoSeconds(swf), progress);
}

} // namespace velunar::webexport
