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

// A document parsed from the on-disk form given as Unicode text.
inline ProjectDocument parsed(const QString &text)
{
    ProjectDocument doc;
    doc.loadFromBytes(gbk(text));
    return doc;
}

} // namespace velunar::document::testing
