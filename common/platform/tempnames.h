#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace velunar::platform {

// Fresh names for temporary files and folders, and for media aliases.
//
// A name is the lower-case hexadecimal text (no leading zeros) of the millisecond tick count
// plus a per-process counter that grows by one per request, followed by ".tmp". While a file,
// folder or link of that name exists in the folder, the number goes up by one. Nothing is
// created: callers that need the name to stay theirs create the file or folder at once.

// A bare name ("2f4b1c3.tmp") that names nothing in folder.
QString newTempName(const QString &folder);

// newTempName() joined to privateTempFolder(); empty when there is no private folder.
QString newTempPath();

// The tick source (milliseconds of a monotonic clock by default). Tests install a fixed one;
// an empty function restores the default.
void setTempNameTicks(std::function<std::uint64_t()> ticks);

} // namespace velunar::platform
