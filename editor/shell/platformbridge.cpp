#include "shell/platformbridge.h"

#include "platform/fileops.h"
#include "platform/fonts.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/tempnames.h"

#if __has_include("carried/carriedfiles.h")
#include "carried/carriedfiles.h"
#define VELUNAR_HAS_CARRIED 1
#endif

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

QByteArray builtinBackground(int n)
{
#ifdef VELUNAR_HAS_CARRIED
    return carriedBackground(n);
#else
    // The carried pictures are not part of this build: no welcome picture, empty files.
    Q_UNUSED(n);
    return {};
#endif
}

} // namespace velunar::editor::shellplatform
