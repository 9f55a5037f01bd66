/*
 * Packs data into a block of an 8-byte header (magic and declared length) followed by one zlib
 * stream, and unpacks such blocks with strict checks, either in memory or streaming between
 * QIODevices. Every public function reduces to two helpers driven by callbacks: deflateAll pulls
 * input views from `next` and pushes output through `put`, and inflateExact does the reverse while
 * counting output against the declared length. piecesOf adapts an in-memory view to `next`, and
 * the streaming forms supply lambdas that read through a chunk buffer. Unpacking validates the
 * header and checks the declared length against maxSize and maxInflatedSize before any buffer is
 * sized by it.
 */
#include "packedblock.h"

#include <QIODevice>
#include <QtEndian>

#include <zlib.h>

#include <functional>

namespace velunar::courseware {

namespace {

// Size of the zlib output buffer and of the streaming read buffers: 256 KiB.
constexpr qsizetype chunkSize = 256 * 1024;

// Stores the message only when the caller asked for one, and always returns false, so each failure
// reads as `return fail(...)`.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

void writeHeader(char *header, quint32 length)
{
    // Both fields are little-endian whatever the host order: the magic in bytes 0 to 3, the length
    // in bytes 4 to 7.
    qToLittleEndian<quint32>(packedBlockMagic, header);
    qToLittleEndian<quint32>(length, header + 4);
}

// Reads the header; the declared length on success.
std::optional<quint32> readHeader(QByteArrayView header, QString *error)
{
    // Any view shorter than 8 bytes, an empty one included, is reported as a truncation with the
    // count actually seen.
    if (header.size() < packedBlockHeaderSize) {
        fail(error,
             QStringLiteral("truncated packed block: %1 of 8 header bytes").arg(header.size()));
        return std::nullopt;
    }
    const quint32 magic = qFromLittleEndian<quint32>(header.data());
    if (magic != packedBlockMagic) {
        fail(error, QStringLiteral("not a packed block: magic 0x%1 instead of 0x033E0F0D")
                        .arg(magic, 8, 16, QLatin1Char('0')));
        return std::nullopt;
    }
    return qFromLittleEndian<quint32>(header.data() + 4);
}

bool checkDeclaredLength(quint32 length, qint64 streamBytes, qint64 maxSize, QString *error)
{
    // Three refusals, in order: a length above the caller's limit, a nonzero length with no stream
    // at all, and a length the stream bytes could not expand to. Example: 100 stream bytes allow
    // at most 100*1040+1024 = 105024, so a declared 200000 fails. A declared 0 with a nonempty
    // stream passes here and is left to inflateExact, which then requires the stream to inflate to
    // nothing.
    if (qint64(length) > maxSize)
        return fail(error, QStringLiteral("packed block declares %1 bytes, more than the limit "
                                          "of %2 bytes")
                               .arg(length)
                               .arg(maxSize));
    if (length > 0 && streamBytes == 0)
        return fail(error, QStringLiteral("truncated packed block: it declares %1 bytes but "
                                          "holds no compressed data")
                               .arg(length));
    if (qint64(length) > maxInflatedSize(streamBytes))
        return fail(error, QStringLiteral("damaged packed block: %1 compressed bytes cannot "
                                          "hold the declared %2 bytes")
                               .arg(streamBytes)
                               .arg(length));
    return true;
}

// Deflates what `next` delivers (an empty view ends the input) into `put`. From input offset
// `storedFrom` on (-1: never) the data goes in as stored blocks: the stream is flushed to a
// byte boundary there and the level drops to 0, so data that is compressed already is copied
// rather than compressed a second time, and the result is still one zlib stream.
bool deflateAll(const std::function<QByteArrayView()> &next,
                const std::function<bool(const char *, qsizetype)> &put, QString *error,
                qint64 storedFrom = -1)
{
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK)
        return fail(error, QStringLiteral("cannot start the compressor"));
    // Ends the compressor on every return path, the early failures below included.
    struct End {
        z_stream *zs;
        ~End() { deflateEnd(zs); }
    } end{&zs};
    QByteArray out(chunkSize, Qt::Uninitialized);
    // Runs deflate until it has room left over (all input taken) or, finishing, the end.
    const auto run = [&](int flush) {
        for (;;) {
            zs.next_out = reinterpret_cast<Bytef *>(out.data());
            zs.avail_out = uInt(out.size());
            const int rc = deflate(&zs, flush);
            if (rc == Z_STREAM_ERROR)
                return fail(error, QStringLiteral("compressor failure"));
            const qsizetype produced = out.size() - qsizetype(zs.avail_out);
            if (produced > 0 && !put(out.constData(), produced))
                return fail(error, QStringLiteral("cannot write the packed data"));
            // Without Z_FINISH, a call that left output room has used up all its input, so the
            // loop ends; a full buffer may still hold pending output and is drained again. With
            // Z_FINISH, only Z_STREAM_END means that everything is out.
            if (flush == Z_FINISH ? rc == Z_STREAM_END : zs.avail_out != 0)
                return true;
        }
    };
    const auto switchToStored = [&] {
        // The flush takes no new input. It only empties what deflate holds and pads the stream to
        // a byte boundary, so the stored blocks that follow start exactly at input offset
        // storedFrom.
        zs.avail_in = 0;
        if (!run(Z_SYNC_FLUSH))
            return false;
        zs.next_out = reinterpret_cast<Bytef *>(out.data());
        zs.avail_out = uInt(out.size());
        // deflateParams can emit the pending block itself when the level changes, so it gets a
        // fresh output buffer, and whatever it produces is passed on like any other output.
        if (deflateParams(&zs, Z_NO_COMPRESSION, Z_DEFAULT_STRATEGY) != Z_OK)
            return fail(error, QStringLiteral("compressor failure"));
        const qsizetype produced = out.size() - qsizetype(zs.avail_out);
        return produced == 0 || put(out.constData(), produced) ||
               fail(error, QStringLiteral("cannot write the packed data"));
    };
    qint64 consumed = 0;
    bool stored = false;
    for (QByteArrayView in = next(); !in.isEmpty(); in = next()) {
        while (!in.isEmpty()) {
            // The switch happens once, when the bytes consumed equal storedFrom. A storedFrom of 0
            // switches before the first byte, and a storedFrom beyond the input never switches.
            if (!stored && storedFrom >= 0 && consumed == storedFrom) {
                if (!switchToStored())
                    return false;
                stored = true;
            }
            qsizetype take = in.size();
            // Before the switch, a piece is cut at storedFrom so that the boundary falls exactly
            // on it. Example: with storedFrom 300000 and 262144-byte pieces, the first piece goes
            // in whole and the second is cut to 37856 bytes; then the switch happens and the
            // second piece's remaining 224288 bytes go in stored.
            if (!stored && storedFrom >= 0)
                take = qsizetype(qMin<qint64>(take, storedFrom - consumed));
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
            zs.avail_in = uInt(take);
            if (!run(Z_NO_FLUSH))
                return false;
            consumed += take;
            in = in.sliced(take);
        }
    }
    // The stream is finished only once `next` returns an empty view. A `next` that stops early
    // therefore still yields a complete, shorter stream.
    return run(Z_FINISH);
}

// Inflates the stream that `next` delivers into `put`, requiring exactly `expected` bytes out
// and the end of the stream exactly at the end of the input. Output is checked as it comes, so
// a stream that inflates to more than expected stops at once.
bool inflateExact(const std::function<QByteArrayView()> &next,
                  const std::function<bool(const char *, qsizetype)> &put, quint64 expected,
                  QString *error)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return fail(error, QStringLiteral("cannot start the decompressor"));
    struct End {
        z_stream *zs;
        ~End() { inflateEnd(zs); }
    } end{&zs};

