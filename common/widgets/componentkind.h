#pragma once

#include <QString>

#include <optional>

class QObject;

namespace velunar::widgets {

// The five kinds of page components. A component is named by its kind word and its number
// ("文本框3"); its live controls carry tags (number + the control's offset) so a handler gets
// from a control to its component and back.
enum class ComponentKind { TextBox, PictureBox, VideoBox, MusicBox, AnimationBox };

inline constexpr int textEditorTagOffset = 100;
inline constexpr int pictureBoxTagOffset = 200;
inline constexpr int videoBoardTagOffset = 300;
inline constexpr int musicButtonTagOffset = 400;
inline constexpr int animationFrameTagOffset = 500;
inline constexpr int textLabelTagOffset = 600;

QString kindWord(ComponentKind kind);
// The tag offset of the kind's chooser item (for a text box that of its editor, 100).
int chooserTagOffset(ComponentKind kind);

struct ComponentName {
    ComponentKind kind;
    int number;
};
// "文本框12" → text box 12. Names of other elements ("附加资源") give nullopt; so does a kind
// word followed by anything but a decimal number.
std::optional<ComponentName> parseComponentName(const QString &name);
QString componentName(ComponentKind kind, int number);

// Tags are kept as decimal text in the control's "tag" property.
void setTag(QObject *control, int tag);
QString tagText(const QObject *control);
// The tag as a number; 0 when the control has none.
int tagOf(const QObject *control);

} // namespace velunar::widgets
