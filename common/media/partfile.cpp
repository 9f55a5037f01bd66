/*
 * Holds output in a hidden file beside the target until commit renames it over the target; a
 * PartFile never committed has its file removed when it is destroyed.
 */
#include "media/partfile.h"

#include <QFileInfo>

#include <cstdio>

namespace velunar::media {

PartFile::PartFile(const QString &target)
    : m_target(target), m_file(QFileInfo(target).absolutePath() + QStringLiteral("/.") +
                               QFileInfo(target).fileName() + QStringLiteral(".XXXXXX.part"))
{
    m_file.setAutoRemove(true);
    // Readable by all, as any file the user makes.
    m_ok = m_file.open() && m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Closing keeps the file on disk under its name, so writers can open it by path().
    m_file.close();
}

bool PartFile::commit()
{
    if (!m_ok || std::rename(QFile::encodeName(path()).constData(),
                             QFile::encodeName(m_target).constData()) != 0)
        return false;
    m_file.setAutoRemove(false);
    return true;
}

} // namespace velunar::media
