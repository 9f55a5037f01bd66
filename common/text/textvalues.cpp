/*
 * Converts between the text forms kept in projects and settings and the values the interface uses:
 * line-break tokens and real line ends, six-field font texts and FontText or QFont, the two
 * boolean words, packed colour numbers, numbered built-in background names, bare file names and
 * surrogate-aware leading slices. The boolean and background words are function-local statics,
 * built once on first use. formatFontText writes fields in the same order that parseFontText reads
 * them.
 */
#include "textvalues.h"

#include <QStringList>

#include <limits>

namespace velunar::text {

namespace {

const QString &trueText()
{
    static const QString s = QStringLiteral("真");
    return s;
}

const QString &falseText()
{
    static const QString s = QStringLiteral("假");
    return s;
}

const QString &backgroundPrefix()
{
    static const QString s = QStringLiteral("#背景");
    return s;
}

} // namespace

QString lineBreakToken()
{
    return QString::fromUtf16(lineBreakTokenText);
}

QString tokensToLineEnds(const QString &text)
{
    QString out = text;
    return out.replace(lineBreakToken(), QStringLiteral("\n"));
}

QString lineEndsToTokens(const QString &text)
{
    const QString token = lineBreakToken();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            out.append(token);
            // Skipping the LF after a CR makes "a\r\nb" give a, one token, b rather than two
            // tokens.
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            out.append(token);
        } else {
            out.append(c);
        }
    }
    return out;
}

std::optional<FontText> parseFontText(const QString &text)
{
    const QStringList fields = text.split(u',');
    if (fields.size() < 6)
        return std::nullopt;
    bool ok = false;
    // Only the size is trimmed here: the face keeps its blanks, and a flag must equal the true
    // word exactly, so " 真" reads as false.
    const int size = fields.at(1).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    FontText font;
    font.face = fields.at(0);
    font.size = size;
    font.bold = isTrueText(fields.at(2));
    font.italic = isTrueText(fields.at(3));
    font.underline = isTrueText(fields.at(4));
    font.strikeOut = isTrueText(fields.at(5));
    return font;
}

FontText shownFontText(const QString &text)
{
    if (const auto parsed = parseFontText(text))
        return *parsed;
    FontText font{QStringLiteral("宋体"), 18, false, false, false, false};
    const QStringList fields = text.split(u',');
    // QStringList::value gives an empty string past the end, so missing fields keep the defaults.
    // Example: "Arial,0" gives face Arial, size 18 because zero is refused, and all four flags
    // false.
    if (!fields.value(0).trimmed().isEmpty())
        font.face = fields.value(0).trimmed();
    bool ok = false;
    const int size = fields.value(1).trimmed().toInt(&ok);
    if (ok && size > 0)
        font.size = size;
    font.bold = isTrueText(fields.value(2));
    font.italic = isTrueText(fields.value(3));
    font.underline = isTrueText(fields.value(4));
    font.strikeOut = isTrueText(fields.value(5));
    return font;
}

QString formatFontText(const FontText &font)
{
    return QStringList{font.face,
                       QString::number(font.size),
                       boolText(font.bold),
                       boolText(font.italic),
                       boolText(font.underline),
                       boolText(font.strikeOut)}
        .join(u',');
}

QFont toQFont(const FontText &font)
{
    QFont f(font.face);
    if (font.size > 0)
        f.setPointSize(font.size);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    return f;
}

QString boolText(bool value)
{
    return value ? trueText() : falseText();
}

bool isTrueText(const QString &text)
{
    return text == trueText();
}

QColor colorFromValue(qint64 value)
{
    // Red is in the lowest byte, so 0x0000FF gives QColor(255, 0, 0) and 0xFF0000 gives blue. Bits
    // above 24 are masked away.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

qint64 colorValue(const QColor &color)
{
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

std::optional<int> builtinBackgroundNumber(const QString &value)
{
    // The second test refuses the bare prefix, which would otherwise yield 0.
    if (!value.startsWith(backgroundPrefix()) || value.size() == backgroundPrefix().size())
        return std::nullopt;
    qint64 n = 0;
    for (const QChar c : QStringView(value).sliced(backgroundPrefix().size())) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
        // Checking after each digit keeps long digit runs from overflowing. "#背景2147483648" gives
        // nullopt.
        if (n > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return int(n);
}

QString builtinBackgroundValue(int n)
{
    return backgroundPrefix() + QString::number(n);
}

QString fileNameOfPath(const QString &path)
{
    // lastIndexOf gives -1 for a missing separator, so with neither the whole text is kept.
    // "C:\dir/sub\c.png" gives "c.png".
    const qsizetype cut = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.sliced(cut + 1);
}

QStringView leadingCharacters(QStringView text, qsizetype characters, bool *cut)
{
    qsizetype end = 0;
    for (qsizetype counted = 0; counted < characters && end < text.size(); ++counted) {
        // A high surrogate followed by a low one counts once, so the slice never splits a pair. A
        // lone high surrogate counts as one unit.
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() &&
                          text.at(end + 1).isLowSurrogate();
        end += pair ? 2 : 1;
    }
    *cut = end < text.size();
    return text.first(end);
}

} // namespace velunar::text
