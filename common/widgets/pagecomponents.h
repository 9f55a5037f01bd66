#pragma once

#include <QList>

namespace velunar::widgets {

class FlashFrame;
class PictureBox;
class PictureButton;
class TextEditor;
class TransparentLabel;
class VideoBoard;

// The live controls of the page on screen, one list per kind of control, each in creation
// order. Between two renderings they hold exactly the controls of the shown page.
struct PageComponents {
    QList<TextEditor *> textEditors;
    QList<TransparentLabel *> textLabels;
    QList<PictureBox *> pictureBoxes;
    QList<VideoBoard *> videoBoards;
    QList<PictureButton *> musicButtons;
    QList<FlashFrame *> animationFrames;

    bool isEmpty() const;
    // Destroys every control (text boxes, then pictures and videos, music buttons, animation
    // frames) and empties the lists.
    void destroyAll();
};

} // namespace velunar::widgets
