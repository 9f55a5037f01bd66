#include "webexport/transcodingconverter.h"

#include "media/mediatranscoder.h"

#if __has_include("media/swfvideoencoder.h")
#include "media/swfvideoencoder.h"
#define VELUNAR_HAS_SWF_VIDEO 1
#endif

namespace velunar::webexport {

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
#ifdef VELUNAR_HAS_SWF_VIDEO
    media::SwfVideoEncoder encoder;
    // No length given: the movie's own frames, at its own frame rate.
    return encoder.encode(swf, mp4, size, 0, progress);
#else
    Q_UNUSED(swf);
    Q_UNUSED(mp4);
    Q_UNUSED(size);
    Q_UNUSED(progress);
    return QStringLiteral("本程序不能把动画转换为视频");
#endif
}

} // namespace velunar::webexport
