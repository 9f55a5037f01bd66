#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace velunar::document {
class Lesson;
}

namespace velunar::courseware {

class UnpackBudget;

// Unpacks a resource archive into a folder entry by entry: all at once, or lazily, where a
// background thread unpacks in a given order (a lesson's page order) and whoever needs a file
// first gets it at once. The archive is read where it lies: a whole file ("item.dat"), a range
// of one, or the spans of a single-file courseware that hold it in stored blocks.
//
// Names and declared sizes are checked for every entry before anything is written: absolute
// names and ".." segments are refused, and so is more declared data than the budget allows.
// An entry that inflates beyond its declared size or fails its checksum is removed again, and
// unpacking stops when the bytes written pass the budget. Names without the UTF-8 flag are read
// as GBK, as archives made on Chinese Windows have them, and "\" separates folders as "/" does.
class ResourceUnpacker {
public:
    // `size` bytes of the file from `offset`; one span for an archive that lies in one piece.
    struct Span {
        qint64 offset = 0;
        qint64 size = 0;
    };

    // `budget` (may be null: the archive's own size is the measure) must outlive the unpacker.
    ResourceUnpacker(const QString &filePath, const QList<Span> &spans, const QString &targetFolder,
                     UnpackBudget *budget = nullptr);
    ~ResourceUnpacker(); // stops the background thread
    ResourceUnpacker(const ResourceUnpacker &) = delete;
    ResourceUnpacker &operator=(const ResourceUnpacker &) = delete;

    // Reads and checks the archive's directory and makes the target folder with the entries'
    // folders. Nothing else is written.
    bool open(QString *error = nullptr);
    // Unpacks every entry not unpacked yet, on the calling thread.
    bool unpackAll(QString *error = nullptr);
    // Starts the background thread: the entries named in `order` ("图片/a.jpg"), then the rest.
    void startBackground(const QStringList &order);
    // How far the entry a caller waits for is: its bytes written so far and its size.
    using Progress = std::function<void(quint64 done, quint64 total)>;
    // Blocks until the entry of that path (below the target, "/"-separated) is unpacked, and
    // unpacks it at once when nobody has begun it. False when the archive has no such entry or
    // it could not be unpacked. While it waits for an entry that is not there yet, `progress`
    // is called on the calling thread about every 50 ms, and once at the end; the unpacking
    // itself runs on another thread then, so the caller may show the progress and handle
    // events, even ones that ask for another entry.
    bool ensure(const QString &relativePath, const Progress &progress = {});
    // Stops the background thread (an entry half written is removed); harmless when repeated.
    void stop();
    // Whether every entry has been unpacked (or has failed).
    bool finished() const;
    // The first failure met, in the background or on demand.
    QString errorString() const;

    // The resources a lesson's pages name, in page order, as paths below the resource folder:
    // per page its background, its components' files and its attached resources.
    static QStringList pageOrder(const document::Lesson &lesson);

private:
    struct Entry {
        quint64 index = 0;
        QString path; // below the target
        bool folder = false;
        quint64 size = 0; // declared uncompressed size
        quint64 written = 0;
        enum class State { Waiting, Busy, Done, Failed } state = State::Waiting;
    };
    struct Archive; // one open handle; each thread has its own

    bool unpackEntry(Archive &archive, qsizetype index, QString *error);
    // Takes the entry for this thread when it waits; false when it is done, failed or busy.
    bool claim(qsizetype index);
    void settle(qsizetype index, bool ok, const QString &error);
    void run(QList<qsizetype> order);

    QString m_filePath;
    QList<Span> m_spans;
    QString m_target;
    UnpackBudget *m_budget;
    std::unique_ptr<UnpackBudget> m_ownBudget;

    QList<Entry> m_entries;
    QHash<QString, qsizetype> m_byPath;
    mutable std::mutex m_mutex; // guards the entries' states, the budget and m_error
    std::condition_variable m_settled;
    std::mutex m_demandMutex; // the on-demand handle is used by one caller at a time
    std::unique_ptr<Archive> m_demand;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    QString m_error;
};

} // namespace velunar::courseware
