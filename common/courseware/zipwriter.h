#pragma once

#include <QList>
#include <QString>

#include <functional>

class QIODevice;

namespace velunar::courseware {

namespace limits {
// Files are read and deflated in pieces of this size, each on a worker thread; each piece is
// primed with the last 32 KB of the one before, so the result is as small as one stream.
inline constexpr qint64 zipChunkBytes = 1 << 20;
// Stored files are copied in larger pieces, on the writing thread.
inline constexpr qint64 zipStoredChunkBytes = 4 << 20;
// Pieces read ahead of the writer per worker thread: bounds memory to a few megabytes.
inline constexpr int zipChunksAheadPerThread = 3;
// How a file is judged before it is packed: a small file by one sample from its start of up to
// this size...
inline constexpr qint64 zipSampleBytes = 32 * 1024;
// ...a larger one by this many samples of this size spread evenly over it, so that its headers
// (an AVI's index, a photo's metadata), which pack well, do not speak for the whole file...
inline constexpr int zipSpreadSamples = 8;
inline constexpr qint64 zipSpreadSampleBytes = 8 * 1024;
// ...each deflated at the fastest level; a file whose samples shrink by less than this share (in
// percent) is stored: JPEG, MP3, MP4 and other compressed media gain nothing from deflate but
// cost its time.
inline constexpr int zipStoreBelowSavingPercent = 10;
// The deflate level of the other files; zip's default.
inline constexpr int zipDeflateLevel = 6;
} // namespace limits

// Writes a standard ZIP archive to a sequential device, deflating on every core. Entries are
// written in order, each with a data descriptor (sizes and CRC after the data), so the device
// is never sought; sizes, offsets and counts beyond the classic fields go into zip64 records.
// Names are UTF-8 with the UTF-8 flag. Files whose content does not compress are stored.
class ZipWriter {
public:
    struct File {
        QString name; // in the archive, "/" between folders
        QString path; // on disk
    };

    explicit ZipWriter(QIODevice &out);

    // `progress` gets the bytes of the files read so far and their total.
    void setProgressHandler(std::function<void(qint64 done, qint64 total)> handler);

    // Writes the entries and the central directory. False with `error` set when a file cannot
    // be read or the device cannot be written; the device then holds an incomplete archive.
    bool write(const QList<File> &files, QString *error = nullptr);

    // Whether a file's content is stored rather than deflated, judged from samples compressed
    // at the fastest level.
    static bool looksCompressed(QIODevice &file, qint64 size);

    qint64 bytesWritten() const { return m_written; }

private:
    bool put(const QByteArray &bytes);

    QIODevice &m_out;
    std::function<void(qint64, qint64)> m_progress;
    qint64 m_written = 0;
};

} // namespace velunar::courseware
