/*
 * Converts between the page window's selection kinds and the widgets' component kinds, and gives
 * the offset that turns a selected control's tag into its component number.
 */
#include "page/pagewindowstate.h"

#include "media/mediaplayer.h"

namespace velunar::editor {

// Defaulted here, where mediaplayer.h is included, so the vector of unique_ptr<MediaPlayer> is
// built and destroyed with the complete type.
PageWindowState::PageWindowState() = default;
PageWindowState::~PageWindowState() = default;

using widgets::ComponentKind;
using SelectedKind = PageWindowState::SelectedKind;

// Each of the five component kinds has the selection kind of the same name; a value outside the
// enum falls through to None.
SelectedKind selectedKindOf(ComponentKind kind)
{
    switch (kind) {
    case ComponentKind::TextBox:
        return SelectedKind::TextBox;
    case ComponentKind::PictureBox:
        return SelectedKind::PictureBox;
    case ComponentKind::VideoBox:
        return SelectedKind::VideoBox;
    case ComponentKind::MusicBox:
        return SelectedKind::MusicBox;
    case ComponentKind::AnimationBox:
        return SelectedKind::AnimationBox;
    }
    return SelectedKind::None;
}

std::optional<ComponentKind> componentKindOf(SelectedKind kind)
{
    switch (kind) {
    case SelectedKind::TextBox:
        return ComponentKind::TextBox;
    case SelectedKind::PictureBox:
        return ComponentKind::PictureBox;
    case SelectedKind::VideoBox:
        return ComponentKind::VideoBox;
    case SelectedKind::MusicBox:
        return ComponentKind::MusicBox;
    case SelectedKind::AnimationBox:
        return ComponentKind::AnimationBox;
    // No selection, and text being edited, have no component kind, so callers get nullopt.
    case SelectedKind::None:
    case SelectedKind::TextEditing:
        break;
    }
    return std::nullopt;
}

int selectedTagOffset(ComponentKind kind)
{
    // A text box is selected by its label, so its offset is the label's; every other kind uses the
    // chooser's offset for that kind.
    return kind == ComponentKind::TextBox ? widgets::textLabelTagOffset
                                          : widgets::chooserTagOffset(kind);
}

} // namespace velunar::editor
