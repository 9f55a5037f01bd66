/*
 * Keeps a combo box sorted by item text and selects items by exact, case-sensitive text.
 */
#include "page/componentchooser.h"

#include <QComboBox>

namespace velunar::editor {

void addChooserItem(QComboBox &chooser, const QString &text, int data)
{
    int position = 0;
    // The scan stops after equal texts, so a duplicate goes after its twins.
    while (position < chooser.count() && chooser.itemText(position) <= text)
        ++position;
    chooser.insertItem(position, text, data);
}

bool selectChooserItem(QComboBox &chooser, const QString &text)
{
    const int index = chooser.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    chooser.setCurrentIndex(index);
    return index >= 0;
}

} // namespace velunar::editor
