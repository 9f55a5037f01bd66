#pragma once

#include "componentkind.h"

#include <QList>
#include <QString>

namespace velunar::document {

// The properties of a component: each is one attribute of its element, except the file, which is
// the element text ("无" for none). The editor's property rows are keyed by these ids.
enum class ComponentProperty {
    Left,             // "左边"
    Top,              // "顶边"
    Width,            // "宽度"
    Height,           // "高度"
    Alignment,        // "对齐方式": 0 left, 1 centre, 2 right
    MultiLine,        // "允许多行": 真/假
    TextColour,       // "文本颜色"
    Font,             // "字体": face,size,bold,italic,underline,strike-out
    Border,           // "边框": 0…5
    BackgroundColour, // "背景颜色"
    DisplayMode,      // "显示方式": 0 top-left, 1 scaled, 2 centred
    Animate,          // "播放动画": 真/假
    PlayMode,         // "播放方式": 自动播放/点击后播放
    PlayCount,        // "播放次数"
    GlobalPlay,       // "全局播放": 真/假
    File,             // the element text
};

// The attribute name of a property; empty for File (the element text).
QString attributeName(ComponentProperty property);

// The attributes of a kind in the order the editor writes a new component: the geometry first,
// then the kind's own ones. File is not among them.
const QList<ComponentProperty> &attributeOrder(ComponentKind kind);

} // namespace velunar::document