    // One byte more than expected is enough to see a stream that inflates to too much.
    QByteArray out(qsizetype(qMin<quint64>(expected + 1, chunkSize)), Qt::Uninitialized);
    quint64 total = 0;
    bool ended = false;
    for (;;) {
        // Input is fetched only after zlib has used up the previous piece. An empty view ends the
        // loop, and the end-of-stream and length checks below decide the result.
        if (zs.avail_in == 0) {
            const QByteArrayView in = next();
            if (in.isEmpty())
                break;
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
            zs.avail_in = uInt(in.size());
        }
        // Getting here with `ended` set means input remains after Z_STREAM_END, either left over
        // in the current piece or in a further one.
        if (ended)
            return fail(error, QStringLiteral("damaged packed block: bytes follow the end of "
                                              "the compressed data"));
        zs.next_out = reinterpret_cast<Bytef *>(out.data());
        zs.avail_out = uInt(out.size());
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const qsizetype produced = out.size() - qsizetype(zs.avail_out);
        if (produced > 0) {
            total += quint64(produced);
            // Checked before `put`, so no byte beyond the declared length reaches the output.
            // Example: an expected length of 0 gives a 1-byte buffer, and a stream that yields any
            // byte fails here.
            if (total > expected)
                return fail(error, QStringLiteral("damaged packed block: the data is longer "
                                                  "than the declared %1 bytes")
                                       .arg(expected));
            if (!put(out.constData(), produced))
                return fail(error, QStringLiteral("cannot write the unpacked data"));
        }
        // Looping back lets the top of the loop look for trailing bytes; inflate is not called
        // again.
        if (rc == Z_STREAM_END) {
            ended = true;
            continue;
        }
        // Z_BUF_ERROR with no input left only means zlib needs more input, which the next turn
        // fetches. With input still present, it falls through to the damage report along with
        // every other code.
        if (rc == Z_OK || (rc == Z_BUF_ERROR && zs.avail_in == 0))
            continue;
        return fail(error, QStringLiteral("damaged packed block: %1")
                               .arg(QString::fromLatin1(zs.msg ? zs.msg : "bad compressed data")));
    }
    // Input that runs out before Z_STREAM_END counts as truncated, even when the byte count
    // already matches.
    if (!ended)
        return fail(error, QStringLiteral("truncated packed block: the compressed data ends "
                                          "early"));
    if (total != expected)
        return fail(error, QStringLiteral("damaged packed block: the data holds %1 bytes, the "
                                          "header declares %2")
                               .arg(total)
                               .arg(expected));
    return true;
}

