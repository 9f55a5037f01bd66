#include "media/mediatranscoder.h"

#include <QFileInfo>

namespace velunar::media {

MediaTranscoder::Target MediaTranscoder::targetFor(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    static const QStringList copied = {"jpg", "jpeg", "png", "gif", "mp3", "wav", "mp4", "webm"};
    static const QStringList toMp3 = {"wma", "mid", "midi", "rmi"};
    static const QStringList toMp4 = {"avi", "wmv", "asf", "mpg", "mpeg", "mov", "rm", "rmvb"};
    static const QStringList toPng = {"bmp", "ico", "cur"};
    if (copied.contains(suffix))
        return Target::Copy;
    if (toMp3.contains(suffix))
        return Target::Mp3;
    if (toMp4.contains(suffix))
        return Target::Mp4;
    if (toPng.contains(suffix))
        return Target::Png;
    return Target::Unsupported;
}

QString MediaTranscoder::targetSuffix(Target target)
{
    switch (target) {
    case Target::Mp3:
        return QStringLiteral("mp3");
    case Target::Mp4:
        return QStringLiteral("mp4");
    case Target::Png:
        return QStringLiteral("png");
    case Target::Copy:
    case Target::Unsupported:
        break;
    }
    return {};
}

QString MediaTranscoder::convert(const QString &src, const QString &, Target,
                                 const std::function<bool(double)> &)
{
    return QStringLiteral("无法转换“%1”：尚未实现").arg(src);
}

QStringList MediaTranscoder::missingElements(Target)
{
    return {};
}

} // namespace velunar::media
