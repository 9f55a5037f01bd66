#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "courseware/configurationblock.h"

// Shared by the courseware tests: byte-level builders for ZIP archives and courseware
// executables, and small file helpers.
namespace coursewaretest {

QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &bytes);
// Bytes that do not compress, the same for the same seed.
QByteArray noise(qsizetype size, quint32 seed);

// A tmpfs of `bytes` mounted on an existing empty folder for the life of the object, to meet a
// full disk for real. Only root can mount: elsewhere ok() is false and the test skips.
class SmallDisk {
public:
    SmallDisk(const QString &folder, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool ok() const { return m_ok; }

private:
    QByteArray m_folder;
    bool m_ok = false;
};

// A stand-in player program: an "image" that holds the marker once, one padding byte 'Z',
// then the marker and a short trailer.
QByteArray fakePlayerProgram();

// The courseware executable bytes for a configuration (and the archive in mode "3").
QByteArray coursewareBytes(const QByteArray &player, const velunar::courseware::Configuration &c,
                           const QByteArray &archive = {});

// One entry of a hand-made ZIP archive, written byte by byte so tests can make what a ZIP
// library never would: names in any encoding, no UTF-8 flag, lying sizes.
struct ZipEntry {
    QByteArray rawName;
    QByteArray data;
    bool utf8Flag = false;
    bool deflate = true;
    qint64 declaredSize = -1; // the uncompressed size written in the headers; -1 = real size;
                              // 4 GiB or more goes into a zip64 extra field
};
QByteArray makeZip(const QList<ZipEntry> &entries);

// Offsets of the general-purpose flags and methods in an archive's central directory.
struct CentralEntry {
    QByteArray name;
    quint16 flags;
    quint16 method;
};
QList<CentralEntry> centralDirectory(const QByteArray &zip);

} // namespace coursewaretest
