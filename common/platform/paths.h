#pragma once

#include <QString>

namespace velunar::platform {

// Where the programs keep their files. Folder paths come without a trailing separator, so
// callers append "/name".

// The folder of the running executable, or $XDG_DATA_HOME/velunar (created on demand) when that
// folder is not writable, as after a system-wide install. A test can point it elsewhere with
// setProgramFolderOverride(); an empty text removes the override.
QString programFolder();
void setProgramFolderOverride(const QString &folder);

// Whether programs in that folder are a copy of the user's own, which updates itself: a folder
// the user may write that the package manager did not fill. A package marks its programs with
// the file share/velunar/packaged beside their folder (/usr/bin and /usr/share), so a copy
// installed by the package manager counts as one even for root, who may write anywhere; its
// updates come through the package manager, and its program folder is the per-user place.
bool isWritableCopy(const QString &executableFolder);
// The same for the running program.
bool isWritableCopy();

// The user's data folder: $XDG_DATA_HOME/velunar (~/.local/share/velunar when unset), created
// on demand with mode 0700. Recovery files and other per-user files live here, never in the
// program folder, which several users may share.
QString userDataFolder();

// The program file the user started: the running executable, or, for a player started from its
// carried runtime, the courseware file the launcher names.
QString executablePath();
// The folder that holds that file, whether writable or not.
QString executableFolder();

// The user's private temporary folder: "velunar-<uid>" under $TMPDIR (/tmp when that is unset
// or names no folder), a real folder
// (not a symlink) owned by the user with mode 0700, created on demand. A folder of that name
// that fails the checks is taken over when it is the user's own (mode reset to 0700, or a
// symlink or file of the user's replaced by a folder); one owned by someone else is passed over
// for "velunar-<uid>.1", ".2" and so on, so every process of the user settles on the same
// folder. Empty when no safe folder can be had.
QString privateTempFolder();

// The shared install-info file: $XDG_CONFIG_HOME/orinthtech.ini (~/.config when unset). The
// config folder is created (mode 0700) when it is missing, so the file can be written.
QString sharedInstallInfoFile();

// The user's desktop folder as "xdg-user-dir DESKTOP" reports it: XDG_DESKTOP_DIR from
// $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Desktop.
QString desktopFolder();

// The suffix of program files: empty here.
QString executableSuffix();

} // namespace velunar::platform
