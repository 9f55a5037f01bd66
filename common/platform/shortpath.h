#pragma once

#include <QString>

#include <optional>

namespace velunar::platform {

// A path to an existing file with no blanks in it, for command strings that split on blanks.
// A path without blanks comes back as it is; otherwise the result is a symlink to the file in
// this process's own folder inside the "links" folder of privateTempFolder(), named by a hash
// of the file's absolute path and keeping its extension. Fails (nullopt) when the file does not
// exist or no link can be made.
//
// The process's links folder carries its owner file (runowner.h), so the folder of a run that
// was killed is removed by the next program to start.
std::optional<QString> shortPath(const QString &path);

// At exit: removes this process's links, and the "links" folder when no other run has links
// in it.
void removeShortPathLinks();

} // namespace velunar::platform
