/*
 * Gets from a component kind to the tag offset of its chooser control, and stores and reads tags
 * as decimal text in a dynamic Qt property, so any QObject can carry one.
 */
#include "widgets/componentkind.h"

#include <QObject>
#include <QVariant>

namespace velunar::widgets {

namespace {

const char *const tagProperty = "tag";

} // namespace

int chooserTagOffset(ComponentKind kind)
{
    switch (kind) {
    case ComponentKind::TextBox:
        return textEditorTagOffset;
    case ComponentKind::PictureBox:
        return pictureBoxTagOffset;
    case ComponentKind::VideoBox:
        return videoBoardTagOffset;
    case ComponentKind::MusicBox:
        return musicButtonTagOffset;
    case ComponentKind::AnimationBox:
        return animationFrameTagOffset;
    }
    // Reached only for a value outside the enum; the offset is then 0.
    return 0;
}

void setTag(QObject *control, int tag)
{
    control->setProperty(tagProperty, QString::number(tag));
}

QString tagText(const QObject *control)
{
    return control ? control->property(tagProperty).toString() : QString();
}

int tagOf(const QObject *control)
{
    // A control without the property, or a null one, gives empty text, which toInt turns into 0.
    return tagText(control).toInt();
}

} // namespace velunar::widgets
