#pragma once

#include <QString>

// Short media files for playback tests, written into a folder at test time: half a second of
// tone (and a test picture for videos) made with ffmpeg, and tiny MIDI files written directly.
namespace mediafixtures {

struct Format {
    const char *extension;
    bool video;
};

// wav mp3 wma mid rmi avi wmv asf mpg mpeg mov rm rmvb
const Format *formats(int *count);

// The picture size of the generated videos.
constexpr int kVideoWidth = 160;
constexpr int kVideoHeight = 128;

// Writes "<folder>/<baseName>.<extension>"; returns its path, or an empty text with the reason
// in *why when the file cannot be made here (ffmpeg missing or unable to write the format).
QString make(const QString &folder, const QString &baseName, const QString &extension,
             QString *why);

} // namespace mediafixtures
