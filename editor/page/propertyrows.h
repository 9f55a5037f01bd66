#pragma once

#include "widgets/componentkind.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velunar::editor {

// The rows the property table shows for each kind of component: their captions and which rows
// use the colour picker, the ellipsis button or the list editor (with the list's items).
struct PropertyRows {
    QStringList captions;
    int colourRow = -1;   // -1: the kind has no colour row
    int ellipsisRow = -1; // -1: no row opens a dialog
    QList<int> listRows;

    static const PropertyRows &of(widgets::ComponentKind kind);
    int count() const { return int(captions.size()); }
    bool isListRow(int row) const { return listRows.contains(row); }
    // The items of a list row, in list order (item data = index); empty for any other row.
    QStringList listItems(widgets::ComponentKind kind, int row) const;
};

// Names shown for the values of the list rows, indexed by value.
QStringList borderStyleNames();
QStringList displayModeNames();
QStringList alignmentNames();
QStringList playModeNames();
QStringList trueFalseNames();

} // namespace velunar::editor
