#pragma once

#include <QIODevice>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace velunar::platform {

// Replaces a file in one step. The bytes go to a new temporary file in the target's folder
// (created new and exclusive, never through a link); only a file whose every write, sync and
// close succeeded is renamed over the target. Any failure removes the temporary file, leaves
// the old file byte for byte as it was and is reported by commit().
//
// Writes go straight to the file descriptor, unbuffered, and are checked one by one: a full
// disk (ENOSPC) or a short write fails the write itself, and every later write and commit()
// fail too. QSaveFile is not used because it drops the error of its final buffered flush and
// then renames the truncated file over the old one.
class AtomicFile : public QIODevice {
public:
    explicit AtomicFile(const QString &path, QObject *parent = nullptr);
    ~AtomicFile() override; // an uncommitted file is cancelled

    // The mode of the new file. Without it, the replaced file's mode is kept, and a new file
    // gets 0666 less the umask.
    void setPermissions(mode_t mode) { m_mode = mode; }
    // Whether a symbolic link at the path is written through (the file it points at is
    // replaced, as saving a user's document should) or replaced itself by the new file (the
    // default: nothing outside the named place is ever touched).
    void setWriteThroughLink(bool through) { m_throughLink = through; }

    // Creates the temporary file. Only write-only opening is supported.
    bool open(OpenMode mode = WriteOnly) override;
    // Syncs, closes and renames the temporary file over the target. False on any failure,
    // with errorString() saying why; the temporary file is gone either way.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancel();
    // Without commit() the written bytes are dropped.
    void close() override;

    QString fileName() const { return m_path; }
    // The file that is replaced: the path, or the target of a link written through.
    QString targetFileName() const { return m_target; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool fail(int error, const QString &what);
    void removeTemporary();

    QString m_path;
    QString m_target;
    QByteArray m_temporary; // native path of the temporary file
    int m_fd = -1;
    bool m_failed = false;
    bool m_throughLink = false;
    std::optional<mode_t> m_mode;
};

} // namespace velunar::platform
