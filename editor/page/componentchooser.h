#pragma once

#include <QString>

class QComboBox;

namespace velunar::editor {

// The component chooser `组件组合框` keeps its items sorted by text; each item's data is the
// component's chooser tag.
void addChooserItem(QComboBox &chooser, const QString &text, int data);
// Makes the item with exactly that text current; false (and nothing current) when there is none.
bool selectChooserItem(QComboBox &chooser, const QString &text);

} // namespace velunar::editor
