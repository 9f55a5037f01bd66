#pragma once

#include <QString>
#include <QStringList>

namespace velunar::ui {

// Turns a Windows filter ("name|patterns|name|patterns", patterns separated by ";") into Qt name
// filters ("name (patterns separated by blanks)"). A trailing name without patterns is dropped.
QStringList qtNameFilters(const QString &windowsFilter);

// Appends ".extension" to a chosen file name that has no suffix of its own.
QString withDefaultExtension(const QString &path, const QString &extension);

} // namespace velunar::ui
