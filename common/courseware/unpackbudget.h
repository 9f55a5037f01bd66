#pragma once

#include <QString>

#include <functional>

namespace velunar::courseware {

namespace limits {
// What a courseware may unpack, against its own size (the executable, and "item.dat" beside it
// in mode "2"). Lessons are mostly JPEG pictures, MP4 and WMV videos, MP3 and WAV sounds, which
// deflate hardly shrinks (ratio near 1); even bitmaps and text documents pack only a few times
// smaller, and the player program inside the executable is part of the size. Twenty times the
// courseware is far more than a real lesson ever unpacks to; a file that asks for more is a
// decompression bomb.
inline constexpr qint64 maxUnpackRatio = 20;
// Unpacking stops this far short of filling the disk, so the rest of the system keeps room.
inline constexpr qint64 freeSpaceReserve = qint64(16) << 20;
} // namespace limits

// Counts what unpacking a courseware writes and refuses what goes beyond its bounds: in total
// no more than maxUnpackRatio times the courseware's own size, and in each unpack no more than
// the room its target's file system had when the unpack began, less freeSpaceReserve. Sizes
// declared by a file are checked before anything is written, and the bytes actually written
// are charged as they come, since declared sizes can lie.
class UnpackBudget {
public:
    // Free bytes on the file system holding a folder; -1 when unknown.
    using FreeSpace = std::function<qint64(const QString &folder)>;

    // sourceBytes: the size of the file the data comes from. freeSpace defaults to asking the
    // file system.
    explicit UnpackBudget(qint64 sourceBytes = 0, FreeSpace freeSpace = {});

    // Another file of the courseware (mode "2"'s "item.dat") that adds to its size.
    void addSource(qint64 bytes);

    // Starts an unpack into `folder`: measures the room there. False when there is none.
    bool begin(const QString &folder, QString *error = nullptr);
    // Whether `bytes` more may still be written (checked before writing them).
    bool allows(quint64 bytes, QString *error = nullptr) const;
    // Counts bytes actually written; false once they go beyond either bound.
    bool charge(qint64 bytes, QString *error = nullptr);

    // The most the current unpack may still write.
    qint64 room() const;
    qint64 limit() const { return m_limit; }
    qint64 written() const { return m_written; }

private:
    FreeSpace m_freeSpace;
    qint64 m_limit = 0;     // maxUnpackRatio × the courseware's size
    qint64 m_written = 0;   // by every unpack so far
    qint64 m_diskRoom = -1; // free space less the reserve at the start of this unpack; -1 unknown
    qint64 m_diskUsed = 0;  // written by this unpack
};

// Adds a declared size to a total; false (total unchanged) when the sum would pass the largest
// qint64, which no real archive comes near: such sizes are made to wrap a sum round.
bool addDeclared(quint64 &total, quint64 size);

} // namespace velunar::courseware
