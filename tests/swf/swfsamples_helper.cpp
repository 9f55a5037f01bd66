/*
 * Reads a sample folder's movie bytes: the shared-suite file named by a "movie" pointer file when
 * that file opens, otherwise the folder's own test.swf.
 */
#include "swfsamples_helper.h"

#include <QFile>

namespace swftest {

QByteArray sampleMovie(const QDir &folder, bool *missing)
{
    if (missing)
        *missing = false;
    QString path = folder.filePath(QStringLiteral("test.swf"));
    QFile pointer(folder.filePath(QStringLiteral("movie")));
    if (pointer.open(QIODevice::ReadOnly)) {
        const QDir shared(QStringLiteral(VELUNAR_SHARED));
        if (!shared.exists()) {
            if (missing)
                *missing = true;
            return {};
        }
        // trimmed() strips surrounding whitespace such as a trailing newline, so the stored name
        // joins cleanly onto the shared folder path.
        path = shared.filePath(QString::fromUtf8(pointer.readAll().trimmed()));
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace swftest
