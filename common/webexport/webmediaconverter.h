#pragma once

#include <QSize>
#include <QString>

#include <functional>

namespace velunar::webexport {

// What the web export asks of the media conversion: which files browsers play as they are,
// which ones become another format, and the conversion itself. The export reaches the media
// engine only through this, so its tests run with a converter of their own.
class WebMediaConverter {
public:
    // Progress of one file, 0…1; returning false cancels the conversion.
    using Progress = std::function<bool(double fraction)>;

    struct Plan {
        enum class Action { Copy, Convert };
        Action action = Action::Copy;
        QString suffix; // the file's new suffix with its dot (".mp3"), Convert only
    };

    virtual ~WebMediaConverter() = default;

    // How a picture, video or music file goes into the web lesson. Files of a format the
    // converter does not know are copied as they are.
    virtual Plan plan(const QString &path) const = 0;
    // Converts src into dst as plan(src) said; "" on success, else a one-line reason.
    virtual QString convert(const QString &src, const QString &dst, const Progress &progress) = 0;
    // A video of a Flash animation, drawn at `size` at the movie's own frame rate; "" on
    // success, else a one-line reason.
    virtual QString encodeAnimation(const QString &swf, const QString &mp4, const QSize &size,
                                    const Progress &progress) = 0;
};

} // namespace velunar::webexport
