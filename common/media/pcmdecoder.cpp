/*
 * Decodes an in-memory sound by handing all its bytes to a GStreamer decode pipeline at once. It
 * then pulls converted samples from the sink until the stream ends, the pipeline fails, the
 * deadline passes or the byte limit is reached.
 */
#include "media/pcmdecoder.h"

#include "media/mediapipeline.h"

#include <gst/gst.h>

namespace velunar::media {

QByteArray PcmDecoder::decode(const QByteArray &data, qsizetype maxBytes)
{
    if (data.isEmpty())
        return {};
    MediaPipeline pipeline(
        QStringLiteral("appsrc name=src ! decodebin ! audioconvert ! audioresample ! "
                       "capsfilter name=format ! appsink name=out sync=false"));
    if (!pipeline.isValid())
        return {};
    GstCaps *caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate",
                                        G_TYPE_INT, limits::mixRate, "channels", G_TYPE_INT, 2,
                                        "layout", G_TYPE_STRING, "interleaved", nullptr);
    // The caps filter turns whatever decodebin finds into S16LE interleaved stereo at
    // limits::mixRate, so every result mixes alike.
    g_object_set(pipeline.element("format"), "caps", caps, nullptr);
    gst_caps_unref(caps);
    GstElement *src = pipeline.element("src");
    GstElement *out = pipeline.element("out");
    if (!pipeline.play())
        return {};
    GstBuffer *buffer = gst_buffer_new_memdup(data.constData(), gsize(data.size()));
    GstFlowReturn flow = GST_FLOW_OK;
    g_signal_emit_by_name(src, "push-buffer", buffer, &flow);
    gst_buffer_unref(buffer);
    // All data goes in one buffer followed by end-of-stream, so decodebin sees the whole file and
    // the pipeline can reach its end.
    g_signal_emit_by_name(src, "end-of-stream", &flow);

    QByteArray pcm;
    const QDeadlineTimer deadline(limits::pcmDecodeMillis);
    while (!deadline.hasExpired() && !pipeline.failed()) {
        GstSample *sample = nullptr;
        // Each pull waits at most 100 ms, so the deadline and failure checks still run while
        // nothing arrives.
        g_signal_emit_by_name(out, "try-pull-sample", GstClockTime(100 * GST_MSECOND), &sample);
        if (!sample) {
            if (pipeline.ended())
                break;
            continue;
        }
        GstMapInfo map;
        GstBuffer *samples = gst_sample_get_buffer(sample);
        if (samples && gst_buffer_map(samples, &map, GST_MAP_READ)) {
            pcm.append(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
            gst_buffer_unmap(samples, &map);
        }
        gst_sample_unref(sample);
        if (pcm.size() >= maxBytes) {
            // Rounding down to a multiple of 4 keeps whole 16-bit stereo frames: maxBytes 1001
            // gives 1000 bytes.
            pcm.truncate(maxBytes & ~qsizetype(3));
            break;
        }
    }
    pipeline.stop();
    // Samples decoded before a failure are still returned.
    if (pipeline.failed() && pcm.isEmpty())
        return {};
    return pcm;
}

} // namespace velunar::media
