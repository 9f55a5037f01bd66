/*
 * Turns a project's resource text into an existing file when it can: the text itself, then the
 * text inside the project folder, then its bare file name there.
 */
#include "widgets/resourcelocation.h"

#include "text/textvalues.h"

#include <QDir>
#include <QFileInfo>

namespace velunar::widgets {

QString locateResource(const QString &text, const QString &projectFolder)
{
    if (text.isEmpty() || QFileInfo::exists(text) || projectFolder.isEmpty())
        return text;
    const QDir folder(projectFolder);
    // Text holding backslashes skips this step and is tried by file name only.
    if (QFileInfo(text).isRelative() && !text.contains(u'\\')) {
        const QString inFolder = folder.filePath(text);
        if (QFileInfo::exists(inFolder))
            return inFolder;
    }
    const QString bare = text::fileNameOfPath(text);
    if (!bare.isEmpty()) {
        const QString byName = folder.filePath(bare);
        if (QFileInfo::exists(byName))
            return byName;
    }
    return text;
}

} // namespace velunar::widgets
