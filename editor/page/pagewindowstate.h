#pragma once

#include "widgets/pagecomponents.h"

#include <memory>
#include <vector>

namespace velunar::media {
class MediaPlayer;
}

namespace velunar::editor {

// The live state of the page window: the controls of the shown page, the media players of its
// music boxes and the selection. It lives as long as the page window.
struct PageWindowState {
    enum class SelectedKind {
        None,
        TextBox,
        PictureBox,
        VideoBox,
        MusicBox,
        AnimationBox,
        TextEditing
    };

    PageWindowState();
    ~PageWindowState();
    PageWindowState(const PageWindowState &) = delete;
    PageWindowState &operator=(const PageWindowState &) = delete;

    widgets::PageComponents components;
    // Music box k plays through entry k − 1.
    std::vector<std::unique_ptr<media::MediaPlayer>> mediaPlayers;

    SelectedKind selectedKind = SelectedKind::None;
    // For a text box the label's tag (number + 600).
    int selectedTag = 0;
    // The armed creation tool (0 none, 1 text box … 5 animation box).
    int currentTool = 0;
};

} // namespace velunar::editor
