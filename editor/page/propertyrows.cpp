#include "page/propertyrows.h"

namespace velunar::editor {

using widgets::ComponentKind;

namespace {

QStringList geometryCaptions()
{
    return {QStringLiteral("左边"), QStringLiteral("顶边"), QStringLiteral("宽度"),
            QStringLiteral("高度")};
}

} // namespace

QStringList borderStyleNames()
{
    return {QStringLiteral("无边框"),   QStringLiteral("凹入式"), QStringLiteral("凸出式"),
            QStringLiteral("浅凹入式"), QStringLiteral("镜框式"), QStringLiteral("单线边框式")};
}

QStringList displayModeNames()
{
    return {QStringLiteral("图片居左上"), QStringLiteral("缩放图片"), QStringLiteral("图片居中")};
}

QStringList alignmentNames()
{
    return {QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")};
}

QStringList playModeNames()
{
    return {QStringLiteral("自动播放"), QStringLiteral("点击后播放")};
}

QStringList trueFalseNames()
{
    return {QStringLiteral("真"), QStringLiteral("假")};
}

const PropertyRows &PropertyRows::of(ComponentKind kind)
{
    static const PropertyRows text{geometryCaptions()
                                       << QStringLiteral("文本颜色") << QStringLiteral("字体")
                                       << QStringLiteral("允许多行") << QStringLiteral("对齐方式"),
                                   4,
                                   5,
                                   {6, 7}};
    static const PropertyRows picture{geometryCaptions()
                                          << QStringLiteral("边框") << QStringLiteral("背景颜色")
                                          << QStringLiteral("图片") << QStringLiteral("显示方式")
                                          << QStringLiteral("播放动画"),
                                      5,
                                      6,
                                      {4, 7, 8}};
    static const PropertyRows video{geometryCaptions()
                                        << QStringLiteral("边框") << QStringLiteral("背景颜色")
                                        << QStringLiteral("视频文件") << QStringLiteral("播放方式")
                                        << QStringLiteral("播放次数"),
                                    5,
                                    6,
                                    {4, 7}};
    static const PropertyRows music{geometryCaptions()
                                        << QStringLiteral("音乐文件") << QStringLiteral("播放方式")
                                        << QStringLiteral("播放次数") << QStringLiteral("全局播放"),
                                    -1,
                                    4,
                                    {5, 7}};
    static const PropertyRows animation{
        geometryCaptions() << QStringLiteral("动画文件"), -1, 4, {}};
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
    return animation;
}

QStringList PropertyRows::listItems(ComponentKind kind, int row) const
{
    if (!isListRow(row))
        return {};
    switch (kind) {
    case ComponentKind::TextBox:
        return row == 6 ? trueFalseNames() : alignmentNames();
    case ComponentKind::PictureBox:
        if (row == 4)
            return borderStyleNames();
        return row == 7 ? displayModeNames() : trueFalseNames();
    case ComponentKind::VideoBox:
        return row == 4 ? borderStyleNames() : playModeNames();
    case ComponentKind::MusicBox:
        return row == 5 ? playModeNames() : trueFalseNames();
    case ComponentKind::AnimationBox:
        break;
    }
    return {};
}

} // namespace velunar::editor
