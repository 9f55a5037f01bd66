/*
 * Decodes one embedded video stream on demand by mapping its codec number to an FFmpeg decoder,
 * loaded through the shared codec library, and turning each decoded frame into a premultiplied
 * ARGB image. frame() is the entry point. It finds the key frame at or before the frame asked for,
 * and reopens the decoder when it has to go back or skip ahead. It then hands frames one by one to
 * feed(), which sends each as a packet and converts every picture that comes out through
 * toImage(). The state shared between these steps is m_fed (the last frame given to the decoder),
 * m_picture (the last picture) and m_broken, which close() and open() reset or set.
 */
#include "videodecoder.h"

#include "avcodeclibrary.h"
#include "swfparser.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstring>

namespace velunar::swf {

namespace {

// Codec numbers not listed here map to AV_CODEC_ID_NONE.
AVCodecID codecId(int codec)
{
    switch (codec) {
    case VideoCharacter::SorensonH263:
        return AV_CODEC_ID_FLV1;
    case VideoCharacter::ScreenVideo:
        return AV_CODEC_ID_FLASHSV;
    case VideoCharacter::Vp6:
        return AV_CODEC_ID_VP6F;
    case VideoCharacter::Vp6Alpha:
        return AV_CODEC_ID_VP6A;
    case VideoCharacter::ScreenVideo2:
        return AV_CODEC_ID_FLASHSV2;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// For example, -20 becomes 0 and 300 becomes 255.
int clamp255(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

} // namespace

VideoDecoder::VideoDecoder(const VideoCharacter &video) : m_video(video) {}

VideoDecoder::~VideoDecoder()
{
    close();
}

// Setting m_fed back to -1 makes the next request start again from a key frame, since any start is
// then past m_fed.
void VideoDecoder::close()
{
    if (m_av) {
        m_av->freeContext(&m_context);
        m_av->frameFree(&m_frame);
        m_av->packetFree(&m_packet);
    }
    m_fed = -1;
}

bool VideoDecoder::open()
{
    // Closing first drops any earlier decoder state, so a reopen decodes from a clean start.
    close();
    if (!m_av)
        m_av = AvCodecLibrary::instance();
    if (!m_av)
        return false;
    const AVCodec *codec = m_av->findDecoder(codecId(m_video.codec));
    if (!codec)
        return false;
    m_context = m_av->allocContext(codec);
    m_frame = m_av->frameAlloc();
    m_packet = m_av->packetAlloc();
    if (!m_context || !m_frame || !m_packet)
        return false;
    m_context->width = m_video.width;
    m_context->height = m_video.height;
    // A stream may say any size in its frames: pictures beyond the largest stream allowed are
    // refused by the decoder before it takes memory for them.
    m_context->max_pixels = qint64(limits::maxVideoSide) * limits::maxVideoSide;
    // A single thread avoids frame threading, which would hold a packet's picture back until later
    // packets arrive.
    m_context->thread_count = 1;
    if (m_av->openContext(m_context, codec, nullptr) < 0) {
        close();
        return false;
    }
    return true;
}

bool VideoDecoder::openCodecLibrary()
{
    return AvCodecLibrary::instance() != nullptr;
}

bool VideoDecoder::isKeyFrame(int codec, const QByteArray &data, int number)
{
    // Frame 0 always counts as a key frame, whatever its codec.
    if (number == 0)
        return true;
    const auto *b = reinterpret_cast<const quint8 *>(data.constData());
    const qsizetype n = data.size();
    switch (codec) {
    case VideoCharacter::SorensonH263: {
        // 17 bits of start code, 5 of version, 8 of time and 3 of size, then the size itself
        // when it is not one of the fixed ones, then 2 bits of picture type (0 intra).
        if (n < 9)
            return false;
        // Reads `count` bits most significant first, from absolute bit offset `from`. For example,
        // bits(30, 3) spans bytes 3 and 4.
        auto bits = [&](int from, int count) {
            quint32 v = 0;
            for (int i = 0; i < count; ++i) {
                const int at = from + i;
                v = (v << 1) | ((b[at >> 3] >> (7 - (at & 7))) & 1);
            }
            return v;
        };
        const int size = int(bits(30, 3));
        // Size 0 adds an 8-bit width and height (16 bits), size 1 adds 16-bit ones (32 bits), and
        // other sizes add none. So size 2 reads the picture type at bits 33 and 34.
        const int at = 33 + (size == 0 ? 16 : size == 1 ? 32 : 0);
        return (at + 2) <= n * 8 && bits(at, 2) == 0;
    }
    case VideoCharacter::Vp6:
        // A clear top bit in the first byte marks a key frame.
        return n > 0 && !(b[0] & 0x80);
    case VideoCharacter::Vp6Alpha:
        // The same bit is checked in the byte after the first three.
        return n > 3 && !(b[3] & 0x80);
    default:
        return false; // screen video: only the first frame is known to stand alone
    }
}

// Returns true only when a new picture came out. The packet is released whether or not sending it
// succeeded.
bool VideoDecoder::feed(const QByteArray &data)
{
    if (data.isEmpty())
        return false;
    if (m_av->newPacket(m_packet, int(data.size())) < 0)
        return false;
    std::memcpy(m_packet->data, data.constData(), size_t(data.size()));
    const int sent = m_av->sendPacket(m_context, m_packet);
    m_av->packetUnref(m_packet);
    if (sent < 0)
        return false;
    bool got = false;
    while (m_av->receiveFrame(m_context, m_frame) == 0) {
        const QImage image = toImage(*m_frame);
        if (!image.isNull()) {
            m_picture = image;
            got = true;
        }
        m_av->frameUnref(m_frame);
    }
    return got;
}

QImage VideoDecoder::frame(int number)
{
    const std::vector<QByteArray> &frames = m_video.frames;
    // Once m_broken is set, the decoder is never reopened and every request gets the last picture.
    if (m_broken || frames.empty() || number < 0)
        return m_picture;
    // Numbers past the end ask for the last frame.
    number = std::min(number, int(frames.size()) - 1);
    if (number == m_fed)
        return m_picture;
    // Start at the key frame before the one asked for, unless the frames fed so far lead to it.
    int start = number;
    while (start > 0 && !isKeyFrame(m_video.codec, frames[size_t(start)], start))
        --start;
    // For example, with m_fed 10, a request for 12 whose key frame is 5 continues from 11. A
    // request for 3 reopens the decoder.
    if (!m_context || number < m_fed || start > m_fed) {
        if (!open()) {
            m_broken = true;
            return m_picture;
        }
        // Clearing the picture keeps a failed restart from showing a picture from another
        // position.
        m_picture = QImage();
    } else {
        start = m_fed + 1;
    }
    // For example, a jump from frame 0 to 1000 decodes frames 0 to 239. The next request then goes
    // on from 240.
    const int last = std::min(number, start + limits::maxVideoFramesPerRequest - 1);
    for (int i = start; i <= last; ++i) {
        feed(frames[size_t(i)]);
        // m_fed advances even when feed() fails, so a bad frame is not sent again.
        m_fed = i;
    }
    return m_picture;
}

QImage VideoDecoder::toImage(const AVFrame &f) const
{
    // The picture is cropped to the smaller of the frame's size and the stream's size.
    const int w = std::min(f.width, m_video.width), h = std::min(f.height, m_video.height);
    if (w <= 0 || h <= 0)
        return {};
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    switch (f.format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVA420P: {
        const bool alpha = f.format == AV_PIX_FMT_YUVA420P;
        for (int y = 0; y < h; ++y) {
            const quint8 *py = f.data[0] + qsizetype(y) * f.linesize[0];
            // Chroma is stored at half resolution in both directions, so it is read at row y/2 and
            // column x/2.
            const quint8 *pu = f.data[1] + qsizetype(y / 2) * f.linesize[1];
            const quint8 *pv = f.data[2] + qsizetype(y / 2) * f.linesize[2];
            const quint8 *pa = alpha ? f.data[3] + qsizetype(y) * f.linesize[3] : nullptr;
            auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < w; ++x) {
                // Studio-range BT.601, as these codecs carry it.
                const int c = (py[x] - 16) * 298;
                const int d = pu[x / 2] - 128, e = pv[x / 2] - 128;
                int r = clamp255((c + 409 * e + 128) >> 8);
                int g = clamp255((c - 100 * d - 208 * e + 128) >> 8);
                int b = clamp255((c + 516 * d + 128) >> 8);
                int a = 255;
                if (pa) {
                    a = pa[x];
                    // With premultiplied alpha, a = 128 turns r = 255 into 127.
                    r = r * a / 255;
                    g = g * a / 255;
                    b = b * a / 255;
                }
                line[x] = qRgba(r, g, b, a);
            }
        }
        return out;
    }
    case AV_PIX_FMT_BGR24:
        for (int y = 0; y < h; ++y) {
            const quint8 *p = f.data[0] + qsizetype(y) * f.linesize[0];
            auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] = qRgb(p[3 * x + 2], p[3 * x + 1], p[3 * x]);
        }
        return out;
    default:
        // Other pixel formats give a null image, so feed() keeps the previous picture.
        return {};
    }
}

} // namespace velunar::swf
