#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

namespace velunar::text {

// Small conversions between the texts stored in projects and settings and their values.

// The line-break token: a line end inside a text box's stored text.
inline constexpr char16_t lineBreakTokenText[] = u"★○换行●☆";
QString lineBreakToken();
// Every token becomes "\n" (the line end of Qt's text controls).
QString tokensToLineEnds(const QString &text);
// Every line end (CR LF, a lone LF, a lone CR) becomes one token.
QString lineEndsToTokens(const QString &text);

// Font text: "宋体,18,假,假,假,假" = face, size in points, bold, italic, underline, strike-out.
struct FontText {
    QString face;
    int size = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    friend bool operator==(const FontText &, const FontText &) = default;
};
// Needs all six fields (fields after the sixth are ignored) and a decimal size.
std::optional<FontText> parseFontText(const QString &text);
// How a page shows any font text: a complete one as parseFontText reads it; a short or damaged
// one field by field, missing fields taking a new text box's defaults (宋体, 18 points).
FontText shownFontText(const QString &text);
QString formatFontText(const FontText &font);
QFont toQFont(const FontText &font);

// Booleans stored as text.
QString boolText(bool value);
bool isTrueText(const QString &text);

// A colour stored as the decimal text of a 24-bit number with red in the lowest byte.
QColor colorFromValue(qint64 value);
qint64 colorValue(const QColor &color);

// Built-in background values "#背景" + n. Returns n as written (even outside 1..12), nullopt when
// the value is not "#背景" followed by decimal digits.
std::optional<int> builtinBackgroundNumber(const QString &value);
QString builtinBackgroundValue(int n);

// The file name of a path: the text after the last "/" or "\" (the whole text without either),
// so Windows paths stored in projects still give their bare names.
QString fileNameOfPath(const QString &path);

// The first `characters` characters of text, a character outside the basic plane counting as
// one; cut tells whether text is longer. Reads no further into text than that, so a huge text costs
// nothing.
QStringView leadingCharacters(QStringView text, qsizetype characters, bool *cut);

} // namespace velunar::text
