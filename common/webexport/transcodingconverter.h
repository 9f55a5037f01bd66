#pragma once

#include "webexport/webmediaconverter.h"

namespace velunar::webexport {

namespace limits {
// Browsers do not play a video of a few hundredths of a second (a one-frame movie) in a loop;
// the video of a shorter movie lasts this long.
inline constexpr double minAnimationVideoSeconds = 2.0;
} // namespace limits

// The web export's media conversion through our media engine: the transcoder's table of
// browser formats for pictures, videos and music, and the animation engine's video encoder for
// Flash movies.
class TranscodingConverter : public WebMediaConverter {
public:
    Plan plan(const QString &path) const override;
    QString convert(const QString &src, const QString &dst, const Progress &progress) override;
    QString encodeAnimation(const QString &swf, const QString &mp4, const QSize &size,
                            const Progress &progress) override;
};

} // namespace velunar::webexport
