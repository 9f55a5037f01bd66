#pragma once

#include <QString>

namespace velunar::platform {

// Puts a launcher for a program on the user's desktop: a freedesktop "<name>.desktop" file in
// desktopFolder(), mode 0755, replacing one of that name.
//
//   linkName      a name with "\" or "/" is reduced to its file name without the extension; a
//                 name ending in ".desktop" (any letter case) is kept, one ending in ".lnk"
//                 gets ".desktop" in its place, any other gets ".desktop" added
//   targetPath    the program; its folder becomes the launcher's working folder, and a target
//                 without a folder part fails without creating anything
//   arguments     the program's arguments as one text, split like a command line ("" quotes)
//   iconLocation  used with useIcon (a trailing ",<index>" is dropped); otherwise the generic
//                 executable icon
//   windowStyle, hotkey
//                 have no launcher equivalent and are ignored
//   description   the launcher's comment
//
// The program and its arguments are quoted in Exec so that blanks, quotes, "$", "%" or any other
// character in them cannot change the command. Returns true when the launcher was saved.
bool createDesktopShortcut(const QString &linkName, const QString &targetPath,
                           const QString &arguments, const QString &iconLocation, bool useIcon,
                           int windowStyle, const QString &description, const QString &hotkey);

// The launcher's file name for linkName by the rules above; empty when none can be formed.
QString desktopLauncherFileName(const QString &linkName);

// One Exec argument quoted by the Desktop Entry rules (before the file's string escaping).
QString quoteExecArgument(const QString &argument);

} // namespace velunar::platform
