#pragma once

#include "swftypes.h"

#include <QImage>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace velunar::swf {

class AvCodecLibrary;

namespace limits {
// Frames a single request may decode to reach the frame asked for; a jump further than this
// shows the last frame reached and goes on from there at the next request.
inline constexpr int maxVideoFramesPerRequest = 240;
} // namespace limits

// Decodes the frames of one embedded video stream when they are shown: Sorenson H.263, VP6
// (with or without alpha) and both screen video codecs. It keeps one decoder and the last
// picture, so playing forward decodes each frame once; going back starts again from the key
// frame before the one asked for. The stream must outlive it.
class VideoDecoder {
public:
    explicit VideoDecoder(const VideoCharacter &video);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder &) = delete;
    VideoDecoder &operator=(const VideoDecoder &) = delete;

    // Frame `number` (or the last one before it that holds a picture) at the stream's size,
    // ARGB32 premultiplied; a null image when nothing up to it decodes.
    QImage frame(int number);
    // Opens the codec library the decoders share, once per process (later calls return at
    // once); false when it cannot be opened.
    static bool openCodecLibrary();
    // Whether frame `number` starts afresh without the frames before it.
    static bool isKeyFrame(int codec, const QByteArray &data, int number);

private:
    bool open();
    void close();
    // Feeds one frame to the decoder; the picture, when one comes out, becomes m_picture.
    bool feed(const QByteArray &data);
    QImage toImage(const AVFrame &f) const;
    const VideoCharacter &m_video;
    // The codec library, once a frame was asked for (a decoder that shows nothing loads none).
    const AvCodecLibrary *m_av = nullptr;
    AVCodecContext *m_context = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    bool m_broken = false; // the codec is missing or refused the stream
    int m_fed = -1;        // the last frame number given to the decoder
    QImage m_picture;
};

} // namespace velunar::swf
