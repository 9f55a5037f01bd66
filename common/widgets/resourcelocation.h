#pragma once

#include <QString>

namespace velunar::widgets {

// The file a resource text of a project names. An existing path is used as it is; a relative
// name is looked up in the project's folder, and a path made on another computer (a Windows path
// such as "D:\课件\图1.jpg") by its bare file name there. Returns the text unchanged when nothing
// is found, so the caller's read fails as it would have.
QString locateResource(const QString &text, const QString &projectFolder);

} // namespace velunar::widgets
