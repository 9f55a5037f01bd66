#pragma once

#include <QString>

#include <optional>

namespace velunar::platform {

// A path to an existing file with no blanks in it, for command strings that split on blanks.
// A path without blanks comes back as it is; otherwise the result is a symlink to the file in
// the "links" folder of privateTempFolder(), named by a hash of the file's absolute path and
// keeping its extension. Fails (nullopt) when the file does not exist or no link can be made.
std::optional<QString> shortPath(const QString &path);

} // namespace velunar::platform
