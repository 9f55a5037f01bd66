#pragma once

#include <QByteArray>
#include <QString>

// The platform services and carried data the shell uses, in one place, so tests and the shell
// share one program folder and one temporary folder.
namespace velunar::editor::shellplatform {

QString programFolder();
void setProgramFolderOverride(const QString &folder);
QString privateTempFolder();
// A bare name "<hex ticks><counter>.tmp" that names nothing existing in the folder.
QString newTempName(const QString &folder);
bool removeFolderTree(const QString &path);
void installFontSubstitutions();
bool openWithDesktop(const QString &pathOrUrl);
// Built-in background n (1..12) as JPEG bytes; empty for any other n.
QByteArray builtinBackground(int n);

} // namespace velunar::editor::shellplatform
