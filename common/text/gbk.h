#pragma once

#include <QByteArray>
#include <QString>

namespace velunar::text {

// The one place where text crosses between Unicode (in memory) and the Chinese national code
// page on disk (project files, INI files, the version file, legacy archive names). Files are
// read and written as GB18030, the superset of GBK (code page 936): every GBK two-byte character
// keeps its bytes, and a character GBK lacks is written in its GB18030 form, so no text is ever
// lost on save.
//
// Loading and saving keeps a file's bytes. Each byte that does not start a GB18030 character
// (0x80, 0xFF, a lead byte without a valid trail, a truncated last character) becomes one
// invalid-byte character: byte b decodes to U+EF00 + b (U+EF80 … U+EFFF, a private-use range
// GB18030 gives no two-byte code) and encodes back to the byte b. A file that holds the proper
// GB18030 form of one of those 128 code points reads it as invalid bytes too, one per byte, so
// decoding stays one-to-one and its bytes come back unchanged. Only a text put together in
// memory can differ: an invalid-byte character written next to the bytes of another character
// may read back as one character with them.
//
// The euro sign is A2E3 in GB18030 and is written so; the single byte 0x80 that code page 936
// gives it is not GB18030 and reads as the invalid-byte character U+EF80.
QByteArray toGbk(const QString &text);
QString fromGbk(const QByteArray &bytes);
QString fromGbk(const char *data, qsizetype size);

// The invalid-byte character of byte b (0x80 … 0xFF), and the reverse: the byte a character
// stands for, or -1 when it stands for none.
inline constexpr char16_t invalidByteBase = 0xEF00;
constexpr QChar invalidByteCharacter(uchar b)
{
    return QChar(char16_t(invalidByteBase + b));
}
constexpr int invalidByteOf(QChar c)
{
    return c.unicode() >= invalidByteBase + 0x80 && c.unicode() <= invalidByteBase + 0xFF
               ? int(c.unicode() - invalidByteBase)
               : -1;
}

// True when every character of text has a code page 936 form (the euro sign included).
bool fitsGbk(const QString &text);

} // namespace velunar::text
