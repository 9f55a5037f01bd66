#pragma once

#include "widgets/componentkind.h"

#include <QList>
#include <QString>

#include <utility>

class QWidget;

namespace velunar::document {
class LessonComponent;
}

namespace velunar::editor {

// The play settings of a music or video box as they go into its element: for a music box
// "播放方式", "播放次数", "全局播放"; for a video box the first two.
struct PlaySettings {
    QString mode;
    QString count;
    QString global;
};

using Attributes = QList<std::pair<QString, QString>>;

// The settings a new music or video box starts with.
PlaySettings initialPlaySettings(widgets::ComponentKind kind);
// Every attribute of a component in the order its element keeps them, read from its live control
// (a text box's label): the geometry first, then the kind's own attributes.
Attributes componentAttributes(widgets::ComponentKind kind, const QWidget &control,
                               const PlaySettings &play);

// A new component of the kind numbered `number` with that element text and every attribute of
// its freshly drawn control, in the order its element keeps them.
document::LessonComponent newComponent(widgets::ComponentKind kind, int number, const QString &text,
                                       const QWidget &control);

} // namespace velunar::editor
