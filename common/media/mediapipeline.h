#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <functional>

// GStreamer's types stay out of the headers: only the files that build pipelines see them.
struct _GstElement;

namespace velunar::media {

// One GStreamer pipeline that converts or encodes a file, run from the calling thread: it is
// driven to its end while a progress callback can cancel it and a deadline bounds it. File
// names are set as element properties, never written into the pipeline description, so no
// name can change what the pipeline does.
class MediaPipeline {
public:
    enum class Outcome { Finished, Failed, Cancelled, TimedOut };

    // Starts GStreamer once per process; an empty text on success, else why it cannot start.
    static QString startGStreamer();
    // The element factories among names that GStreamer cannot make here.
    static QStringList missing(const QStringList &names);

    // Builds the pipeline from a description of named elements ("filesrc name=src ! ...").
    explicit MediaPipeline(const QString &description);
    ~MediaPipeline();
    MediaPipeline(const MediaPipeline &) = delete;
    MediaPipeline &operator=(const MediaPipeline &) = delete;

    bool isValid() const { return m_pipeline != nullptr; }
    // The first error GStreamer reported, one line.
    QString error() const { return m_error; }
    _GstElement *pipeline() const { return m_pipeline; }
    // An element by its name, owned by the pipeline; null when there is none.
    _GstElement *element(const char *name) const;
    void setProperty(const char *element, const char *property, const QString &value);

    // Brings the pipeline to paused (its first data decoded) within the deadline. progress is
    // asked (with 0) whether to go on.
    Outcome preroll(const QDeadlineTimer &deadline, const std::function<bool(double)> &progress);
    // The stream's length in seconds; 0 when unknown.
    double duration() const;
    double position() const;
    bool play();
    // Whether an error has been reported; looks at the messages waiting, without blocking.
    bool failed();
    // Whether the stream has ended; looks at the messages waiting, without blocking.
    bool ended()
    {
        failed();
        return m_ended;
    }
    // Runs until the end of the stream. progress gets position / length (or stays at 0 when the
    // length is unknown) every few tenths of a second and returns false to cancel.
    Outcome runToEnd(const QDeadlineTimer &deadline, double length,
                     const std::function<bool(double)> &progress);
    // Stops the pipeline (its output files closed).
    void stop();

private:
    // Takes one message off the bus, waiting up to ms; true when it ended the stream or
    // reported an error (m_ended, m_error).
    bool takeMessage(int ms);

    _GstElement *m_pipeline = nullptr;
    QString m_error;
    bool m_ended = false;
};

} // namespace velunar::media
