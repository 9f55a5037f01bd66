/*
 * Makes file names for the web export's media folder. The stem and the suffix are cleaned
 * character by character on their own; the stem is then cut to its limit, the suffix to 10
 * characters, and dots at the stem's ends are replaced.
 */
#include "webexport/websafename.h"

#include <QFileInfo>

namespace velunar::webexport {

namespace {

bool keeps(QChar c)
{
    if (c.unicode() < 128)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'-' || c == u'_' || c == u'.';
    return c.isLetterOrNumber() || c.isMark();
}

QString cleaned(QStringView text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A character outside the BMP arrives as a surrogate pair, which is kept whole or becomes
        // a single "_". A lone surrogate goes through keeps and becomes "_".
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text.at(i + 1));
            if (QChar::isLetterOrNumber(code))
                out += text.mid(i, 2);
            else
                out += u'_';
            ++i;
            continue;
        }
        out += keeps(c) ? c : QChar(u'_');
    }
    return out;
}

} // namespace

QString webSafeFileName(const QString &name)
{
    // The stem and the suffix are cleaned on their own, so a cut stem keeps its suffix.
    const qsizetype dot = name.lastIndexOf(u'.');
    QString stem = cleaned(dot > 0 ? QStringView(name).left(dot) : QStringView(name));
    QString suffix = dot > 0 ? cleaned(QStringView(name).mid(dot + 1)) : QString();
    if (stem.size() > limits::maxWebNameStem) {
        stem.truncate(limits::maxWebNameStem);
        // A cut can fall between the two halves of a pair; the lone high half is dropped.
        if (stem.back().isHighSurrogate())
            stem.chop(1);
    }
    if (suffix.size() > 10)
        suffix.truncate(10);
    // No hidden names, and no name ending in a dot, which Windows drops.
    for (qsizetype i = 0; i < stem.size() && stem.at(i) == u'.'; ++i)
        stem[i] = u'_';
    for (qsizetype i = stem.size() - 1; i >= 0 && stem.at(i) == u'.'; --i)
        stem[i] = u'_';
    if (stem.isEmpty() || stem.count(u'_') == stem.size())
        stem = QStringLiteral("file") + stem;
    return suffix.isEmpty() ? stem : stem + u'.' + suffix;
}

} // namespace velunar::webexport
