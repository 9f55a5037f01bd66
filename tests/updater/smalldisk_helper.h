#pragma once

#include <QString>
#include <QTemporaryDir>

namespace velunar::testing {

// A real small file system for the tests of a full disk: a tmpfs of the given size mounted on a
// temporary folder, removed again with the object. Mounting needs root (as in CI); otherwise
// isMounted() is false and whyNot() says why, for the test to skip with.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    QString whyNot() const { return m_whyNot; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_whyNot;
};

} // namespace velunar::testing
