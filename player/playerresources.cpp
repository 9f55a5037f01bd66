#include "playerresources.h"

#include "playerwindow.h"

namespace velunar::player {

void installAttachedResources(PlayerWindow &window)
{
    Q_UNUSED(window);
}

} // namespace velunar::player
