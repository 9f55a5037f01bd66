#include "page/pagewindowstate.h"

#include "media/mediaplayer.h"

namespace velunar::editor {

PageWindowState::PageWindowState() = default;
PageWindowState::~PageWindowState() = default;

} // namespace velunar::editor
