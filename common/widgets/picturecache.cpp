#include "widgets/picturecache.h"

#include "platform/regularfile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <sys/stat.h>

namespace velunar::widgets {

namespace {

} // namespace

// Reduced by the largest of 2, 4 or 8 that stays at least as large as shown both ways (what a
// JPEG decoder does at no cost), or the natural size.
QSize PictureCache::decodedSize(const QSize &natural, const QSize &shown)
{
    if (!natural.isValid() || shown.isEmpty())
        return natural;
    int factor = 1;
    while (factor < 8 && natural.width() / (factor * 2) >= shown.width() &&
           natural.height() / (factor * 2) >= shown.height())
        factor *= 2;
    if (factor == 1)
        return natural;
    return QSize(natural.width() / factor, natural.height() / factor);
}

namespace {

// What tells one version of a file from another: a file saved by renaming a new one over it
// has another inode; one written in place has another size or modification time (to the
// nanosecond the file system keeps).
PictureCache::FileStamp stampOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            quint64(info.st_ino), quint64(info.st_dev)};
}

} // namespace

PictureCache &PictureCache::shared()
{
    static PictureCache cache;
    return cache;
}

PictureCache::Picture PictureCache::decode(const QByteArray &bytes, const QSize &shown)
{
    Picture picture;
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    picture.naturalSize = reader.size();
    const QSize reduced = decodedSize(picture.naturalSize, shown);
    if (reduced.isValid() && reduced != picture.naturalSize)
        reader.setScaledSize(reduced);
    picture.image = reader.read();
    if (picture.image.isNull())
        return Picture();
    if (!picture.naturalSize.isValid())
        picture.naturalSize = picture.image.size();
    picture.frameCount = qMax(1, reader.imageCount());
    return picture;
}

PictureCache::Picture PictureCache::picture(const QString &path, const QSize &shown)
{
    if (path.isEmpty())
        return Picture();
    const FileStamp before = stampOf(path);
    if (before.size < 0)
        return Picture();
    const Key key{QFileInfo(path).absoluteFilePath(), before, shown.isEmpty() ? QSize() : shown};
    if (const Picture *hit = m_pictures.object(key))
        return *hit;
    const std::optional<QByteArray> bytes =
        platform::readRegularFile(path, platform::FileKind::Picture);
    if (!bytes)
        return Picture();
    ++m_decodes;
    Picture decoded = decode(*bytes, shown);
    // A file written while it was read is not kept: the next look decodes what is there then.
    if (stampOf(path) == before) {
        const qsizetype cost = qMax<qsizetype>(1, decoded.image.sizeInBytes() / 1024);
        m_pictures.insert(key, new Picture(decoded), cost);
    }
    return decoded;
}

void PictureCache::clear()
{
    m_pictures.clear();
}

} // namespace velunar::widgets
