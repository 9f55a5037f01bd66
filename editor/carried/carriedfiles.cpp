/*
 * Hands out the files the editor carries as byte arrays, without copying. The updater, the icon
 * and twelve numbered backgrounds come from arrays linked into the binary. The player program is
 * found beside the running binary or in a library folder next to it, mapped into memory, and
 * accepted only when it ends with the courseware trailer marker preceded by a zero byte. Accepted
 * mappings stay open for the rest of the process, so the arrays handed out stay valid.
 */
#include "carriedfiles.h"

#include "courseware/coursewareformat.h"

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <mutex>
#include <vector>

// Begin and end of each carried file, defined by the generated carrieddata.cpp.
#define VELUNAR_CARRIED(name)                                                                      \
    extern "C" const char velunar_carried_##name##_begin[];                                        \
    extern "C" const char velunar_carried_##name##_end[];
// Each line declares, with C linkage, the begin and end symbols that the generated data file
// defines for one carried file.
VELUNAR_CARRIED(updater)
VELUNAR_CARRIED(icon)
VELUNAR_CARRIED(background01)
VELUNAR_CARRIED(background02)
VELUNAR_CARRIED(background03)
VELUNAR_CARRIED(background04)
VELUNAR_CARRIED(background05)
VELUNAR_CARRIED(background06)
VELUNAR_CARRIED(background07)
VELUNAR_CARRIED(background08)
VELUNAR_CARRIED(background09)
VELUNAR_CARRIED(background10)
VELUNAR_CARRIED(background11)
VELUNAR_CARRIED(background12)
#undef VELUNAR_CARRIED

namespace velunar::editor {

namespace {

// Wraps the linked-in bytes without copying them; the size is the distance from begin to end.
QByteArray bytes(const char *begin, const char *end)
{
    return QByteArray::fromRawData(begin, end - begin);
}

} // namespace

#define VELUNAR_BYTES(name) bytes(velunar_carried_##name##_begin, velunar_carried_##name##_end)

QString playerProgramFile(const QString &programFolder)
{
    if (programFolder.isEmpty())
        return {};
    const QString name = QStringLiteral("/lessonview.program");
    // The program is looked for in the given folder first, then in ../lib/velunar beside it. The
    // first regular file found is returned with its links resolved; if neither exists, the result
    // is an empty string.
    for (const QString &candidate :
         {programFolder + name, programFolder + QStringLiteral("/../lib/velunar") + name}) {
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).canonicalFilePath();
    }
    return {};
}

QByteArray mappedPlayerProgram(const QString &path)
{
    if (path.isEmpty())
        return {};
    // The file stays open and mapped until the process ends, as the bytes are handed out without
    // a copy. A package upgrade replaces the file by a new one; this mapping keeps the old.
    static std::mutex keptLock;
    static std::vector<std::unique_ptr<QFile>> kept;
    auto file = std::make_unique<QFile>(path);
    // A file that cannot be opened, or is empty, gets no mapping and gives an empty result.
    const qint64 size = file->open(QIODevice::ReadOnly) ? file->size() : 0;
    const uchar *data = size > 0 ? file->map(0, size) : nullptr;
    if (!data)
        return {};
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), size);
    const QByteArrayView marker = courseware::trailerMarker();
    // The bytes must end with the trailer marker, with a zero byte just before it; a file no
    // longer than the marker fails.
    if (bytes.size() <= marker.size() || !bytes.endsWith(marker) ||
        bytes.at(bytes.size() - marker.size() - 1) != '\0')
        return {};
    // On any earlier return the QFile goes out of scope, which unmaps and closes it, so only
    // accepted files are kept; the lock guards kept against concurrent calls.
    const std::lock_guard<std::mutex> hold(keptLock);
    kept.push_back(std::move(file));
    return bytes;
}

// The program is found and mapped only once, on the first call; later calls return the same bytes,
// which stay empty if that first attempt failed.
QByteArray carriedPlayerProgram()
{
    // The folder of the running binary itself.
    static const QByteArray program = mappedPlayerProgram(playerProgramFile(
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath()));
    return program;
}

QByteArray carriedUpdater()
{
    return VELUNAR_BYTES(updater);
}

QByteArray carriedIcon()
{
    return VELUNAR_BYTES(icon);
}

QByteArray carriedBackground(int n)
{
    // Backgrounds are numbered 1 to 12; any other number gives an empty array.
    switch (n) {
    case 1:
        return VELUNAR_BYTES(background01);
    case 2:
        return VELUNAR_BYTES(background02);
    case 3:
        return VELUNAR_BYTES(background03);
    case 4:
        return VELUNAR_BYTES(background04);
    case 5:
        return VELUNAR_BYTES(background05);
    case 6:
        return VELUNAR_BYTES(background06);
    case 7:
        return VELUNAR_BYTES(background07);
    case 8:
        return VELUNAR_BYTES(background08);
    case 9:
        return VELUNAR_BYTES(background09);
    case 10:
        return VELUNAR_BYTES(background10);
    case 11:
        return VELUNAR_BYTES(background11);
    case 12:
        return VELUNAR_BYTES(background12);
    default:
        return {};
    }
}

} // namespace velunar::editor
