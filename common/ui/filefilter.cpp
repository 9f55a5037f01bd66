#include "ui/filefilter.h"

#include <QFileInfo>

namespace velunar::ui {

QStringList qtNameFilters(const QString &windowsFilter)
{
    QStringList filters;
    const QStringList parts = windowsFilter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts.at(i).trimmed();
        QStringList patterns;
        for (const QString &pattern : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << pattern.trimmed();
        if (patterns.isEmpty())
            continue;
        // Qt reads the patterns from the last parentheses of a filter; the Windows display name
        // usually repeats them already, so it is shown once, with blanks between the patterns.
        const QString joined = patterns.join(QLatin1Char(' '));
        const int open = name.lastIndexOf(QLatin1Char('('));
        if (open > 0 && name.endsWith(QLatin1Char(')')))
            name = name.left(open);
        filters << QStringLiteral("%1 (%2)").arg(name.trimmed(), joined);
    }
    return filters;
}

QString withDefaultExtension(const QString &path, const QString &extension)
{
    if (path.isEmpty() || extension.isEmpty())
        return path;
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + extension;
}

} // namespace velunar::ui
