#pragma once

#include <QIcon>

namespace velunar::widgets {

// The arrow picture of the page-turn buttons of the page window and the player: pointing right
// for the next page, left for the previous one.
QIcon pageTurnIcon(bool forward);

} // namespace velunar::widgets
