/*
 * Mounts a tmpfs capped at the given size on the temporary folder, so tests can fill a real file
 * system. A failed step stores its reason in m_whyNot and leaves m_mounted false. The destructor
 * unmounts only a mount this object made.
 */
#include "smalldisk_helper.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

namespace velunar::testing {

SmallDisk::SmallDisk(qint64 bytes)
{
    if (!m_dir.isValid()) {
        m_whyNot = QStringLiteral("no temporary folder");
        return;
    }
    if (::geteuid() != 0) {
        m_whyNot = QStringLiteral("a small tmpfs needs root to mount; run as root to test a full "
                                  "disk");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        m_whyNot = QStringLiteral("cannot mount a tmpfs: %1")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH detaches lazily, even while files there are still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

} // namespace velunar::testing
