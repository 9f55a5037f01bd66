#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace velunar::courseware {

// A courseware executable is the player program P with data inserted before its trailer:
// P[0 … m−2], the separator block, the packed configuration, P[m−1 … end], where m is the
// offset of the last trailer marker in P. The byte just before the marker (padding of the
// player image) therefore ends up just before the marker again.

// Offset of the first / last occurrence of `pattern` in the device, scanning in bounded
// chunks (the device must be seekable for findLast); nullopt when absent.
std::optional<qint64> findFirst(QIODevice &in, QByteArrayView pattern);
std::optional<qint64> findLast(QIODevice &in, QByteArrayView pattern);

// Writes the executable, copying `packedSize` bytes of the packed configuration from
// `packedConfiguration`. Fails when P has no trailer marker with a byte before it, or when its
// image already holds the separator block (the result could not be read back).
bool writeCoursewareExecutable(QByteArrayView playerProgram, QIODevice &packedConfiguration,
                               qint64 packedSize, QIODevice &out, QString *error = nullptr);
// The same, packing the configuration block on the way: `configurationSize` bytes of the
// unpacked block are read from `configuration` and deflated straight into `out`, so neither
// the block nor its packed form is ever held whole. `progress` (may be empty) gets the block
// bytes packed so far. From block offset `storedFrom` on (-1: never) the block goes in as
// stored deflate blocks (see packBlock).
bool writeCoursewareExecutablePacking(QByteArrayView playerProgram, QIODevice &configuration,
                                      qint64 configurationSize, QIODevice &out,
                                      QString *error = nullptr,
                                      const std::function<void(qint64 done)> &progress = {},
                                      qint64 storedFrom = -1);
std::optional<QByteArray> coursewareExecutable(QByteArrayView playerProgram,
                                               QByteArrayView packedConfiguration,
                                               QString *error = nullptr);

// Where the packed configuration lies in a courseware executable: from just after the first
// separator block up to (not including) the byte before the last marker.
struct ConfigurationLocation {
    enum class Failure { None, NoSeparator, Damaged };
    Failure failure = Failure::None;
    QString error;
    qint64 start = 0;
    qint64 size = 0;

    bool ok() const { return failure == Failure::None; }
};
ConfigurationLocation locateConfiguration(QIODevice &executable);

} // namespace velunar::courseware
