/*
 * Groups the page's live controls by kind and deletes them together; isEmpty() is true only when
 * all six lists are empty.
 */
#include "widgets/pagecomponents.h"

#include "widgets/flashframe.h"
#include "widgets/picturebox.h"
#include "widgets/picturebutton.h"
#include "widgets/texteditor.h"
#include "widgets/transparentlabel.h"
#include "widgets/videoboard.h"

namespace velunar::widgets {

namespace {

template <typename T> void destroyList(QList<T *> &list)
{
    // The list is emptied before any control is deleted, so it never holds a deleted pointer while
    // the deletes run.
    const QList<T *> controls = std::exchange(list, {});
    for (T *control : controls)
        delete control;
}

} // namespace

bool PageComponents::isEmpty() const
{
    return textEditors.isEmpty() && textLabels.isEmpty() && pictureBoxes.isEmpty() &&
           videoBoards.isEmpty() && musicButtons.isEmpty() && animationFrames.isEmpty();
}

void PageComponents::destroyAll()
{
    destroyList(textEditors);
    destroyList(textLabels);
    destroyList(pictureBoxes);
    destroyList(videoBoards);
    destroyList(musicButtons);
    destroyList(animationFrames);
}

} // namespace velunar::widgets
