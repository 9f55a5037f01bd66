#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velunar::document {

// The five kinds of page components. A component is named by its kind word and its number
// ("文本框3"): the name is its element name in the project and its item in the editor's chooser.
enum class ComponentKind { TextBox, PictureBox, VideoBox, MusicBox, AnimationBox };

inline constexpr std::array<ComponentKind, 5> allComponentKinds{
    ComponentKind::TextBox, ComponentKind::PictureBox, ComponentKind::VideoBox,
    ComponentKind::MusicBox, ComponentKind::AnimationBox};

// "文本框", "图片框", "视频框", "音乐框", "动画框".
QString kindWord(ComponentKind kind);

struct ComponentName {
    ComponentKind kind;
    int number;
};
// "文本框12" → text box 12. Names of other elements ("附加资源") give nullopt; so does a kind
// word followed by anything but a decimal number.
std::optional<ComponentName> parseComponentName(const QString &name);
QString componentName(ComponentKind kind, int number);

} // namespace velunar::document
