#pragma once

#include <QCache>
#include <QHashFunctions>
#include <QImage>
#include <QSize>
#include <QString>

namespace velunar::widgets {

namespace limits {
// The decoded pictures kept for reuse: enough for the pictures of several full pages at screen
// size. A picture shown on the page stays in memory while it is shown, kept or not.
inline constexpr qsizetype pictureCacheBytes = qsizetype(256) << 20;
} // namespace limits

// Decoded pictures by file and shown size, shared by the page window, the player and the page
// renderer of the command line: a page that shows one photo in twenty boxes decodes it once.
// A file is known by its path, size and modification time, so a file changed on disk is decoded
// anew. A picture larger than the size it is shown at is decoded reduced (by 2, 4 or 8, never
// below the shown size), which makes a large JPEG several times faster to decode.
class PictureCache {
public:
    struct Picture {
        QImage image;       // the first frame; null when the file is no picture
        QSize naturalSize;  // the picture's own size
        int frameCount = 0; // more than 1 for an animated picture
    };

    // The cache every window of the process shares.
    static PictureCache &shared();

    // The picture in the file at path. `shown` is the size it is drawn at; an empty size asks
    // for the picture at its own size. A file that is missing, unreadable, not a regular file or
    // no picture gives a null image.
    Picture picture(const QString &path, const QSize &shown = QSize());
    // Decodes a picture from its bytes at the shown size (no caching).
    static Picture decode(const QByteArray &bytes, const QSize &shown = QSize());

    // The size a picture of natural size is decoded at when drawn at shown (see above).
    static QSize decodedSize(const QSize &natural, const QSize &shown);

    void clear();
    // How many pictures were decoded from files so far (each miss decodes one).
    int decodeCount() const { return m_decodes; }

    struct FileStamp {
        qint64 size = -1;
        qint64 modified = 0; // nanoseconds since the epoch
        quint64 inode = 0;
        quint64 device = 0;
        bool operator==(const FileStamp &) const = default;
    };

private:
    struct Key {
        QString path;
        FileStamp stamp;
        QSize shown; // empty: the picture at its own size
        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.path, key.stamp.size, key.stamp.modified, key.stamp.inode,
                              key.shown.width(), key.shown.height());
        }
    };

    QCache<Key, Picture> m_pictures{int(limits::pictureCacheBytes / 1024)}; // cost in KB
    int m_decodes = 0;
};

} // namespace velunar::widgets
