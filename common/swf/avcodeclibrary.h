#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace velunar::swf {

// The video codec library (libavcodec with libavutil), opened the first time an animation's
// video is decoded instead of when a program starts: it brings some ninety libraries of its own,
// which a program that shows no such video never needs. The functions are those the decoder
// calls, of the library version the program was built with.
class AvCodecLibrary {
public:
    // The library, opened at the first call (from any thread); nullptr when it cannot be opened
    // or lacks a function (said once on the log): the videos then show no picture, as with a
    // codec the library does not have.
    static const AvCodecLibrary *instance();

    decltype(&::avcodec_find_decoder) findDecoder = nullptr;
    decltype(&::avcodec_alloc_context3) allocContext = nullptr;
    decltype(&::avcodec_open2) openContext = nullptr;
    decltype(&::avcodec_free_context) freeContext = nullptr;
    decltype(&::avcodec_send_packet) sendPacket = nullptr;
    decltype(&::avcodec_receive_frame) receiveFrame = nullptr;
    decltype(&::av_packet_alloc) packetAlloc = nullptr;
    decltype(&::av_packet_free) packetFree = nullptr;
    decltype(&::av_packet_unref) packetUnref = nullptr;
    decltype(&::av_new_packet) newPacket = nullptr;
    decltype(&::av_frame_alloc) frameAlloc = nullptr;
    decltype(&::av_frame_free) frameFree = nullptr;
    decltype(&::av_frame_unref) frameUnref = nullptr;

private:
    AvCodecLibrary() = default;
    // Loads both libraries and finds every function; false when anything is missing.
    bool load();
};

} // namespace velunar::swf
