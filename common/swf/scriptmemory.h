#pragma once

#include <QString>

namespace velunar::swf {

struct DisplayObject;
struct ScriptObject;

// What the values of a movie's scripts hold, in bytes: near enough to bound them, cheap to
// count. A string counts its characters, an object its slots, a function its code. Strings
// shared between values (copies of one string) count once.
class ScriptMemory {
public:
    static constexpr qint64 objectBytes = 256;
    static constexpr qint64 slotBytes = 96;
    static constexpr qint64 stringBytes(qsizetype length) { return 32 + 2 * qint64(length); }
    // Everything reachable from the globals and from the display list: the script objects of
    // clips, their variables and members, the objects those lead to, and the texts and names
    // of the display objects (which scripts can set).
    static qint64 measure(const ScriptObject &global, const DisplayObject &root);
};

} // namespace velunar::swf
