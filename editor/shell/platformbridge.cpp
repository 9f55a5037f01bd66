/*
 * Forwards each shell platform call unchanged to the matching platform function. Built-in
 * backgrounds come from carriedBackground, so shell code needs only this one namespace.
 */
#include "shell/platformbridge.h"

#include "carried/carriedfiles.h"

#include "platform/fileops.h"
#include "platform/fonts.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/tempnames.h"

namespace velunar::editor::shellplatform {

QString programFolder()
{
    return platform::programFolder();
}

void setProgramFolderOverride(const QString &folder)
{
    platform::setProgramFolderOverride(folder);
}

QString privateTempFolder()
{
    return platform::privateTempFolder();
}

QString newTempName(const QString &folder)
{
    return platform::newTempName(folder);
}

bool removeFolderTree(const QString &path)
{
    return platform::removeFolderTree(path);
}

void installFontSubstitutions()
{
    platform::installFontSubstitutions();
}

bool openWithDesktop(const QString &pathOrUrl)
{
    return platform::openWithDesktop(pathOrUrl);
}

// The range and the empty result for other numbers belong to carriedBackground; nothing is checked
// here.
QByteArray builtinBackground(int n)
{
    return carriedBackground(n);
}

} // namespace velunar::editor::shellplatform
