#pragma once

#include "widgets/componentkind.h"
#include "widgets/pagecomponents.h"

#include <QStringList>

#include <memory>
#include <optional>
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
    // Every selected component by name, the selected one above first; it counts only while its
    // first name is that component's (a selection made another way is one component alone).
    QStringList selection;
    // The armed creation tool (0 none, 1 text box … 5 animation box).
    int currentTool = 0;
};

PageWindowState::SelectedKind selectedKindOf(widgets::ComponentKind kind);
// The kind of a selection; nullopt for none and while text is being edited.
std::optional<widgets::ComponentKind> componentKindOf(PageWindowState::SelectedKind kind);
// What is subtracted from the selected tag to give the component number: a text box is selected
// by its label (600), the other kinds by their one control.
int selectedTagOffset(widgets::ComponentKind kind);

} // namespace velunar::editor
