#pragma once

#include "document/projectdocument.h"
#include "text/gbk.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace velunar::document::testing {

// The GBK bytes of a text written in the test as UTF-8.
inline QByteArray gbk(const QString &text)
{
    return text::toGbk(text);
}
using text::toGbk;

inline QString fixturePath(const QString &name)
{
    return QStringLiteral(VELUNAR_FIXTURES "/document/") + name;
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline const QString declaration = QStringLiteral(R"(<?xml version="1.0" encoding="gb2312"?>)");
inline const QString gb18030Declaration =
    QStringLiteral(R"(<?xml version="1.0" encoding="GB18030"?>)");

// A document parsed from the on-disk form given as Unicode text.
inline ProjectDocument parsed(const QString &text)
{
    ProjectDocument doc;
    doc.loadFromBytes(gbk(text));
    return doc;
}

// Byte sequences that must come back unchanged from a load and a save: GBK, GB18030 forms that
// code page 936 lacks, and bytes that are no character at all.
struct RawBytes {
    const char *what;
    QByteArray bytes;
};
inline const RawBytes rawByteCases[] = {
    {"pure GBK", QByteArray("\xD2\xB3\xC3\xE6")},
    {"euro sign A2E3", QByteArray("\xA2\xE3")},
    {"euro sign 0x80", QByteArray("\x80")},
    {"user-defined area", QByteArray("\xAA\xA1\xFE\xFE")},
    {"four bytes, basic plane", QByteArray("\x81\x30\x81\x30")},
    {"four bytes, supplementary", QByteArray("\x95\x32\x82\x36")},
    {"invalid lead", QByteArray("a\x81")},
    {"invalid trail", QByteArray("\x81\x7F\x81\x30")},
    {"lone FF", QByteArray("\xFF")},
    {"truncated last byte", QByteArray("\xD2\xB3\xC3")},
};

// A project in the editor's own form whose texts, attribute values and names hold every
// sequence of rawByteCases.
inline QByteArray rawBytesProject()
{
    QByteArray body = toGbk(declaration + QStringLiteral("\r\n<根>#背景1\r\n\t<页面1 顺序=\"1\">"));
    int n = 0;
    for (const RawBytes &c : rawByteCases) {
        const QByteArray name = toGbk(QStringLiteral("文本框%1").arg(++n)) + c.bytes;
        body += "\r\n\t\t<" + name + toGbk(QStringLiteral(" 字体=\"")) + c.bytes + "\">" + c.bytes +
                "</" + name + ">";
    }
    return body + toGbk(QStringLiteral("\r\n\t</页面1>\r\n</根>"));
}

} // namespace velunar::document::testing
