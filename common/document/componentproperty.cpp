/*
 * Gives each component property its attribute name and, for each component kind, the order in
 * which its attributes are listed. The order lists are function-local statics, built once on first
 * use and returned by reference, so a returned reference stays valid for the rest of the program.
 */
#include "componentproperty.h"

namespace velunar::document {

QString attributeName(ComponentProperty property)
{
    switch (property) {
    case ComponentProperty::Left:
        return QStringLiteral("左边");
    case ComponentProperty::Top:
        return QStringLiteral("顶边");
    case ComponentProperty::Width:
        return QStringLiteral("宽度");
    case ComponentProperty::Height:
        return QStringLiteral("高度");
    case ComponentProperty::Alignment:
        return QStringLiteral("对齐方式");
    case ComponentProperty::MultiLine:
        return QStringLiteral("允许多行");
    case ComponentProperty::TextColour:
        return QStringLiteral("文本颜色");
    case ComponentProperty::Font:
        return QStringLiteral("字体");
    case ComponentProperty::Border:
        return QStringLiteral("边框");
    case ComponentProperty::BackgroundColour:
        return QStringLiteral("背景颜色");
    case ComponentProperty::DisplayMode:
        return QStringLiteral("显示方式");
    case ComponentProperty::Animate:
        return QStringLiteral("播放动画");
    case ComponentProperty::PlayMode:
        return QStringLiteral("播放方式");
    case ComponentProperty::PlayCount:
        return QStringLiteral("播放次数");
    case ComponentProperty::GlobalPlay:
        return QStringLiteral("全局播放");
    // File has no attribute of its own, so it gets the same empty result as a value outside the
    // enumerators.
    case ComponentProperty::File:
        break;
    }
    return QString();
}

const QList<ComponentProperty> &attributeOrder(ComponentKind kind)
{
    using P = ComponentProperty;
    // Every kind starts with the four geometry properties in the same order. Text boxes then add
    // alignment, multi-line, text colour and font.
    static const QList<P> text{P::Left,      P::Top,       P::Width,      P::Height,
                               P::Alignment, P::MultiLine, P::TextColour, P::Font};
    // Picture and video boxes both follow the geometry with border and background colour. They
    // then differ: display mode and animate for pictures, play mode and play count for video.
    static const QList<P> picture{P::Left,        P::Top,    P::Width,
                                  P::Height,      P::Border, P::BackgroundColour,
                                  P::DisplayMode, P::Animate};
    static const QList<P> video{P::Left,     P::Top,      P::Width,
                                P::Height,   P::Border,   P::BackgroundColour,
                                P::PlayMode, P::PlayCount};
    // Music boxes have no border or background colour; after the geometry come play mode, play
    // count and global play.
    static const QList<P> music{P::Left,     P::Top,       P::Width,     P::Height,
                                P::PlayMode, P::PlayCount, P::GlobalPlay};
    static const QList<P> animation{P::Left, P::Top, P::Width, P::Height};
    switch (kind) {
    case ComponentKind::TextBox:
        return text;
    case ComponentKind::PictureBox:
        return picture;
    case ComponentKind::VideoBox:
        return video;
    case ComponentKind::MusicBox:
        return music;
    case ComponentKind::AnimationBox:
        break;
    }
    // Both AnimationBox and any value outside the enumerators get the geometry-only list.
    return animation;
}

} // namespace velunar::document
