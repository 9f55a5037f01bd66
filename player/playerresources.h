#pragma once

namespace velunar::player {

class PlayerWindow;

// Wires `附加资源按钮` of the window to the player's attached-resources window (no add and
// delete) and its demonstrations to the resource viewer.
void installAttachedResources(PlayerWindow &window);

} // namespace velunar::player
