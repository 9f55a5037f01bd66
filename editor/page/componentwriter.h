#pragma once

#include "widgets/componentkind.h"

#include <QList>
#include <QString>

#include <utility>

class QWidget;

namespace velunar::document {
class ProjectDocument;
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
// The settings read back from the property table's value cells; an empty cell gives the
// initial setting.
PlaySettings playSettingsFromCells(widgets::ComponentKind kind, const QStringList &valueCells);

// Every attribute of a component in the order its element keeps them, read from its live control
// (a text box's label): the geometry first, then the kind's own attributes.
Attributes componentAttributes(widgets::ComponentKind kind, const QWidget &control,
                               const PlaySettings &play);

// "@1/页面<page>/<kind word><number>".
QString componentPath(int page, widgets::ComponentKind kind, int number);

// Sets each attribute in order; one the element does not have yet is appended. Results are not
// checked: a missing element stays missing.
void writeAttributes(document::ProjectDocument &document, const QString &path,
                     const Attributes &attributes);

} // namespace velunar::editor