// Hands out a view in pieces zlib can take (its counters are 32-bit).
std::function<QByteArrayView()> piecesOf(QByteArrayView data)
{
    // Each call returns the next piece of at most 1 GiB (1<<30 bytes) and advances the captured
    // copy. After the last piece it returns an empty view, which both helpers take as the end of
    // input.
    return [data]() mutable {
        const QByteArrayView piece = data.first(qMin<qsizetype>(data.size(), 1 << 30));
        data = data.sliced(piece.size());
        return piece;
    };
}

} // namespace

qint64 maxInflatedSize(qint64 streamBytes)
{
    // Example: 10 stream bytes can deliver at most 10*1040+1024 = 11424 bytes.
    return streamBytes * 1040 + 1024;
}

QByteArray packBlock(QByteArrayView data)
{
    // Oversized input returns an empty array, the same result as a compressor failure below. An
    // empty input yields the bare 8-byte header.
    if (data.size() > maxPackedDataSize)
        return {};
    QByteArray block(packedBlockHeaderSize, Qt::Uninitialized);
    writeHeader(block.data(), quint32(data.size()));
    if (data.isEmpty())
        return block;
    // This is only a capacity hint, computed from at most the first 1 GiB; append grows the array
    // past it when needed.
    block.reserve(packedBlockHeaderSize +
                  qsizetype(compressBound(uLong(qMin<qsizetype>(data.size(), 1 << 30)))));
    const bool ok = deflateAll(
        piecesOf(data),
        [&block](const char *p, qsizetype n) {
            block.append(p, n);
            return true;
        },
        nullptr);
    // The append sink never fails, so an empty result here means the compressor failed; a partial
    // block is never returned.
    return ok ? block : QByteArray();
}

