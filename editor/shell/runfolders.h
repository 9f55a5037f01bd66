#pragma once

#include <QString>

namespace velunar::editor {

// The `item` folder in the program folder; created when missing, its contents kept.
QString itemFolderPath();
void ensureItemFolder();

// Makes this run's folder in the private temporary folder and writes the twelve built-in
// backgrounds into it as "temp01.jpg" ... "temp12.jpg" (only when the folder is new). Returns
// the folder's bare name; the folder path is privateTempFolder() + "/" + name.
QString makeRunTempFolder();
QString runTempFolderPath(const QString &name);
// Removes this run's folder with everything in it; an empty name removes nothing.
void removeRunTempFolder(const QString &name);

// The player copy a preview writes. It lives in the private temporary folder: a copy in a
// shared current directory could be replaced by someone else before the editor runs it.
QString playerCopyPath();
void removePlayerCopy();

} // namespace velunar::editor
