/*
 * Writes whole files as one zip archive in a single forward pass that never seeks back. Local
 * headers carry flag bit 3 and zero sizes, and each entry's CRC and sizes follow its data in a
 * descriptor. Files are cut into chunks: compressible ones are deflated in parallel on a thread
 * pool, and files that already look compressed are stored. The calling thread reads chunks and
 * queues them, while a writer thread writes them in order and combines their CRCs. Once the writer
 * is joined, the calling thread appends the central directory and end records, using zip64 fields
 * wherever a size, offset or count needs them.
 */
#include "zipwriter.h"

#include "platform/regularfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velunar::courseware {

namespace {

constexpr quint32 localSignature = 0x04034b50;
constexpr quint32 centralSignature = 0x02014b50;
constexpr quint32 descriptorSignature = 0x08074b50;
constexpr quint32 endSignature = 0x06054b50;
constexpr quint32 zip64EndSignature = 0x06064b50;
constexpr quint32 zip64LocatorSignature = 0x07064b50;
constexpr quint64 max32 = 0xFFFFFFFFu;
constexpr quint16 max16 = 0xFFFF;
// An entry this large, or larger, gets zip64 sizes: deflate may grow a file a little.
constexpr qint64 zip64EntryFrom = 0xFF000000;
// With bit 3 set, the CRC and sizes go in a descriptor after the data instead of the local header,
// which is what lets entries be streamed.
constexpr quint16 flagDescriptor = 1 << 3;
constexpr quint16 flagUtf8 = 1 << 11;
// This is deflate's window: back-references reach no further, so a longer dictionary would go
// unused.
constexpr qsizetype dictionaryBytes = 32 * 1024;

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

class Bytes {
public:
    Bytes &u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        m_bytes.append(b, 2);
        return *this;
    }
    Bytes &u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_bytes.append(b, 4);
        return *this;
    }
    Bytes &u64(quint64 v)
    {
        char b[8];
        qToLittleEndian(v, b);
        m_bytes.append(b, 8);
        return *this;
    }
    Bytes &raw(const QByteArray &v)
    {
        m_bytes.append(v);
        return *this;
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// One archive member. crc starts at 0, the CRC of no bytes; the writer thread fills offset, crc,
// compressed and size as pieces arrive.
struct Entry {
    QByteArray name; // UTF-8
    quint16 flags = flagDescriptor;
    bool stored = false;
    bool zip64 = false;
    quint16 time = 0;
    quint16 date = 0;
    quint64 offset = 0;
    quint32 crc = 0;
    quint64 compressed = 0;
    quint64 size = 0;
};

// A piece of a file after its worker: the bytes to write and the CRC of its input.
struct Piece {
    QByteArray data;
    quint32 crc = 0;
    qint64 inputSize = 0;
    bool ok = true;
};

// Deflates one piece as raw deflate. A piece that is not the last of its file ends with a sync
// flush (byte-aligned, not final), so the pieces of a file put end to end are one valid stream.
Piece packPiece(const QByteArray &input, const QByteArray &dictionary, bool last, bool stored)
{
    Piece piece;
    piece.inputSize = input.size();
    // The CRC covers each piece's uncompressed input on its own, so pieces can be checksummed
    // apart and combined later in order.
    piece.crc = quint32(
        crc32_z(0, reinterpret_cast<const Bytef *>(input.constData()), z_size_t(input.size())));
    if (stored) {
        piece.data = input;
        return piece;
    }
    z_stream zs{};
    if (deflateInit2(&zs, limits::zipDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        piece.ok = false;
        return piece;
    }
    // A decoder reaching this piece still holds the previous piece's tail in its window, so
    // priming with that tail lets matches reach back into it without breaking the joined stream.
    if (!dictionary.isEmpty())
        deflateSetDictionary(&zs, reinterpret_cast<const Bytef *>(dictionary.constData()),
                             uInt(dictionary.size()));
    piece.data.resize(qsizetype(deflateBound(&zs, uLong(input.size()))) + 64);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
    zs.avail_in = uInt(input.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        // The pointer is recomputed from total_out each round, because resizing the buffer below
        // may move its data.
        zs.next_out = reinterpret_cast<Bytef *>(piece.data.data()) + zs.total_out;
        zs.avail_out = uInt(piece.data.size() - qsizetype(zs.total_out));
        const int rc = deflate(&zs, flush);
        if (rc == Z_STREAM_ERROR) {
            piece.ok = false;
            break;
        }
        // A final piece is done at Z_STREAM_END. A sync flush is complete only once all input is
        // taken and some output room is left over, because a full buffer may still hold pending
        // flush bytes.
        if (last ? rc == Z_STREAM_END : (zs.avail_in == 0 && zs.avail_out > 0))
            break;
        if (zs.avail_out == 0)
            piece.data.resize(piece.data.size() * 2);
    }
    piece.data.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return piece;
}

void dosTime(const QDateTime &when, quint16 *time, quint16 *date)
{
    const QDateTime local = when.isValid() ? when.toLocalTime() : QDateTime::currentDateTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // A DOS date holds the year in 7 bits counted from 1980, so the year is clamped to that span.
    // Seconds are stored halved, so 59 s becomes 29.
    const int year = qBound(1980, d.year(), 2107);
    *date = quint16(((year - 1980) << 9) | (d.month() << 5) | d.day());
    *time = quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
}

QByteArray localHeader(const Entry &e)
{
    Bytes b;
    // The CRC and sizes stay zero here because they go in the descriptor. A zip64 entry instead
    // marks both sizes 0xFFFFFFFF, needs version 4.5, and adds an extra field of two zero 64-bit
    // sizes (4 header bytes plus 16, hence length 20).
    b.u32(localSignature)
        .u16(e.zip64 ? 45 : 20)
        .u16(e.flags)
        .u16(e.stored ? 0 : 8)
        .u16(e.time)
        .u16(e.date)
        .u32(0)
        .u32(e.zip64 ? quint32(max32) : 0)
        .u32(e.zip64 ? quint32(max32) : 0)
        .u16(quint16(e.name.size()))
        .u16(e.zip64 ? 20 : 0)
        .raw(e.name);
    if (e.zip64)
        b.u16(0x0001).u16(16).u64(0).u64(0);
    return b.bytes();
}

QByteArray descriptor(const Entry &e)
{
    Bytes b;
    b.u32(descriptorSignature).u32(e.crc);
    // Readers expect 64-bit descriptor sizes exactly when the local header had the zip64 extra
    // field, so both follow e.zip64.
    if (e.zip64)
        b.u64(e.compressed).u64(e.size);
    else
        b.u32(quint32(e.compressed)).u32(quint32(e.size));
    return b.bytes();
}

QByteArray centralHeader(const Entry &e)
{
    Bytes extra;
    // A zip64 entry repeats both sizes here even when they fit, to match its local header. The
    // offset goes here only from 4 GiB on. The fields keep the size, compressed, offset order that
    // zip64 fixes.
    const bool bigSize = e.size >= max32 || e.zip64;
    const bool bigCompressed = e.compressed >= max32 || e.zip64;
    const bool bigOffset = e.offset >= max32;
    if (bigSize)
        extra.u64(e.size);
    if (bigCompressed)
        extra.u64(e.compressed);
    if (bigOffset)
        extra.u64(e.offset);
    QByteArray extraField;
    if (!extra.bytes().isEmpty())
        extraField =
            Bytes().u16(0x0001).u16(quint16(extra.bytes().size())).raw(extra.bytes()).bytes();
    const bool zip64 = !extraField.isEmpty();
    Bytes b;
    // High byte 3 names Unix as the host, so the external attributes below read as a Unix
    // regular-file mode with permissions 644.
    b.u32(centralSignature)
        .u16((3 << 8) | 45) // made on Unix
        .u16(zip64 ? 45 : 20)
        .u16(e.flags)
        .u16(e.stored ? 0 : 8)
        .u16(e.time)
        .u16(e.date)
        .u32(e.crc)
        .u32(bigCompressed ? quint32(max32) : quint32(e.compressed))
        .u32(bigSize ? quint32(max32) : quint32(e.size))
        .u16(quint16(e.name.size()))
        .u16(quint16(extraField.size()))
        .u16(0) // comment
        .u16(0) // disk
        .u16(0) // internal attributes
        .u32(quint32(0100644) << 16)
        .u32(bigOffset ? quint32(max32) : quint32(e.offset))
        .raw(e.name)
        .raw(extraField);
    return b.bytes();
}

QByteArray endRecords(quint64 count, quint64 directoryOffset, quint64 directorySize)
{
    Bytes b;
    const bool zip64 = count >= max16 || directoryOffset >= max32 || directorySize >= max32;
    // Zip64 records are needed once the count fills 16 bits or the directory's offset or size
    // fills 32. The zip64 end record sits right after the directory, where the locator points, and
    // 44 is its length without its first 12 bytes.
    if (zip64) {
        const quint64 zip64EndOffset = directoryOffset + directorySize;
        b.u32(zip64EndSignature)
            .u64(44)
            .u16((3 << 8) | 45)
            .u16(45)
            .u32(0)
            .u32(0)
            .u64(count)
            .u64(count)
            .u64(directorySize)
            .u64(directoryOffset);
        b.u32(zip64LocatorSignature).u32(0).u64(zip64EndOffset).u32(1);
    }
    // The classic end record always follows, with fields that do not fit saturated to their
    // all-ones markers, which send readers to the zip64 record.
    b.u32(endSignature)
        .u16(0)
        .u16(0)
        .u16(quint16(qMin<quint64>(count, max16)))
        .u16(quint16(qMin<quint64>(count, max16)))
        .u32(quint32(qMin<quint64>(directorySize, max32)))
        .u32(quint32(qMin<quint64>(directoryOffset, max32)))
        .u16(0);
    return b.bytes();
}

} // namespace

ZipWriter::ZipWriter(QIODevice &out) : m_out(out) {}

void ZipWriter::setProgressHandler(std::function<void(qint64, qint64)> handler)
{
    m_progress = std::move(handler);
}

bool ZipWriter::put(const QByteArray &bytes)
{
    // A short write is a failure. m_written is the archive offset of the next byte and serves as
    // each entry's local-header offset and the directory offset.
    if (m_out.write(bytes) != bytes.size())
        return false;
    m_written += bytes.size();
    return true;
}

bool ZipWriter::looksCompressed(QIODevice &file, qint64 size)
{
    if (size < 4 * 1024)
        return false; // too small to judge, and cheap to deflate
    // Smaller files are judged by one sample from their start. Larger ones are sampled at the
    // midpoints of zipSpreadSamples equal slices, so 4 slices of an 8 MiB file give offsets 1, 3,
    // 5 and 7 MiB. The size test keeps each slice at least twice a sample long, so samples never
    // overlap.
    QList<qint64> offsets{0};
    qint64 sampleBytes = limits::zipSampleBytes;
    if (size > 2 * limits::zipSpreadSamples * limits::zipSpreadSampleBytes) {
        offsets.clear();
        for (int i = 0; i < limits::zipSpreadSamples; ++i)
            offsets.append((2 * i + 1) * size / (2 * limits::zipSpreadSamples));
        sampleBytes = limits::zipSpreadSampleBytes;
    }
    qint64 in = 0;
    qint64 out = 0;
    QByteArray packed;
    for (const qint64 offset : offsets) {
        // A failed seek answers false, so the file is deflated. Sampling moves the read position,
        // which the caller resets.
        if (!file.seek(offset))
            return false;
        const QByteArray sample = file.read(sampleBytes);
        if (sample.isEmpty())
            continue;
        uLongf packedSize = compressBound(uLong(sample.size()));
        packed.resize(qsizetype(packedSize));
        if (compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize,
                      reinterpret_cast<const Bytef *>(sample.constData()), uLong(sample.size()),
                      Z_BEST_SPEED) != Z_OK)
            return false;
        in += sample.size();
        out += qint64(packedSize);
    }
    // A file is stored when deflate saves less than zipStoreBelowSavingPercent of the sampled
    // bytes; 100 KiB packing to 98 KiB saves 2 percent. With nothing read at all, the answer is
    // false.
    return in > 0 && (in - out) * 100 < in * limits::zipStoreBelowSavingPercent;
}

