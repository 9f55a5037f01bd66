#pragma once

#include "document/componentkind.h"

#include <QString>

#include <optional>

class QObject;

namespace velunar::widgets {

// The five kinds of page components live in the lesson model; their live controls carry tags
// (number + the control's offset) so a handler gets from a control to its component and back.
using document::ComponentKind;
using document::ComponentName;
using document::componentName;
using document::kindWord;
using document::parseComponentName;

inline constexpr int textEditorTagOffset = 100;
inline constexpr int pictureBoxTagOffset = 200;
inline constexpr int videoBoardTagOffset = 300;
inline constexpr int musicButtonTagOffset = 400;
inline constexpr int animationFrameTagOffset = 500;
inline constexpr int textLabelTagOffset = 600;

// The tag offset of the kind's chooser item (for a text box that of its editor, 100).
int chooserTagOffset(ComponentKind kind);

// Tags are kept as decimal text in the control's "tag" property.
void setTag(QObject *control, int tag);
QString tagText(const QObject *control);
// The tag as a number; 0 when the control has none.
int tagOf(const QObject *control);

} // namespace velunar::widgets
