#pragma once

#include <QString>
#include <QStringList>

namespace velunar::platform {

// Projects name Windows font faces (宋体, 黑体, 楷体, 微软雅黑, ...). This maps each of them to
// the free Chinese faces of this system, so text keeps its look and the stored face name stays
// the author's. Call once after the application object exists; with a GUI application only the
// installed faces are used, best first.
void installFontSubstitutions();

// Adds the font files of a folder (the CJK face a courseware player carries in its runtime) to
// this application's fonts, so they are matched and used as fallbacks whatever the system's
// font configuration can or cannot find. Returns the families added. Call after the application
// object exists and before installFontSubstitutions().
QStringList addFontsOfFolder(const QString &folder);

// The faces tried for a Windows face, best first, before filtering by what is installed; empty
// for a face that is not mapped.
QStringList fontSubstitutesFor(const QString &windowsFace);

} // namespace velunar::platform
