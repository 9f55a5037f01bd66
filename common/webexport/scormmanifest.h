#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velunar::webexport {

// imsmanifest.xml of a SCORM 1.2 package: one organization with one item, backed by one SCO
// that starts at index.html and lists every file of the package. Pure: the file list comes from
// the caller.
class ScormManifest {
public:
    // identifier: an XML name for the manifest (letters, digits, "-", "_"); files: paths
    // relative to the package root with "/" between folders. Titles and paths are escaped for
    // XML; each href is a relative URI (every byte outside the unreserved set percent-encoded).
    static QByteArray write(const QString &identifier, const QString &title,
                            const QStringList &files);
    static QString href(const QString &path);
};

} // namespace velunar::webexport
