/*
 * Loads libavutil and libavcodec at run time and fills the AvCodecLibrary function pointers by
 * symbol name, so the decoder calls them through the instance instead of linking to them. instance
 * builds one object on first use and keeps it, or keeps nullptr if loading failed. load opens both
 * libraries by the header major versions, then resolves each function. It stops at the first
 * missing function and logs its name.
 */
#include "avcodeclibrary.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/version.h>
}

#include <QLibrary>
#include <QLoggingCategory>

namespace velunar::swf {

namespace {

Q_LOGGING_CATEGORY(videoLog, "velunar.swf.video")

template <typename Function>
bool resolve(QLibrary &library, const char *name, Function &function, QString *missing)
{
    // Casts the untyped symbol to the member's exact pointer type. On failure, missing names the
    // library file and the symbol. The caller's && chain stops at the first false, so only that
    // first missing name is logged.
    function = reinterpret_cast<Function>(library.resolve(name));
    if (!function)
        *missing = library.fileName() + QStringLiteral(" lacks ") + QString::fromLatin1(name);
    return function != nullptr;
}

} // namespace

const AvCodecLibrary *AvCodecLibrary::instance()
{
    // Opened once; a failure is not retried.
    static AvCodecLibrary *const library = [] {
        // The static's initialiser runs once even with concurrent first callers. A failed object
        // is deleted and nullptr kept, so later calls return nullptr at once.
        auto *opened = new AvCodecLibrary;
        if (opened->load())
            return opened;
        delete opened;
        return static_cast<AvCodecLibrary *>(nullptr);
    }();
    return library;
}

bool AvCodecLibrary::load()
{
    // By the major versions of the headers, whose structures the decoder reads.
    QLibrary util(QStringLiteral("avutil"), LIBAVUTIL_VERSION_MAJOR);
    // Passing the major version makes QLibrary look for a file of that version only, so a library
    // whose structures differ from the headers is never opened.
    QLibrary codec(QStringLiteral("avcodec"), LIBAVCODEC_VERSION_MAJOR);
    // avutil is opened first; the first library that fails to open ends the load with a warning.
    for (QLibrary *library : {&util, &codec}) {
        if (!library->load()) {
            qCWarning(videoLog, "video in animations shows no picture: %s",
                      qPrintable(library->errorString()));
            return false;
        }
    }
    QString missing;
    const bool found = resolve(codec, "avcodec_find_decoder", findDecoder, &missing) &&
                       resolve(codec, "avcodec_alloc_context3", allocContext, &missing) &&
                       resolve(codec, "avcodec_open2", openContext, &missing) &&
                       resolve(codec, "avcodec_free_context", freeContext, &missing) &&
                       resolve(codec, "avcodec_send_packet", sendPacket, &missing) &&
                       resolve(codec, "avcodec_receive_frame", receiveFrame, &missing) &&
                       resolve(codec, "av_packet_alloc", packetAlloc, &missing) &&
                       resolve(codec, "av_packet_free", packetFree, &missing) &&
                       resolve(codec, "av_packet_unref", packetUnref, &missing) &&
                       resolve(codec, "av_new_packet", newPacket, &missing) &&
                       resolve(util, "av_frame_alloc", frameAlloc, &missing) &&
                       resolve(util, "av_frame_free", frameFree, &missing) &&
                       resolve(util, "av_frame_unref", frameUnref, &missing);
    // Only the first missing function is reported. Pointers resolved before it stay set, but
    // instance discards the whole object.
    if (!found)
        qCWarning(videoLog, "video in animations shows no picture: %s", qPrintable(missing));
    // Loaded libraries stay loaded: QLibrary unloads only when asked.
    return found;
}

} // namespace velunar::swf
