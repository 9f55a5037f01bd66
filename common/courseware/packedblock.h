#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace velunar::courseware {

// A packed block: magic 0x033E0F0D and the data length N (both u32 little-endian), then the
// zlib stream of the data at the default level; an empty input is the 8-byte header alone.
inline constexpr quint32 packedBlockMagic = 0x033E0F0D;
inline constexpr qint64 packedBlockHeaderSize = 8;
// The largest data a block can describe (N is a u32).
inline constexpr qint64 maxPackedDataSize = 0xFFFFFFFFll;
// Unpacking into memory refuses blocks that declare more than this.
inline constexpr qint64 defaultMaxUnpackedInMemory = qint64(1) << 30;

// Deflate cannot expand data by more than about 1032:1, so a stream of this many bytes cannot
// deliver more than maxInflatedSize(streamBytes); a larger declared N is refused before any
// allocation.
qint64 maxInflatedSize(qint64 streamBytes);

QByteArray packBlock(QByteArrayView data);

// Packs exactly `size` bytes read from `in` into `out`, streaming, so memory stays at zlib's
// buffers whatever the size. Fails when `in` delivers fewer bytes or size exceeds a u32.
// `progress` (may be empty) gets the number of input bytes packed so far after each chunk.
// From input offset `storedFrom` on (-1: never) the data goes in as stored deflate blocks, each
// a header of five bytes and the data as it is, starting on a byte boundary: for data that is
// compressed already (a ZIP archive), which deflate would only spend time on.
bool packBlock(QIODevice &in, qint64 size, QIODevice &out, QString *error = nullptr,
               const std::function<void(qint64 done)> &progress = {}, qint64 storedFrom = -1);

// Unpacks a whole block. Fails with a reason on a wrong magic, a short header, a declared
// length above maxSize or beyond what the stream could deliver, a damaged or truncated
// stream, a stream that inflates to more or fewer than N bytes, or bytes after the stream.
std::optional<QByteArray> unpackBlock(QByteArrayView block, QString *error = nullptr,
                                      qint64 maxSize = defaultMaxUnpackedInMemory);

// Streaming form: the block is the next `blockSize` bytes of `in`; the data goes to `out`.
// The same checks apply; `out` may hold part of the data when this fails. Since no more than
// the declared length is ever written, maxSize bounds what reaches `out`.
bool unpackBlock(QIODevice &in, qint64 blockSize, QIODevice &out, QString *error = nullptr,
                 qint64 maxSize = maxPackedDataSize);

} // namespace velunar::courseware
