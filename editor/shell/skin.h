#pragma once

#include <QList>
#include <QPixmap>

namespace velunar::editor {

// The editor's skin, drawn at start-up: the main window's background, the state pictures of its
// title buttons, the program icon and the side menu's image list.
namespace skin {

struct StatePictures {
    QPixmap normal;
    QPixmap hover;
    QPixmap pressed;
};

// Height of the dark title and caption-button band at the top of the main window.
inline constexpr int HeaderHeight = 64;

QPixmap mainWindowBackground(const QSize &size);
StatePictures closeButton();
StatePictures minimiseButton();
QPixmap programIcon(int size);
// The small picture beside the caption buttons.
QPixmap menuGlyph(int size);
// Sixteen 32×32 icons, indexed as the side menu's items name them.
QList<QPixmap> sideMenuIcons();

} // namespace skin
} // namespace velunar::editor