bool packBlock(QIODevice &in, qint64 size, QIODevice &out, QString *error,
               const std::function<void(qint64 done)> &progress, qint64 storedFrom)
{
    if (size < 0 || size > maxPackedDataSize)
        return fail(error, QStringLiteral("cannot pack %1 bytes: a packed block holds at most "
                                          "%2 bytes")
                               .arg(size)
                               .arg(maxPackedDataSize));
    char header[packedBlockHeaderSize];
    writeHeader(header, quint32(size));
    // The header is written before any compression, with the length the caller promised. If the
    // input then falls short, the header on `out` disagrees with the stream and the call fails.
    if (out.write(header, sizeof header) != qint64(sizeof header))
        return fail(error,
                    QStringLiteral("cannot write the packed data: %1").arg(out.errorString()));
    if (size == 0)
        return true;

    QByteArray buffer(chunkSize, Qt::Uninitialized);
    qint64 remaining = size;
    bool readFailed = false;
    // Reads at most what is still owed, so nothing past `size` is taken from `in`. A failed or
    // empty read ends the input: deflateAll then finishes the stream normally, and readFailed
    // turns the result into a failure.
    auto next = [&]() -> QByteArrayView {
        if (remaining == 0)
            return {};
        const qint64 got = in.read(buffer.data(), qMin<qint64>(remaining, buffer.size()));
        if (got <= 0) {
            readFailed = true;
            return {};
        }
        remaining -= got;
        // Reported cumulatively as each chunk is read, before it is compressed. Example: a size of
        // 600000 gives calls with 262144, 524288 and 600000.
        if (progress)
            progress(size - remaining);
        return QByteArrayView(buffer.constData(), got);
    };
    // A partial write counts as a failure, and deflateAll stops at the first one.
    auto put = [&out](const char *p, qsizetype n) { return out.write(p, n) == n; };
    if (!deflateAll(next, put, error, storedFrom))
        return false;
    if (readFailed)
        return fail(
            error,
            QStringLiteral("the input ended after %1 of %2 bytes").arg(size - remaining).arg(size));
    return true;
}

std::optional<QByteArray> unpackBlock(QByteArrayView block, QString *error, qint64 maxSize)
{
    const std::optional<quint32> length = readHeader(block, error);
    if (!length)
        return std::nullopt;
    // Everything after the header is taken as the stream; inflateExact rejects any bytes after the
    // zlib stream ends.
    const QByteArrayView stream = block.sliced(packedBlockHeaderSize);
    if (!checkDeclaredLength(*length, stream.size(), maxSize, error))
        return std::nullopt;
    QByteArray data;
    // Only a declared length of 0 gets here, since checkDeclaredLength refuses a nonzero length
    // with no stream.
    if (stream.isEmpty())
        return data;
    // The reservation is bounded by maxSize and by maxInflatedSize of the stream, both checked
    // just above.
    data.reserve(qsizetype(*length));
    auto put = [&data](const char *p, qsizetype n) {
        data.append(p, n);
        return true;
    };
    if (!inflateExact(piecesOf(stream), put, *length, error))
        return std::nullopt;
    return data;
}

bool unpackBlock(QIODevice &in, qint64 blockSize, QIODevice &out, QString *error, qint64 maxSize)
{
    char header[packedBlockHeaderSize];
    // A blockSize below the header size reads nothing from `in` and passes that size on, so
    // readHeader reports the truncation; a negative blockSize counts as 0.
    const qint64 got = blockSize >= packedBlockHeaderSize ? in.read(header, sizeof header)
                                                          : qMax<qint64>(blockSize, 0);
    const std::optional<quint32> length =
        readHeader(QByteArrayView(header, qMax<qint64>(got, 0)), error);
    if (!length)
        return false;
    qint64 remaining = blockSize - packedBlockHeaderSize;
    // The caller's limit is also capped at the largest length a u32 can declare.
    if (!checkDeclaredLength(*length, remaining, qMin(maxSize, maxPackedDataSize), error))
        return false;
    // Only reachable with a declared length of 0 (see checkDeclaredLength).
    if (remaining == 0)
        return true;

    // The buffer is never larger than the stream, so a small block allocates a small buffer.
    QByteArray buffer(qMin<qint64>(remaining, chunkSize), Qt::Uninitialized);
    auto next = [&]() -> QByteArrayView {
        if (remaining == 0)
            return {};
        // A failed or empty read clears `remaining` and ends the input; inflateExact then reports
        // a truncation unless the stream had already ended.
        const qint64 n = in.read(buffer.data(), qMin<qint64>(remaining, buffer.size()));
        if (n <= 0) {
            remaining = 0;
            return {};
        }
        remaining -= n;
        return QByteArrayView(buffer.constData(), n);
    };
    auto put = [&out](const char *p, qsizetype n) { return out.write(p, n) == n; };
    return inflateExact(next, put, *length, error);
}

} // namespace velunar::courseware
