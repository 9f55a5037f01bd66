#pragma once

#include <QString>
#include <QStringList>

namespace velunar::platform {

// The per-run folders the programs keep in the private temporary folder (the player's
// "lessonview-XXXXXX", the editor's run temp folder, the short-path links of one process) each
// carry a small owner file naming the process that made them: its id, its start time (so a
// process id that the system has given to a new process does not keep an ended run's folder
// alive) and its process-id space (a run in a container that shares the folder is never judged
// by ids that mean nothing here). A run killed or crashed cannot remove its folder; the next
// program to start does.

// The owner file's name inside a run folder.
QString runOwnerFileName();

// Writes the owner file of this process into folder (created new, never through a link).
bool markRunFolder(const QString &folder);

// Whether the process of that id and start time (as the owner file records them) still runs. A
// start time of 0 is not checked.
bool runIsAlive(qint64 pid, quint64 startTime);
// This process's start time in clock ticks since boot, as /proc/<pid>/stat gives it; 0 when
// it cannot be read.
quint64 processStartTime(qint64 pid);

// Removes every folder directly inside `folder` whose owner file names a run that has ended,
// with everything in it. Only real folders owned by this user are looked at: links are never
// followed, folders without an owner file (and so the folder of a run still starting) are left
// alone, and so is anything of another user. Returns the names removed.
QStringList removeEndedRunFolders(const QString &folder);

// At start: the ended runs' folders in the private temporary folder and its "links" folder.
QStringList removeEndedRuns();

} // namespace velunar::platform
