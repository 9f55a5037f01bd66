/*
 * Builds inputs for the courseware tests: seeded bytes, whole-file reads and writes, a
 * size-limited tmpfs for full-disk cases, courseware executables made through configurationBlock,
 * packBlock and coursewareExecutable, and ZIP archives written field by field. makeZip writes each
 * local header and its data in turn while it gathers the matching central records, then appends
 * those and the end record. centralDirectory reads the name, flags and method back from such
 * records.
 */
#include "courseware_helper.h"

#include "courseware/coursewareexecutable.h"
#include "courseware/coursewareformat.h"
#include "courseware/packedblock.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include <sys/mount.h>
#include <zlib.h>

namespace coursewaretest {

QByteArray noise(qsizetype size, quint32 seed)
{
    // The same seed gives the same sequence, so a test can make its data again; each byte keeps
    // the low 8 bits of a 32-bit draw.
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.generate());
    return bytes;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, the same result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when every byte was written; Truncate drops older, longer contents.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

SmallDisk::SmallDisk(const QString &folder, qint64 bytes) : m_folder(QFile::encodeName(folder))
{
    // For 65536 bytes the options read size=65536,mode=0700; MS_NOSUID and MS_NODEV make the mount
    // ignore setuid bits and device files.
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    m_ok = ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                   options.constData()) == 0;
}

SmallDisk::~SmallDisk()
{
    if (m_ok)
        ::umount2(m_folder.constData(), MNT_DETACH);
}

QByteArray fakePlayerProgram()
{
    const QByteArray marker = velunar::courseware::trailerMarker().toByteArray();
    // Starts with the ELF magic byte 0x7f and holds the marker twice, once inside the image and
    // once after the 'Z', so code that looks for the marker meets two places it could match.
    return QByteArray("\x7f"
                      "ELF image start ") +
           marker + QByteArray("image end") + 'Z' + marker + QByteArray("trailer");
}

QByteArray coursewareBytes(const QByteArray &player, const velunar::courseware::Configuration &c,
                           const QByteArray &archive)
{
    using namespace velunar::courseware;
    const QByteArray packed = packBlock(configurationBlock(c, archive));
    // An empty array is returned whenever coursewareExecutable gives no value.
    return coursewareExecutable(player, packed).value_or(QByteArray());
}

namespace {

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

QByteArray rawDeflate(const QByteArray &data)
{
    z_stream zs{};
    // Window bits of -15 give raw deflate without a zlib header or checksum, the form that ZIP
    // method 8 stores.
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound sizes the buffer for the whole output, so one Z_FINISH call ends the stream;
    // out is then cut to total_out.
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))), '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

} // namespace

QByteArray makeZip(const QList<ZipEntry> &entries)
{
    QByteArray zip;
    QByteArray central;
    for (const ZipEntry &e : entries) {
        const QByteArray stored = e.deflate ? rawDeflate(e.data) : e.data;
        // The CRC is taken over the real data, whatever declaredSize claims.
        const quint32 crc = quint32(
            crc32(0, reinterpret_cast<const Bytef *>(e.data.constData()), uInt(e.data.size())));
        const quint64 declared = quint64(e.declaredSize >= 0 ? e.declaredSize : e.data.size());
        // A size of 4 GiB or more goes into a zip64 extra field, the 32-bit field says 0xFFFFFFFF.
        const bool zip64 = declared >= 0xFFFFFFFFull;
        // Example: 5 GiB (0x140000000) writes 0xFFFFFFFF here, then an extra field with id 0x0001,
        // length 8, low half 0x40000000 and high half 0x00000001. The compressed size stays a
        // 32-bit field.
        const quint32 size = zip64 ? 0xFFFFFFFFu : quint32(declared);
        QByteArray extra;
        if (zip64) {
            put16(extra, 0x0001);
            put16(extra, 8);
            put32(extra, quint32(declared));
            put32(extra, quint32(declared >> 32));
        }
        // Bit 11 (0x0800) declares the name as UTF-8; without it the name bytes carry no declared
        // encoding.
        const quint16 flags = e.utf8Flag ? 0x0800 : 0;
        const quint16 method = e.deflate ? 8 : 0;
        const quint32 offset = quint32(zip.size());
        put32(zip, 0x04034b50);
        // Version needed: 45 when a zip64 field is present, 20 otherwise.
        put16(zip, zip64 ? 45 : 20);
        put16(zip, flags);
        put16(zip, method);
        // A zero time and a fixed date field make the same entries give the same bytes.
        put16(zip, 0);
        put16(zip, 0x21);
        put32(zip, crc);
        put32(zip, quint32(stored.size()));
        put32(zip, size);
        put16(zip, quint16(e.rawName.size()));
        put16(zip, quint16(extra.size()));
        zip += e.rawName + extra + stored;

        // The central record repeats the local fields and adds a comment length, disk number and
        // internal and external attributes, all 0, and then the local header's offset.
        put32(central, 0x02014b50);
        put16(central, 20); // made by: MS-DOS
        put16(central, zip64 ? 45 : 20);
        put16(central, flags);
        put16(central, method);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, quint32(stored.size()));
        put32(central, size);
        put16(central, quint16(e.rawName.size()));
        put16(central, quint16(extra.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central += e.rawName + extra;
    }
    const quint32 centralOffset = quint32(zip.size());
    zip += central;
    // The end record holds disk numbers 0, the entry count twice, the central directory's size and
    // offset, and an empty comment; no zip64 end record is written.
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, quint16(entries.size()));
    put16(zip, quint16(entries.size()));
    put32(zip, quint32(central.size()));
    put32(zip, centralOffset);
    put16(zip, 0);
    return zip;
}

QList<CentralEntry> centralDirectory(const QByteArray &zip)
{
    QList<CentralEntry> result;
    qsizetype at = 0;
    // In each record the flags sit at offset 8, the method at 10, the name, extra and comment
    // lengths at 28, 30 and 32, and the name starts at 46.
    while ((at = zip.indexOf(QByteArray("PK\x01\x02", 4), at)) >= 0) {
        const char *p = zip.constData() + at;
        const quint16 nameLength = qFromLittleEndian<quint16>(p + 28);
        const quint16 extraLength = qFromLittleEndian<quint16>(p + 30);
        const quint16 commentLength = qFromLittleEndian<quint16>(p + 32);
        result.append({zip.mid(at + 46, nameLength), qFromLittleEndian<quint16>(p + 8),
                       qFromLittleEndian<quint16>(p + 10)});
        at += 46 + nameLength + extraLength + commentLength;
    }
    return result;
}

} // namespace coursewaretest
