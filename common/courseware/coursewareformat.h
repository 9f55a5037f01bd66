#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace velunar::courseware {

// Fixed bytes and names shared by the packager and the player.

// The 8 bytes that open the trailer of the player program. The player holds them here as a
// constant of its own, so a player image contains them at least once before its trailer and
// only the last occurrence in a file marks the trailer.
inline constexpr char trailerMarkerBytes[8] = {char(0xA5), char(0xB7), char(0x9A), char(0x82),
                                               char(0x04), char(0x00), char(0x00), char(0x00)};
inline QByteArrayView trailerMarker()
{
    return QByteArrayView(trailerMarkerBytes, sizeof trailerMarkerBytes);
}

// The separator text in GBK (30 bytes). Only its packed form (separatorBlock()) is searched
// for, and the player makes that form at run time: the packed bytes must never be part of a
// player image, or the player would find them in its own code instead of its configuration.
QByteArray separatorText();
QByteArray separatorBlock();

// Mode texts of the three package forms.
inline constexpr char modeResourceFolder[] = "1"; // executable + folder "item"
inline constexpr char modeResourceFile[] = "2";   // executable + "item.dat"
inline constexpr char modeSingleFile[] = "3";     // executable only, archive inside

// Names inside a package.
inline constexpr char runProjectFileName[] = "a7211_.epm";
inline constexpr char resourceFolderName[] = "item";
inline constexpr char resourceArchiveName[] = "item.dat";

} // namespace velunar::courseware
