#pragma once

#include <QByteArray>

namespace velunar::editor {

// Files the editor carries inside its own program and writes out when needed. The bytes are
// read-only data of the program; the QByteArrays refer to them without copying.

// The player program: the player image, one padding byte and the trailer that starts with the
// marker. The base of every courseware executable and the preview player.
QByteArray carriedPlayerProgram();
// The updater program.
QByteArray carriedUpdater();
// The program icon (ICO, 16×16 and 32×32).
QByteArray carriedIcon();
// The built-in background n (JPEG) for n in 1…12; empty for any other n.
QByteArray carriedBackground(int n);

} // namespace velunar::editor
