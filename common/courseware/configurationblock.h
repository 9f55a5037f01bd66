#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSize>
#include <QString>

#include <optional>

class QIODevice;

namespace velunar::courseware {

// The configuration block, the data of the packed block that follows the separator block in a
// courseware executable: resolution text and mode text (GBK, each ended by one 00 byte), the
// project as a u32 little-endian length and its bytes, and in mode "3" the resource archive
// the same way.
struct Configuration {
    QString resolution;     // "W*H" of the screen the package was made on
    QString mode;           // "1", "2" or "3"
    QByteArray project;     // the packaged project file, byte for byte
    qint64 archiveSize = 0; // mode "3": length of the archive that follows the project
};

QString resolutionText(int width, int height);
// W and H of a resolution text "W*H" (decimal, positive); nullopt for anything else.
std::optional<QSize> parseResolution(const QString &text);

// The block in memory; `archive` is written only in mode "3".
QByteArray configurationBlock(const Configuration &configuration, QByteArrayView archive = {});

// The fields up to the first archive byte; in mode "3" with the archive length archiveSize.
// Empty when the project or the archive is larger than a u32 can say.
QByteArray configurationHead(const Configuration &configuration);

// Streaming form for large archives: in mode "3" copies `archiveSize` bytes from `archive`.
bool writeConfigurationBlock(QIODevice &out, const Configuration &configuration, QIODevice *archive,
                             qint64 archiveSize, QString *error = nullptr);

// Reads the fields up to the archive; on success `in` stands at the first archive byte and
// archiveSize says how many follow. Every length is checked against what the device holds
// before anything is allocated.
// `archiveElsewhere`: the device holds the fields alone and the archive lies elsewhere, so its
// length is not checked against the device.
std::optional<Configuration> readConfigurationBlock(QIODevice &in, QString *error = nullptr,
                                                    bool archiveElsewhere = false);

} // namespace velunar::courseware
