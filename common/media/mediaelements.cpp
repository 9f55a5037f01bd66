/*
 * Checks once per process whether GStreamer can make the elements every Qt Multimedia player
 * needs, and words the message shown when it cannot. missing() starts GStreamer if nobody has,
 * then looks up each name from required() as a factory and keeps the names not found;
 * unavailableMessage() formats whatever list missing() gave.
 */
#include "media/mediaelements.h"

#include <gst/gst.h>

#include <cstdio>

namespace velunar::media {

const QStringList &MediaElements::required()
{
    // Decoding (uridecodebin, from the "playback" plugin), the stream switch and queues, and the
    // audio and video paths of Qt's player pipeline.
    static const QStringList names = {
        QStringLiteral("uridecodebin"),  QStringLiteral("input-selector"),
        QStringLiteral("queue"),         QStringLiteral("identity"),
        QStringLiteral("capsfilter"),    QStringLiteral("audioconvert"),
        QStringLiteral("audioresample"), QStringLiteral("volume"),
        QStringLiteral("autoaudiosink"), QStringLiteral("videoconvert"),
        QStringLiteral("videoscale"),
    };
    return names;
}

QStringList MediaElements::missing()
{
    // The lambda runs on the first call only, so elements installed later are never seen by this
    // process.
    static const QStringList answer = [] {
        GError *error = nullptr;
        if (!gst_is_initialized() && !gst_init_check(nullptr, nullptr, &error)) {
            std::fprintf(stderr, "GStreamer does not start: %s\n",
                         error ? error->message : "unknown error");
            g_clear_error(&error);
            // When GStreamer cannot start at all, the single name "gstreamer" stands for
            // everything, so the list is never empty in that case.
            return QStringList{QStringLiteral("gstreamer")};
        }
        QStringList names;
        for (const QString &name : required()) {
            GstElementFactory *factory = gst_element_factory_find(name.toUtf8().constData());
            if (factory)
                gst_object_unref(factory);
            else
                names.append(name);
        }
        return names;
    }();
    return answer;
}

QString MediaElements::unavailableMessage(const QStringList &missing)
{
    return QStringLiteral("无法播放声音和视频：缺少 GStreamer 组件（%1）。\r\n"
                          "课件的其它内容可以照常使用。")
        .arg(missing.join(QStringLiteral("、")));
}

} // namespace velunar::media
