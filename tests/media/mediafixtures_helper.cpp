/*
 * Builds short media files for the tests. make writes the two MIDI formats itself from bytes
 * assembled in memory. It hands every other extension to ffmpeg, using a per-extension recipe of a
 * lavfi sine tone, plus a lavfi test picture for video containers. Each failure comes back as an
 * empty path with the reason in *why. formats exposes the fixed table of extensions, with a flag
 * for the ones that carry video.
 */
#include "mediafixtures_helper.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

namespace mediafixtures {

namespace {

// The video flag is true for exactly those extensions whose recipe adds the picture stream.
const Format kFormats[] = {
    {"wav", false}, {"mp3", false}, {"wma", false}, {"mid", false}, {"rmi", false},
    {"avi", true},  {"wmv", true},  {"asf", true},  {"mpg", true},  {"mpeg", true},
    {"mov", true},  {"rm", true},   {"rmvb", true},
};

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A Standard MIDI file: one track, three quarter notes at the default tempo.
QByteArray standardMidi()
{
    QByteArray track;
    for (const char note : {60, 64, 67}) {
        track += QByteArray("\x00\x90", 2) + note + '\x64';             // note on
        track += QByteArray("\x40\x80", 2) + note + QByteArray("\x40"); // off after 64 ticks
    }
    track += QByteArray("\x00\xff\x2f\x00", 4); // end of track
    QByteArray header("MThd");
    // The header chunk's length field is 6, big-endian as in every MIDI chunk, followed by six
    // bytes of header fields.
    header += bigEndian32(6) + QByteArray("\x00\x00\x00\x01\x00\x60", 6);
    // The track length is the byte count of the events built above.
    return header + "MTrk" + bigEndian32(quint32(track.size())) + track;
}

// The same music wrapped in a RIFF MIDI container.
QByteArray riffMidi()
{
    const QByteArray smf = standardMidi();
    const QByteArray data = "data" + littleEndian32(quint32(smf.size())) + smf;
    // The RIFF size covers "RMID" plus the data chunk, hence 4 + data size; unlike the MIDI
    // inside, RIFF sizes are little-endian.
    return "RIFF" + littleEndian32(quint32(4 + data.size())) + "RMID" + data;
}

QStringList ffmpegArguments(const QString &extension)
{
    const QStringList tone = {"-f", "lavfi", "-i", "sine=frequency=440:duration=0.5"};
    const QStringList picture = {"-f", "lavfi", "-i",
                                 QStringLiteral("testsrc=size=%1x%2:rate=25:duration=0.5")
                                     .arg(kVideoWidth)
                                     .arg(kVideoHeight)};
    // -shortest ends the output with the shorter input, and both inputs last half a second.
    const QStringList video = picture + tone + QStringList{"-shortest"};
    if (extension == "wav")
        return tone + QStringList{"-c:a", "pcm_s16le"};
    if (extension == "mp3")
        return tone + QStringList{"-c:a", "libmp3lame"};
    if (extension == "wma")
        return tone + QStringList{"-c:a", "wmav2"};
    if (extension == "avi")
        return video + QStringList{"-c:v", "mpeg4", "-c:a", "pcm_s16le"};
    if (extension == "wmv" || extension == "asf")
        return video + QStringList{"-c:v", "wmv2", "-c:a", "wmav2", "-f", "asf"};
    if (extension == "mpg")
        return video + QStringList{"-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"};
    if (extension == "mpeg")
        return video + QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"};
    if (extension == "mov")
        return video + QStringList{"-c:v", "mpeg4", "-c:a", "aac"};
    if (extension == "rm")
        return video + QStringList{"-c:v", "rv10", "-c:a", "ac3", "-f", "rm"};
    if (extension == "rmvb")
        return video + QStringList{"-c:v", "rv20", "-c:a", "ac3", "-f", "rm"};
    // An empty list means no recipe; this includes mid and rmi, which make handles before asking.
    return {};
}

} // namespace

// The table has static storage, so the returned pointer stays valid; *count receives its 13
// entries.
const Format *formats(int *count)
{
    *count = int(std::size(kFormats));
    return kFormats;
}

QString make(const QString &folder, const QString &baseName, const QString &extension, QString *why)
{
    const QString path = folder + QLatin1Char('/') + baseName + QLatin1Char('.') + extension;
    // MIDI needs no ffmpeg, so these two formats can be made even where ffmpeg is absent.
    if (extension == "mid" || extension == "rmi") {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(extension == "mid" ? standardMidi() : riffMidi()) < 0) {
            *why = QStringLiteral("cannot write ") + path;
            return {};
        }
        return path;
    }
    const QStringList arguments = ffmpegArguments(extension);
    if (arguments.isEmpty()) {
        *why = QStringLiteral("no recipe for .") + extension;
        return {};
    }
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        *why = QStringLiteral("ffmpeg is not installed");
        return {};
    }
    QProcess process;
    // -y overwrites a file left at the path, and -loglevel error keeps stderr to errors, which
    // become the reason.
    process.start(ffmpeg, QStringList{"-hide_banner", "-loglevel", "error", "-y"} + arguments +
                              QStringList{path});
    // A timeout after 30 s, a nonzero exit or an empty output file all count as failure.
    if (!process.waitForFinished(30000) || process.exitCode() != 0 || QFileInfo(path).size() == 0) {
        *why = QStringLiteral("ffmpeg cannot write .") + extension + QStringLiteral(": ") +
               QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return {};
    }
    return path;
}

} // namespace mediafixtures
