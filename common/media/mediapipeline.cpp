/*
 * Wraps one GStreamer pipeline, built from a text description and driven synchronously from the
 * calling thread. preroll() brings it to paused, and runToEnd() plays it to the end of the stream.
 * Both poll the bus in steps of at most 100 ms through takeMessage(), which records the first
 * error in m_error and the end of the stream in m_ended; every loop checks these two fields.
 * stop() sets the null state, and the destructor calls it before releasing the pipeline.
 */
#include "media/mediapipeline.h"

#include <gst/gst.h>

#include <algorithm>

namespace velunar::media {

namespace {

QString oneLine(const char *text)
{
    // A null text becomes empty; simplified() folds line breaks and runs of blanks, so a
    // multi-line GStreamer message fits on one line.
    return QString::fromUtf8(text ? text : "").simplified();
}

} // namespace

QString MediaPipeline::startGStreamer()
{
    // Computed on the first call only: the outcome of initialisation, success or the reason for
    // failure, is fixed for the process.
    static const QString answer = [] {
        GError *error = nullptr;
        if (gst_is_initialized() || gst_init_check(nullptr, nullptr, &error))
            return QString();
        const QString why =
            QStringLiteral("GStreamer 无法启动：") + oneLine(error ? error->message : nullptr);
        g_clear_error(&error);
        return why;
    }();
    return answer;
}

QStringList MediaPipeline::missing(const QStringList &names)
{
    if (!startGStreamer().isEmpty())
        return names;
    QStringList absent;
    for (const QString &name : names) {
        GstElementFactory *factory = gst_element_factory_find(name.toUtf8().constData());
        if (factory)
            gst_object_unref(factory);
        else
            absent.append(name);
    }
    return absent;
}

MediaPipeline::MediaPipeline(const QString &description)
{
    m_error = startGStreamer();
    if (!m_error.isEmpty())
        return;
    GError *error = nullptr;
    // With GST_PARSE_FLAG_FATAL_ERRORS, an unknown element or a failed link is an error rather
    // than a partial pipeline; an error and an element can both come back, so both are checked.
    GstElement *element = gst_parse_launch_full(description.toUtf8().constData(), nullptr,
                                                GST_PARSE_FLAG_FATAL_ERRORS, &error);
    if (error || !element) {
        m_error = oneLine(error ? error->message : "cannot build the pipeline");
        g_clear_error(&error);
        if (element)
            gst_object_unref(element);
        return;
    }
    m_pipeline = element;
}

MediaPipeline::~MediaPipeline()
{
    if (!m_pipeline)
        return;
    stop();
    gst_object_unref(m_pipeline);
}

GstElement *MediaPipeline::element(const char *name) const
{
    if (!m_pipeline || !GST_IS_BIN(m_pipeline))
        return nullptr;
    GstElement *found = gst_bin_get_by_name(GST_BIN(m_pipeline), name);
    if (found)
        gst_object_unref(found); // the pipeline keeps it alive
    return found;
}

void MediaPipeline::setProperty(const char *elementName, const char *property, const QString &value)
{
    if (GstElement *e = element(elementName))
        g_object_set(e, property, value.toUtf8().constData(), nullptr);
}

bool MediaPipeline::takeMessage(int ms)
{
    GstBus *bus = gst_element_get_bus(m_pipeline);
    // Only errors, end of stream and completed asynchronous state changes are returned; messages
    // of other types met while waiting are discarded. ASYNC_DONE sets nothing and only wakes the
    // wait early.
    GstMessage *message = gst_bus_timed_pop_filtered(
        bus, GstClockTime(std::max(0, ms)) * GST_MSECOND,
        GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS | GST_MESSAGE_ASYNC_DONE));
    gst_object_unref(bus);
    if (!message)
        return false;
    bool ends = false;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError *error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        // Only the first error is kept; later ones are freed unread.
        if (m_error.isEmpty())
            m_error = oneLine(error ? error->message : "unknown error");
        g_clear_error(&error);
        ends = true;
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
        m_ended = true;
        ends = true;
    }
    gst_message_unref(message);
    return ends;
}

MediaPipeline::Outcome MediaPipeline::preroll(const QDeadlineTimer &deadline,
                                              const std::function<bool(double)> &progress)
{
    if (!m_pipeline)
        return Outcome::Failed;
    if (gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        // A failed change usually leaves an error on the bus, and taking it without waiting gives
        // a more specific reason than the fallback text.
        takeMessage(0);
        if (m_error.isEmpty())
            m_error = QStringLiteral("cannot start");
        stop();
        return Outcome::Failed;
    }
    for (;;) {
        if (deadline.hasExpired()) {
            stop();
            return Outcome::TimedOut;
        }
        // The wait is at most 100 ms, or less when the deadline is nearer (40 ms left gives a 40
        // ms wait), so the deadline and progress are checked about ten times a second.
        takeMessage(int(std::min<qint64>(100, deadline.remainingTime())));
        if (!m_error.isEmpty()) {
            stop();
            return Outcome::Failed;
        }
        GstState state = GST_STATE_NULL;
        // The state is read without waiting; a change still in progress does not report success,
        // so the loop goes on. A stream that has already ended also counts as prerolled.
        if (m_ended ||
            (gst_element_get_state(m_pipeline, &state, nullptr, 0) == GST_STATE_CHANGE_SUCCESS &&
             state == GST_STATE_PAUSED))
            return Outcome::Finished;
        if (progress && !progress(0)) {
            stop();
            return Outcome::Cancelled;
        }
    }
}

double MediaPipeline::duration() const
{
    gint64 length = -1;
    if (!m_pipeline || !gst_element_query_duration(m_pipeline, GST_FORMAT_TIME, &length) ||
        length <= 0)
        return 0;
    return double(length) / GST_SECOND;
}

double MediaPipeline::position() const
{
    gint64 at = -1;
    if (!m_pipeline || !gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &at) || at < 0)
        return 0;
    return double(at) / GST_SECOND;
}

bool MediaPipeline::play()
{
    if (!m_pipeline ||
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        if (m_pipeline)
            takeMessage(0);
        if (m_error.isEmpty())
            m_error = QStringLiteral("cannot start");
        return false;
    }
    return true;
}

bool MediaPipeline::failed()
{
    // Drains the waiting messages until one of them ends the stream or reports an error.
    while (m_pipeline && m_error.isEmpty() && !m_ended && takeMessage(0)) {
    }
    return !m_error.isEmpty();
}

MediaPipeline::Outcome MediaPipeline::runToEnd(const QDeadlineTimer &deadline, double length,
                                               const std::function<bool(double)> &progress)
{
    // An earlier error fails at once; a stream that has already ended skips play() and goes
    // straight to the final stop.
    if (!m_error.isEmpty() || (!m_ended && !play()))
        return Outcome::Failed;
    while (!m_ended) {
        if (deadline.hasExpired()) {
            stop();
            return Outcome::TimedOut;
        }
        takeMessage(100);
        if (!m_error.isEmpty()) {
            stop();
            return Outcome::Failed;
        }
        // Position 30 s of a 120 s length gives 0.25; an unknown length (0) keeps progress at 0.
        const double done = length > 0 ? std::clamp(position() / length, 0.0, 1.0) : 0.0;
        if (progress && !progress(done)) {
            stop();
            return Outcome::Cancelled;
        }
    }
    stop();
    return Outcome::Finished;
}

void MediaPipeline::stop()
{
    if (m_pipeline)
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
}

} // namespace velunar::media
