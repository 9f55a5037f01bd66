#pragma once

#include <QSize>

namespace velunar::document {
class LessonPage;
}

namespace velunar::editor {

// Gives a new page its three default text boxes 文本框1 … 文本框3 (title, instructions, hint),
// laid out for a screen of screenSize. Attributes are added in the order 对齐方式, 允许多行,
// 文本颜色, 字体, 左边, 顶边, 宽度, 高度.
void addDefaultTextBoxes(document::LessonPage &page, const QSize &screenSize);

} // namespace velunar::editor
