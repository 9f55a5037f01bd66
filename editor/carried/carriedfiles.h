#pragma once

#include <QByteArray>
#include <QString>

namespace velunar::editor {

// Files the editor carries and writes out when needed. The bytes are read-only data of the
// program, or of the mapped player program file; the QByteArrays refer to them without copying.

// The player program: the player image, one padding byte and the trailer that starts with the
// marker. The base of every courseware executable and the preview player. It is the file
// playerProgramFile() finds for the running program, mapped once for the life of the process;
// empty when there is none or it is not a player program.
QByteArray carriedPlayerProgram();
// Where the programs in `programFolder` find the player program: "lessonview.program" beside
// them (a copy of the programs in a folder of its own) or in ../lib/velunar (an installed copy,
// /usr/bin and /usr/lib/velunar, and the build folder's bin/ and lib/velunar). Empty when
// neither is a file.
QString playerProgramFile(const QString &programFolder);
// The bytes of the player program file at `path`, mapped read-only and kept mapped for the life
// of the process; empty when it cannot be mapped or does not end with the padding byte and the
// trailer's marker.
QByteArray mappedPlayerProgram(const QString &path);
// The updater program.
QByteArray carriedUpdater();
// The program icon (ICO, 16×16 and 32×32).
QByteArray carriedIcon();
// The built-in background n (JPEG) for n in 1…12; empty for any other n.
QByteArray carriedBackground(int n);

} // namespace velunar::editor