bool ZipWriter::write(const QList<File> &files, QString *error)
{
    qint64 total = 0;
    for (const File &file : files)
        total += QFileInfo(file.path).size();
    if (m_progress)
        m_progress(0, total);

    QThreadPool pool;
    pool.setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
    // Capping the queue at this many pieces bounds the memory held by chunks that have been read
    // or deflated but not yet written.
    const qsizetype ahead = qsizetype(pool.maxThreadCount()) * limits::zipChunksAheadPerThread;

    // The calling thread reads and hands pieces on; a writer thread of its own takes them in
    // order, checksums the stored ones and writes, so reading, deflating and writing overlap.
    // Only the writer touches the entries' sizes and m_written until it has ended.
    // One slot per file, made before the writer starts: the reader fills a slot before it hands
    // on the slot's first piece, and the writer alone changes it afterwards.
    std::vector<Entry> entries(size_t(files.size()));
    // Counts the slots filled so far; the central directory is built from slots below this count.
    size_t entryCount = 0;
    struct Pending {
        qsizetype entry = 0;
        bool first = false;
        bool last = false;
        QByteArray stored;        // a stored piece: its bytes, checksummed by the writer
        std::future<Piece> piece; // a deflated piece: from the pool
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Pending> queue;
    bool reading = true;       // the reader may still hand on pieces
    bool writerFailed = false; // the writer has stopped on an error
    bool abandoned = false;    // the reader has failed: what is queued is not written
    QString problem;           // what stopped it, when it was not the device
    std::atomic<qint64> done{0};

    // Writes one piece: the entry's header before its first, the descriptor after its last.
    const auto writePiece = [&](Pending &pending) -> bool {
        // get blocks until the pool has deflated this piece, so pieces are written in the order
        // they were handed on even though the pool finishes them out of order.
        const Piece piece = pending.piece.valid()
                                ? pending.piece.get()
                                : packPiece(pending.stored, {}, pending.last, true);
        Entry &entry = entries[size_t(pending.entry)];
        if (!piece.ok) {
            problem = QStringLiteral("cannot compress %1").arg(files.at(pending.entry).path);
            return false;
        }
        if (pending.first) {
            // The offset is taken before the header is written, so it points at the header's
            // signature.
            entry.offset = quint64(m_written);
            if (!put(localHeader(entry)))
                return false;
        }
        if (!put(piece.data))
            return false;
        // Combining with 0 gives the first piece's own CRC; each later piece extends it by its
        // input length.
        entry.crc = quint32(crc32_combine(entry.crc, piece.crc, z_off_t(piece.inputSize)));
        entry.size += quint64(piece.inputSize);
        entry.compressed += quint64(piece.data.size());
        done += piece.inputSize;
        return !pending.last || put(descriptor(entry));
    };
    std::thread writer([&] {
        for (;;) {
            Pending pending;
            {
                std::unique_lock lock(mutex);
                // Once reading has ended, the writer drains what is queued unless the reader
                // abandoned it, and it leaves when the queue is empty.
                changed.wait(lock, [&] { return !queue.empty() || !reading; });
                if (queue.empty() || abandoned)
                    return;
                pending = std::move(queue.front());
                queue.pop_front();
            }
            changed.notify_all(); // room for the reader
            if (!writePiece(pending)) {
                const std::lock_guard lock(mutex);
                writerFailed = true;
                changed.notify_all();
                return;
            }
        }
    });

    qint64 reported = 0;
    // Runs only on the calling thread, and calls the handler only when the done count has moved
    // since the last report.
    const auto report = [&] {
        const qint64 now = done;
        if (m_progress && now != reported) {
            reported = now;
            m_progress(now, total);
        }
    };
    // Hands a piece to the writer; false when the writer has stopped.
    const auto handOn = [&](Pending pending) -> bool {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return writerFailed || qsizetype(queue.size()) < ahead; });
            if (writerFailed)
                return false;
            queue.push_back(std::move(pending));
        }
        changed.notify_all();
        report();
        return true;
    };
    // Ends the writer after what was handed on, or at once when the reader has `failed`;
    // pieces still with the pool are waited for.
    const auto finish = [&](bool failed) -> bool {
        {
            const std::lock_guard lock(mutex);
            reading = false;
            abandoned = failed;
        }
        changed.notify_all();
        // finish can run twice, since a failed finish(false) is followed by writeError's, and the
        // second time the writer is already joined.
        if (writer.joinable())
            writer.join();
        // Pieces the writer never took may still be deflating; waiting for them means no pool task
        // outlives write.
        for (Pending &pending : queue) {
            if (pending.piece.valid())
                pending.piece.wait();
        }
        pool.waitForDone();
        return !writerFailed;
    };
    const auto stop = [&](const QString &text) {
        finish(true);
        return fail(error, text);
    };
    const auto writeError = [&] {
        finish(true);
        return fail(error,
                    problem.isEmpty()
                        ? QStringLiteral("cannot write the archive: %1").arg(m_out.errorString())
                        : problem);
    };

    for (const File &file : files) {
        QFile in;
        QString openError;
        if (!platform::openRegularFile(in, file.path, &openError))
            return stop(QStringLiteral("cannot read %1: %2").arg(file.path, openError));
        const qint64 size = in.size();
        Entry entry;
        entry.name = file.name.toUtf8();
        // Plain ASCII names need no flag; older readers show them either way.
        if (std::any_of(entry.name.cbegin(), entry.name.cend(), [](char c) { return c & 0x80; }))
            entry.flags |= flagUtf8;
        entry.stored = looksCompressed(in, size);
        // Decided from the size before reading, because the local header that declares zip64 is
        // written before the data.
        entry.zip64 = size >= zip64EntryFrom;
        dosTime(QFileInfo(file.path).lastModified(), &entry.time, &entry.date);
        // looksCompressed moved the read position while sampling.
        if (!in.seek(0))
            return stop(QStringLiteral("cannot read %1").arg(file.path));
        const qsizetype index = qsizetype(entryCount++);
        // The slot is filled before any of its pieces is queued, so the writer never sees a
        // half-made entry.
        entries[size_t(index)] = entry;

        QByteArray dictionary;
        bool first = true;
        // An empty file gives want 0 and a single empty last piece: a header, an empty body and a
        // descriptor. Bytes a file gains after its size was taken are not read.
        for (qint64 left = size;;) {
            const qint64 want =
                qMin(left, entry.stored ? limits::zipStoredChunkBytes : limits::zipChunkBytes);
            QByteArray chunk(qsizetype(want), Qt::Uninitialized);
            const qint64 got = want > 0 ? in.read(chunk.data(), want) : 0;
            if (got < 0)
                return stop(QStringLiteral("cannot read %1: %2").arg(file.path, in.errorString()));
            chunk.truncate(qsizetype(got));
            left -= got;
            // A file that shrank while it was read ends where its bytes end.
            const bool last = left <= 0 || got < want;
            Pending pending;
            pending.entry = index;
            pending.first = first;
            pending.last = last;
            if (entry.stored) {
                pending.stored = chunk;
            } else {
                // The task is held in a shared_ptr because std::packaged_task is move-only and
                // QThreadPool::start needs a copyable callable. chunk and dictionary are captured
                // by copy, so the worker owns its input.
                auto task =
                    std::make_shared<std::packaged_task<Piece()>>([chunk, dictionary, last] {
                        return packPiece(chunk, dictionary, last, false);
                    });
                pending.piece = task->get_future();
                pool.start([task] { (*task)(); });
                dictionary = chunk.right(dictionaryBytes);
            }
            first = false;
            if (!handOn(std::move(pending)))
                return writeError();
            if (last)
                break;
        }
    }
    // Only after the writer has been joined may this thread read the entries and m_written.
    if (!finish(false))
        return writeError();
    report();

    // The directory starts where the last descriptor ended; it is built whole in memory, one
    // central header per file in input order.
    const quint64 directoryOffset = quint64(m_written);
    QByteArray directory;
    for (size_t i = 0; i < entryCount; ++i)
        directory += centralHeader(entries[i]);
    if (!put(directory) ||
        !put(endRecords(quint64(entryCount), directoryOffset, quint64(directory.size()))))
        return fail(error, QStringLiteral("cannot write the archive: %1").arg(m_out.errorString()));
    return true;
}

} // namespace velunar::courseware
