/*
 * Builds the file dialogs' filters in the Windows "name(patterns)|patterns" form, turns that form
 * into Qt name filters, and derives a file kind from a filter's first pattern list. The extension
 * lists are shared: entry() writes them into filters and fileKindOfFilter matches against them, so
 * changing a list affects both. withDefaultExtension completes a chosen path.
 */
#include "ui/filefilter.h"

#include <QFileInfo>

#include <algorithm>

namespace velunar::ui {

QStringList qtNameFilters(const QString &windowsFilter)
{
    QStringList filters;
    const QStringList parts = windowsFilter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts.at(i).trimmed();
        QStringList patterns;
        for (const QString &pattern : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // "*.*" means every file on Windows; here it would pass over names without a dot.
            const QString trimmed = pattern.trimmed();
            patterns << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
        }
        // An entry whose pattern text holds only separators is skipped, so no filter is produced
        // without patterns.
        if (patterns.isEmpty())
            continue;
        // Qt reads the patterns from the last parentheses of a filter; the Windows display name
        // usually repeats them already, so it is shown once, with blanks between the patterns.
        const QString joined = patterns.join(QLatin1Char(' '));
        const int open = name.lastIndexOf(QLatin1Char('('));
        // Example: the pair "图片文件(*.bmp;*.jpg)" and "*.bmp;*.jpg" becomes "图片文件 (*.bmp *.jpg)".
        // With open > 0, a name that is nothing but parentheses is kept whole.
        if (open > 0 && name.endsWith(QLatin1Char(')')))
            name = name.left(open);
        filters << QStringLiteral("%1 (%2)").arg(name.trimmed(), joined);
    }
    return filters;
}

namespace {

// The leading "|" lets it be appended straight after an entry.
const QString allFiles = QStringLiteral("|所有文件(*.*)|*.*");

QString entry(const QString &name, const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    const QString joined = patterns.join(QLatin1Char(';'));
    // entry("X", {"bmp","png"}) gives "X(*.bmp;*.png)|*.bmp;*.png", one name and pattern pair for
    // qtNameFilters.
    return name + QLatin1Char('(') + joined + QStringLiteral(")|") + joined;
}

const QStringList pictureExtensions = {"bmp", "jpg", "jpeg", "gif", "png", "ico", "cur"};
const QStringList videoExtensions = {"asf", "wmv",  "avi", "mpeg", "mpg", "mov",
                                     "rm",  "rmvb", "mp4", "mkv",  "webm"};
const QStringList audioExtensions = {"wav", "mp3", "wma", "mid", "rmi", "ogg", "flac"};
const QStringList documentExtensions = {"txt", "doc", "xls", "wps", "rtf"};

} // namespace

QString projectFileFilter()
{
    return entry(QStringLiteral("课件项目文件"), {QStringLiteral("epm")}) + allFiles;
}

QString pictureFileFilter()
{
    return entry(QStringLiteral("图片文件"), pictureExtensions) + QLatin1Char('|') +
           entry(QStringLiteral("BMP图片"), {QStringLiteral("bmp")}) + QLatin1Char('|') +
           entry(QStringLiteral("JPEG图片"), {QStringLiteral("jpg"), QStringLiteral("jpeg")}) +
           QLatin1Char('|') + entry(QStringLiteral("GIF图片"), {QStringLiteral("gif")}) +
           QLatin1Char('|') + entry(QStringLiteral("PNG图片"), {QStringLiteral("png")}) +
           QLatin1Char('|') + entry(QStringLiteral("图标文件"), {QStringLiteral("ico")}) +
           QLatin1Char('|') + entry(QStringLiteral("鼠标指针"), {QStringLiteral("cur")}) + allFiles;
}

QString videoFileFilter()
{
    return entry(QStringLiteral("常见视频类型"), videoExtensions) + allFiles;
}

QString audioFileFilter()
{
    return entry(QStringLiteral("常见音频类型"), audioExtensions) + allFiles;
}

QString animationFileFilter()
{
    return entry(QStringLiteral("矢量动画文件"), {QStringLiteral("swf")}) + allFiles;
}

QString documentFileFilter()
{
    return entry(QStringLiteral("常用文档"), documentExtensions) + allFiles;
}

QString fileKindOfFilter(const QString &windowsFilter)
{
    const QStringList patterns =
        windowsFilter.section(QLatin1Char('|'), 1, 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList extensions;
    for (const QString &pattern : patterns)
        extensions << pattern.trimmed().section(QLatin1Char('.'), -1).toLower();
    const auto any = [&extensions](const QStringList &of) {
        return std::any_of(extensions.begin(), extensions.end(),
                           [&of](const QString &extension) { return of.contains(extension); });
    };
    // The test order decides mixed filters: a first entry listing both mp4 and png counts as
    // video.
    if (extensions.contains(QStringLiteral("epm")))
        return QStringLiteral("项目");
    if (extensions.contains(QStringLiteral("swf")))
        return QStringLiteral("动画");
    if (any(videoExtensions))
        return QStringLiteral("视频");
    if (any(audioExtensions))
        return QStringLiteral("音乐");
    if (any(pictureExtensions))
        return QStringLiteral("图片");
    if (any(documentExtensions))
        return QStringLiteral("文档");
    return QStringLiteral("文件");
}

QString withDefaultExtension(const QString &path, const QString &extension)
{
    if (path.isEmpty() || extension.isEmpty())
        return path;
    // Any existing suffix is kept, even one outside the filter: "a.txt" stays, and "a" with "epm"
    // gives "a.epm".
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + extension;
}

} // namespace velunar::ui
