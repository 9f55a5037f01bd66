#pragma once

#include "document/componentproperty.h"
#include "widgets/componentkind.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velunar::editor {

// The rows the property table shows for each kind of component, keyed by property: their
// captions and which rows use the colour picker, the ellipsis button or the list editor (with the
// list's items).
struct PropertyRows {
    widgets::ComponentKind kind;
    QList<document::ComponentProperty> properties; // one per row, in row order

    static const PropertyRows &of(widgets::ComponentKind kind);
    int count() const { return int(properties.size()); }
    // The row of a property; -1 when the kind does not show it.
    int rowOf(document::ComponentProperty property) const;
    // The property of a row; nullopt outside the rows.
    std::optional<document::ComponentProperty> propertyAt(int row) const;
    QString caption(int row) const;
    QStringList captions() const;

    // The colour row (text colour or background colour); -1 when the kind has none.
    int colourRow() const;
    // The row whose value the ellipsis button's dialog chooses (the font or the file); -1: none.
    int ellipsisRow() const;
    bool isListRow(int row) const;
    // The items of a list row, in list order (item data = index); empty for any other row.
    QStringList listItems(int row) const;
};

// Names shown for the values of the list rows, indexed by value.
QStringList borderStyleNames();
QStringList displayModeNames();
QStringList alignmentNames();
QStringList playModeNames();
QStringList trueFalseNames();

} // namespace velunar::editor
