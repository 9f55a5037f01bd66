/*
 * Enforces UnpackBudget's two bounds. The constructor and addSource raise a lifetime cap of
 * maxUnpackRatio times the summed source sizes, and begin measures one unpack's disk room. Callers
 * check declared sizes with allows and then charge the bytes actually written; room takes the
 * tighter bound, and unknown free space leaves the cap alone.
 */
#include "unpackbudget.h"

#include <QStorageInfo>

#include <limits>

namespace velunar::courseware {

namespace {

constexpr qint64 unbounded = std::numeric_limits<qint64>::max();

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

qint64 fileSystemFreeSpace(const QString &folder)
{
    const QStorageInfo storage(folder);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

} // namespace

bool addDeclared(quint64 &total, quint64 size)
{
    quint64 sum = 0;
    // Wrapping is caught as well as passing the largest qint64: a total of 10 plus a size of 2^64
    // − 5 wraps to 5 and is refused.
    if (qAddOverflow(total, size, &sum) || sum > quint64(unbounded))
        return false;
    total = sum;
    return true;
}

UnpackBudget::UnpackBudget(qint64 sourceBytes, FreeSpace freeSpace)
    : m_freeSpace(freeSpace ? std::move(freeSpace) : FreeSpace(fileSystemFreeSpace))
{
    addSource(sourceBytes);
}

void UnpackBudget::addSource(qint64 bytes)
{
    qint64 more = 0;
    if (bytes <= 0)
        return;
    // A 50 MB source raises the cap by 1000 MB; a product or sum past qint64 pins it at unbounded
    // instead of wrapping.
    if (qMulOverflow(bytes, limits::maxUnpackRatio, &more) || qAddOverflow(m_limit, more, &m_limit))
        m_limit = unbounded;
}

bool UnpackBudget::begin(const QString &folder, QString *error)
{
    // Only the per-unpack disk count restarts; m_written carries over, so the ratio cap spans
    // every unpack.
    m_diskUsed = 0;
    const qint64 free = m_freeSpace(folder);
    // With 100 MiB free the room is 84 MiB; with 10 MiB it is 0 and the unpack is refused.
    m_diskRoom = free < 0 ? -1 : qMax<qint64>(0, free - limits::freeSpaceReserve);
    if (m_diskRoom == 0)
        return fail(error, QStringLiteral("no room to unpack into %1: %2 bytes free, %3 kept "
                                          "in reserve")
                               .arg(folder)
                               .arg(free)
                               .arg(limits::freeSpaceReserve));
    return true;
}

qint64 UnpackBudget::room() const
{
    const qint64 ratioRoom = qMax<qint64>(0, m_limit - m_written);
    if (m_diskRoom < 0)
        return ratioRoom;
    return qMin(ratioRoom, qMax<qint64>(0, m_diskRoom - m_diskUsed));
}

bool UnpackBudget::allows(quint64 bytes, QString *error) const
{
    if (bytes <= quint64(room()))
        return true;
    // The ratio cap is tested first, so the free-space message is given only when the cap alone
    // would have let the bytes through.
    if (bytes > quint64(qMax<qint64>(0, m_limit - m_written)))
        return fail(error, QStringLiteral("refused: unpacking %1 more bytes would write more than "
                                          "%2 times the courseware's size (at most %3 bytes, "
                                          "%4 written)")
                               .arg(bytes)
                               .arg(limits::maxUnpackRatio)
                               .arg(m_limit)
                               .arg(m_written));
    return fail(error, QStringLiteral("not enough free space: %1 more bytes to unpack, room for %2")
                           .arg(bytes)
                           .arg(room()));
}

bool UnpackBudget::charge(qint64 bytes, QString *error)
{
    if (bytes <= 0)
        return true;
    if (!allows(quint64(bytes), error))
        return false;
    m_written += bytes;
    m_diskUsed += bytes;
    return true;
}

} // namespace velunar::courseware
