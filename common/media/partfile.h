#pragma once

#include <QString>
#include <QTemporaryFile>

namespace velunar::media {

// A hidden file beside an output file that receives the output until it is complete; then it
// takes the output's name in one step, so nothing is ever at the output's name unless complete.
// Removed when given up.
class PartFile {
public:
    explicit PartFile(const QString &target);
    bool ok() const { return m_ok; }
    QString path() const { return m_file.fileName(); }
    // Puts the finished output in place, replacing what was there; false when it cannot.
    bool commit();

private:
    QString m_target;
    QTemporaryFile m_file;
    bool m_ok = false;
};

} // namespace velunar::media
